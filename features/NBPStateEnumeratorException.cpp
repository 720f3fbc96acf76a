/*
 * Builds the exception text for a node that could not be paired.
 */
#include "features/NBPStateEnumeratorException.h"

#include <sstream>

NBPStateEnumeratorException::NBPStateEnumeratorException(const std::string& message)
    : std::runtime_error(message)
{
}

NBPStateEnumeratorException NBPStateEnumeratorException::forNode(int nodeId)
{
    std::ostringstream text;
    // std::hex applies to the id, so node 10 appears as "ah".
    text << "Could not find NBPState Table for Node (NodeID) " << std::hex << nodeId << "h";
    return NBPStateEnumeratorException(text.str());
}
