/*
 * Carries an error text and a numeric code; what() points into the exception's own string.
 */
#include "features/CPUBoostSettingsErr.h"

CPUBoostSettingsErr::CPUBoostSettingsErr(const std::string& message, int code)
    : m_message(message), m_code(code)
{
}

CPUBoostSettingsErr::~CPUBoostSettingsErr() = default;

const char* CPUBoostSettingsErr::what() const noexcept
{
    return m_message.c_str();
}
