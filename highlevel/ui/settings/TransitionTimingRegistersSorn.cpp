/*
 * Adds only a constructor; the field accessors are inherited.
 */
#include "highlevel/ui/settings/TransitionTimingRegistersSorn.h"

TransitionTimingRegistersSorn::TransitionTimingRegistersSorn(SystemAccessor* accessor, const Node* node)
    : TransitionTimingRegistersSornPirk(accessor, node)
{
}
