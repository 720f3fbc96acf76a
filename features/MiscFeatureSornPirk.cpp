/*
 * Keeps the given accessor pointer; construction reads no hardware.
 */
#include "features/MiscFeatureSornPirk.h"

MiscFeatureSornPirk::MiscFeatureSornPirk(const SystemAccessor* accessor)
    : m_accessor(accessor)
{
}
