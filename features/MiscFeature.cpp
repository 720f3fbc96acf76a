/*
 * Formats integers through a string stream and defines the interface's destructor.
 */
#include "features/MiscFeature.h"

#include <sstream>

MiscFeature::~MiscFeature() = default;

std::string toString(int value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}
