#ifndef VANTREL_FEATURES_STCERROR_H
#define VANTREL_FEATURES_STCERROR_H

#include <stdexcept>
#include <string>

// A software thermal control feature that the family does not model.
class STCError : public std::runtime_error
{
public:
    explicit STCError(const std::string& message);
};

#endif
