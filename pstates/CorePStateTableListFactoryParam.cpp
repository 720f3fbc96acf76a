/*
 * Bundles one table request; the constructor stores its four values unchecked, so a null accessor
 * is kept and the pointed-to object must outlive its use here.
 */
#include "pstates/CorePStateTableListFactoryParam.h"

CorePStateTableListFactoryParam::CorePStateTableListFactoryParam(SystemAccessor* systemAccessor,
                                                                 CorePStateTable::Source source,
                                                                 bool strict, bool includeDisabled)
    : systemAccessor(systemAccessor),
      source(source),
      strict(strict),
      includeDisabled(includeDisabled)
{
}
