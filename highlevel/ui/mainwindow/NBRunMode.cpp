#include "highlevel/ui/mainwindow/NBRunMode.h"

#include "app/Configuration.h"

unsigned int NBRunMode::node0Setting(const char* key)
{
    return Configuration::instance().child("NodeSetting").child("Node0").child(key).getValue<unsigned int>();
}

NBRunMode NBRunMode::current()
{
    const unsigned int syncOrder = node0Setting("SyncOrder");
    return NBRunMode(syncOrder, node0Setting("ExecuteAll"));
}
