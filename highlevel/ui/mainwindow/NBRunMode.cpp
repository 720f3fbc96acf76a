/*
 * Reads node 0's SyncOrder and ExecuteAll from the shared configuration and makes a mode of them.
 * The result is a snapshot: after a settings change, current() must be called again.
 */
#include "highlevel/ui/mainwindow/NBRunMode.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"

Configuration& NBRunMode::node0Key(const char* key)
{
    return Configuration::instance()
        .child(ConfigKeys::NODE_SETTING)
        .child(ConfigKeys::numbered(ConfigKeys::NODE, 0))
        .child(key);
}

unsigned int NBRunMode::node0Setting(const char* key)
{
    return node0Key(key).getValue<unsigned int>();
}

NBRunMode NBRunMode::current()
{
    const unsigned int syncOrder = node0Setting(ConfigKeys::SYNC_ORDER);
    return NBRunMode(syncOrder, node0Setting(ConfigKeys::EXECUTE_ALL));
}
