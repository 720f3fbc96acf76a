/*
 * Stores the accessor pointer without reading anything through it.
 */
#include "features/MiscFeatureCadi.h"

MiscFeatureCadi::MiscFeatureCadi(const SystemAccessor* accessor)
    : m_accessor(accessor)
{
}
