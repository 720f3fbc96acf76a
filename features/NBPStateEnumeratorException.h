#ifndef VANTREL_FEATURES_NBPSTATEENUMERATOREXCEPTION_H
#define VANTREL_FEATURES_NBPSTATEENUMERATOREXCEPTION_H

#include <stdexcept>
#include <string>

// A node without a blank NB P-state or without a non-empty NB table.
class NBPStateEnumeratorException : public std::runtime_error
{
public:
    explicit NBPStateEnumeratorException(const std::string& message);
};

#endif
