#ifndef LOWLEVEL_POWERSCHEME_XP_H
#define LOWLEVEL_POWERSCHEME_XP_H

#include "lowlevel/PowerScheme.h"

// A scheme of the power interface before Windows Vista, identified by its index.
class PowerScheme_XP : public PowerScheme
{
public:
    PowerScheme_XP(unsigned int index, const std::wstring& name) : m_index(index), m_name(name) {}

    const std::wstring& name() const override { return m_name; }
    bool equals(const PowerScheme& other) const override;
    PowerScheme* clone() const override { return new PowerScheme_XP(*this); }

    unsigned int index() const { return m_index; }

private:
    unsigned int m_index;
    std::wstring m_name;
};

#endif
