#ifndef LOWLEVEL_POWERSCHEME_VISTA_H
#define LOWLEVEL_POWERSCHEME_VISTA_H

#include "lowlevel/PowerScheme.h"
#include "platform/win32/Win32.h"

// A scheme of the power interface from Windows Vista on, identified by its GUID.
class PowerScheme_Vista : public PowerScheme
{
public:
    PowerScheme_Vista(const std::wstring& name, const GUID& guid) : m_name(name), m_guid(guid) {}

    const std::wstring& name() const override { return m_name; }
    bool equals(const PowerScheme& other) const override;
    PowerScheme* clone() const override { return new PowerScheme_Vista(*this); }

    const GUID& guid() const { return m_guid; }

private:
    std::wstring m_name;
    GUID m_guid;
};

#endif
