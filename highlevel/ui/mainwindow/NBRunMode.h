#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBRUNMODE_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBRUNMODE_H

class Configuration;

// How the NB threads run beside the cores, as node 0's settings say: with SyncOrder 0 and
// ExecuteAll 1 every node's NB thread runs beside the cores; with SyncOrder 1 node 0's NB
// follows the cores; otherwise an NB run is a solo run.
class NBRunMode
{
public:
    // The key NodeSetting/Node0/<key>, cursor on it.
    static Configuration& node0Key(const char* key);
    // Its value; throws what the configuration throws for a missing key.
    static unsigned int node0Setting(const char* key);
    // The mode the settings hold now.
    static NBRunMode current();

    NBRunMode() = default;
    NBRunMode(unsigned int syncOrder, unsigned int executeAll) : m_syncOrder(syncOrder), m_executeAll(executeAll) {}

    // Every node's NB thread starts, stops and pauses with the cores.
    bool threadsRunWithCores() const { return m_syncOrder == 0 && m_executeAll == 1; }
    // Node 0's NB follows the cores' transitions.
    bool node0FollowsCores() const { return m_syncOrder == 1; }
    // An NB column's run belongs to the cores' run rather than being a solo run.
    bool columnRunsWithCores() const { return threadsRunWithCores() || node0FollowsCores(); }

private:
    unsigned int m_syncOrder = 0;
    unsigned int m_executeAll = 0;
};

#endif
