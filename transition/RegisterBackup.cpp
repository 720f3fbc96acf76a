#include "transition/RegisterBackup.h"

#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateTableWriter.h"

#include <exception>
#include <memory>

RegisterBackup::~RegisterBackup() = default;

bool RegisterBackup::fitPStateMaxVals(SystemAccessor* accessor)
{
    if (!accessor)
        return true;
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables;
    try {
        tables.reset(FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            *accessor, CorePStateTableListFactoryParam(accessor, CorePStateTable::Msr, true, false)));
    } catch (const std::exception&) {
        tables.reset();
    }
    if (!tables) {
        logWarn << L"PstateMaxVal not restored: the P-state registers could not be read" << std::flush;
        return false;
    }
    CorePStateTableWriter::writePStateMaxVals(*tables);
    return true;
}
