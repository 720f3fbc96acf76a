#include "features/NBPStateEnumeratorException.h"

NBPStateEnumeratorException::NBPStateEnumeratorException(const std::string& message)
    : std::runtime_error(message)
{
}
