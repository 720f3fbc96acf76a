/*
 * Carries a message and a code; the text from what() lives as long as the exception.
 */
#include "highlevel/ui/editors/NBSettingsErr.h"

NBSettingsErr::NBSettingsErr(const std::string& message, int code) : m_message(message), m_code(code)
{
}

NBSettingsErr::~NBSettingsErr() = default;

const char* NBSettingsErr::what() const noexcept
{
    return m_message.c_str();
}
