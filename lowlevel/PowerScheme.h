/*
 * Lets callers name, compare and copy a power scheme without knowing its concrete class.
 */
#ifndef LOWLEVEL_POWERSCHEME_H
#define LOWLEVEL_POWERSCHEME_H

#include <string>

// One operating-system power scheme.
class PowerScheme
{
public:
    // PowerSchemeManager deletes schemes through this base.
    virtual ~PowerScheme() {}
    virtual const std::wstring& name() const = 0;
    virtual bool equals(const PowerScheme& other) const = 0;
    virtual PowerScheme* clone() const = 0;
};

#endif
