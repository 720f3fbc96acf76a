#ifndef VANTREL_TRANSITION_GFXNBPSTATEDISMODEL_H
#define VANTREL_TRANSITION_GFXNBPSTATEDISMODEL_H

#include <QMutex>

#include <memory>

class GfxNbPstateDisTransitionThread;
class MSR;
class Node;
class SystemAccessor;

// The GfxNbPstateDis setting (NB_CFG, MSR C001_001F bit 62) of one node of a Vesk processor
// with integrated graphics, read on the node's first CPU through an MSR accessor of its own.
class GfxNbPstateDisModel
{
public:
    static constexpr int STATUS_UNREADABLE = -1;
    static constexpr int STATUS_SET = 0;           // set, C001_0071 bit 22 clear
    static constexpr int STATUS_SET_BIT22 = 1;     // set, C001_0071 bit 22 set
    static constexpr int STATUS_CLEAR = 2;

    // Whether the node's processor offers the setting: models 4 and 5 from stepping 3,
    // model 6 from stepping 2. Asks CPUID on the node's first CPU; never fails (a node
    // without CPUs or without a CPUID accessor does not offer it).
    static bool isSupported(SystemAccessor* accessor, const Node* node);

    GfxNbPstateDisModel(SystemAccessor* accessor, const Node* node);
    ~GfxNbPstateDisModel();
    GfxNbPstateDisModel(const GfxNbPstateDisModel&) = delete;
    GfxNbPstateDisModel& operator=(const GfxNbPstateDisModel&) = delete;

    // One of the STATUS_ values; STATUS_UNREADABLE when an MSR read fails.
    int status();
    GfxNbPstateDisTransitionThread& thread() { return *m_thread; }

private:
    std::unique_ptr<GfxNbPstateDisTransitionThread> m_thread;
    std::unique_ptr<MSR> m_msr;
    QMutex m_mutex;
};

#endif
