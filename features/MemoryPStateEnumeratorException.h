#ifndef VANTREL_FEATURES_MEMORYPSTATEENUMERATOREXCEPTION_H
#define VANTREL_FEATURES_MEMORYPSTATEENUMERATOREXCEPTION_H

#include <stdexcept>
#include <string>

// A node without a blank memory P-state or without a non-empty memory table.
class MemoryPStateEnumeratorException : public std::runtime_error
{
public:
    explicit MemoryPStateEnumeratorException(const std::string& message);
};

#endif
