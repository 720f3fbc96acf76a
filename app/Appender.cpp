/*
 * Holds the threshold and name that log targets share and routes copy construction and assignment
 * through copyFrom; writing and cloning are left to derived classes.
 */
#include "app/Appender.h"

std::wstring LogLevel::name(int level)
{
    static const wchar_t* const names[] = {L"TRACE", L"DEBUG", L"INFO", L"WARN",
                                           L"ERROR", L"FATAL", L"NONE"};
    if (level < TRACE || level > NONE)
        return std::wstring();
    return names[level];
}

// A new appender starts at NONE, the silencing threshold, until setThreshold is called.
Appender::Appender(const std::wstring& name)
    : m_threshold(LogLevel::NONE), m_name(name)
{
}

Appender::Appender(const Appender& other)
    : m_threshold(LogLevel::NONE)
{
    // During construction this runs Appender's own copyFrom, not an override, so a derived copy
    // constructor must copy its own fields.
    copyFrom(other);
}

Appender::~Appender() = default;

Appender& Appender::operator=(const Appender& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

bool Appender::operator==(const Appender& other) const
{
    if (this == &other)
        return true;
    return m_threshold == other.m_threshold && m_name == other.m_name;
}

void Appender::copyFrom(const Appender& other)
{
    m_threshold = other.m_threshold;
    m_name = other.m_name;
}

void Appender::open()
{
}

void Appender::setThreshold(int threshold)
{
    m_threshold = threshold;
}
