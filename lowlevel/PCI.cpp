/*
 * Defines the destructor of the abstract PCI interface out of line.
 */
#include "lowlevel/PCI.h"

PCI::~PCI() = default;
