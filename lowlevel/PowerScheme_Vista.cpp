/*
 * Compares schemes by GUID alone, ignoring the name; another scheme type is unequal.
 */
#include "lowlevel/PowerScheme_Vista.h"

#include <cstring>

bool PowerScheme_Vista::equals(const PowerScheme& other) const
{
    const PowerScheme_Vista* scheme = dynamic_cast<const PowerScheme_Vista*>(&other);
    return scheme && std::memcmp(&scheme->m_guid, &m_guid, sizeof(GUID)) == 0;
}
