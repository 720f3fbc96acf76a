#ifndef VANTREL_TRANSITION_GFXNBPSTATEDISTRANSITIONTHREAD_H
#define VANTREL_TRANSITION_GFXNBPSTATEDISTRANSITIONTHREAD_H

#include "transition/StoppableThread.h"

#include <atomic>

class GfxNbPstateDisModel;

// The cycling thread of a node's GfxNbPstateDis setting: it would leave the setting set for
// setFor and clear for clearFor milliseconds. Nothing starts it; the row only hands it the
// dwell times from the configuration, so a run changes no register.
class GfxNbPstateDisTransitionThread : public StoppableThread
{
public:
    static constexpr int DEFAULT_DWELL_MS = 500;

    GfxNbPstateDisTransitionThread(GfxNbPstateDisModel* model, int setFor, int clearFor);
    ~GfxNbPstateDisTransitionThread() override;

    void setSetFor(int ms) { m_setFor = ms; }
    void setClearFor(int ms) { m_clearFor = ms; }
    int setFor() const { return m_setFor; }
    int clearFor() const { return m_clearFor; }
    GfxNbPstateDisModel* model() const { return m_model; }

protected:
    // Dwells through one set and one clear period; the setting itself is left alone.
    void step() override;

private:
    GfxNbPstateDisModel* m_model;
    std::atomic<int> m_setFor;
    std::atomic<int> m_clearFor;
    int m_mode;
};

#endif
