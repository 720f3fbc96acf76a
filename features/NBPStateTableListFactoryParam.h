#ifndef VANTREL_FEATURES_NBPSTATETABLELISTFACTORYPARAM_H
#define VANTREL_FEATURES_NBPSTATETABLELISTFACTORYPARAM_H

class SystemAccessor;

// What an NB table-list factory is asked to build: mode 0 the active NB P-states,
// mode 2 all of them.
struct NBPStateTableListFactoryParam
{
    NBPStateTableListFactoryParam(SystemAccessor* systemAccessor, int mode)
        : systemAccessor(systemAccessor), mode(mode)
    {
    }

    SystemAccessor* systemAccessor;  // not owned
    int mode;
};

#endif
