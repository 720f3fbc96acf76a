/*
 * Schemes are equal when type and index match, whatever their names.
 */
#include "lowlevel/PowerScheme_XP.h"

bool PowerScheme_XP::equals(const PowerScheme& other) const
{
    const PowerScheme_XP* scheme = dynamic_cast<const PowerScheme_XP*>(&other);
    return scheme && scheme->m_index == m_index;
}
