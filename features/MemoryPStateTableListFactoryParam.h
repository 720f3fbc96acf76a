#ifndef VANTREL_FEATURES_MEMORYPSTATETABLELISTFACTORYPARAM_H
#define VANTREL_FEATURES_MEMORYPSTATETABLELISTFACTORYPARAM_H

class SystemAccessor;

// What a memory table-list factory is asked to build.
struct MemoryPStateTableListFactoryParam
{
    MemoryPStateTableListFactoryParam(SystemAccessor* systemAccessor, int mode)
        : systemAccessor(systemAccessor), mode(mode)
    {
    }

    SystemAccessor* systemAccessor;  // not owned
    int mode;
};

#endif
