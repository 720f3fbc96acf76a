/*
 * Adds only a constructor; the field accessors are inherited.
 */
#include "highlevel/ui/settings/TransitionTimingRegistersPirk.h"

TransitionTimingRegistersPirk::TransitionTimingRegistersPirk(SystemAccessor* accessor, const Node* node)
    : TransitionTimingRegistersSornPirk(accessor, node)
{
}
