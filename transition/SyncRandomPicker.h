#ifndef VANTREL_TRANSITION_SYNCRANDOMPICKER_H
#define VANTREL_TRANSITION_SYNCRANDOMPICKER_H

#include <mutex>
#include <vector>

class CoreTransitioner;

// Shared source of random indexes that makes the Random orderers of a run jump together:
// each drawn index is handed out group-size times before the next one is drawn.
class SyncRandomPicker
{
public:
    explicit SyncRandomPicker(const std::vector<CoreTransitioner*>* controllers);
    ~SyncRandomPicker();

    // Raises the maximum to the largest selectable count of all cores; never lowers it.
    void updateMaxCount();
    void setGroupSize(int size);
    int next();

    int maximum() const;
    int groupSize() const;

private:
    mutable std::mutex m_mutex;
    int m_groupSize;
    int m_handedOut;
    int m_pick;
    int m_maximum;
    const std::vector<CoreTransitioner*>* m_controllers;
};

#endif
