#ifndef VANTREL_FEATURES_NBPSTATEENUMERATOREXCEPTION_H
#define VANTREL_FEATURES_NBPSTATEENUMERATOREXCEPTION_H

#include <stdexcept>
#include <string>

// A node without a blank NB P-state or without a non-empty NB table.
class NBPStateEnumeratorException : public std::runtime_error
{
public:
    explicit NBPStateEnumeratorException(const std::string& message);

    // "Could not find NBPState Table for Node (NodeID) " and the id in lower-case hex, "h".
    static NBPStateEnumeratorException forNode(int nodeId);
};

#endif
