/*
 * Starts packages at id 0 and orders non-null package pointers by id.
 */
#include "lowlevel/Package.h"

Package::Package() : id(0)
{
}

bool Package::lessById(const Package* a, const Package* b)
{
    return a->id < b->id;
}
