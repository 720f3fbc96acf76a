/*
 * Starts a unit with no CPUs and no node; the topology fills it in.
 */
#include "lowlevel/ComputeUnit.h"

ComputeUnit::ComputeUnit() : id(0), index(0), node(nullptr)
{
}
