/*
 * Implements the whole HTC interface over one register, so that a family class adds little more
 * than its P-state ceiling. The constants give the place of each field, and the private helpers
 * apply them to a fresh read or a read-modify-write. Derived classes reach the node and PCI
 * pointers for registers of their own.
 */
#ifndef VANTREL_FEATURES_HTC_COMMON_H
#define VANTREL_FEATURES_HTC_COMMON_H

#include "features/HTC.h"

class Node;
class PCI;

// What every family's hardware thermal control shares: the families differ only in the
// highest P-state limit they store (and Sorn and Pirk in one extra read).
class HTC_Common : public HTC
{
public:
    static constexpr uint8_t D18F3x64 = 0x64;
    static constexpr unsigned int ENABLED_BIT = 0;
    static constexpr unsigned int ACTIVE_BIT = 4;
    static constexpr unsigned int FLAG6_BIT = 6;
    static constexpr unsigned int FLAG7_BIT = 7;
    // The masks apply after the shift, so the limit is the seven bits 22:16.
    static constexpr unsigned int LIMIT_SHIFT = 16;
    static constexpr unsigned int LIMIT_MASK = 0x7F;
    static constexpr unsigned int SLEW_SEL_BIT = 23;
    // Four bits, 27:24, directly above the slew bit and the limit.
    static constexpr unsigned int HYSTERESIS_SHIFT = 24;
    static constexpr unsigned int HYSTERESIS_MASK = 0xF;
    // Three bits, 30:28, so the field holds 0 to 7 whatever the family's ceiling.
    static constexpr unsigned int PSTATE_LIMIT_SHIFT = 28;
    static constexpr unsigned int PSTATE_LIMIT_MASK = 0x7;
    static constexpr uint8_t DESCRIPTOR_KIND = 0xE8;

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    bool isActive() const override;
    double temperatureLimit() const override;
    void setTemperatureLimit(double degrees) override;
    double hysteresis() const override;
    void setHysteresis(double degrees) override;
    bool flag6() const override;
    void setFlag6(bool on) override;
    bool flag7() const override;
    void setFlag7(bool on) override;
    bool slewSel() const override;
    void setSlewSel(bool on) override;
    uint8_t pstateLimit() const override;
    void setPStateLimit(uint8_t pstate) override;
    bool readTemperatureLimit(double& degrees) const override;
    bool readPStateLimit(uint8_t& pstate) const override;
    HTCRegisterDescriptor registerDescriptor(uint8_t value) const override;
    uint32_t rawRegister() const override;

protected:
    // Protected, so that a view is made only through a family class, which supplies the ceiling.
    HTC_Common(const PCI* pci, const Node* node, uint8_t pstateLimitCeiling);

    // Both pointers are borrowed and used on every register access, so their objects must outlive
    // the view.
    const Node* node;
    const PCI* pci;

private:
    unsigned int field(unsigned int shift, unsigned int mask, bool* ok = nullptr) const;
    bool bit(unsigned int number) const;
    void setField(unsigned int shift, unsigned int mask, unsigned int value);
    void setBit(unsigned int number, bool on);

    // Bounds only what setPStateLimit stores; a higher limit already in the register is read back
    // unchanged.
    uint8_t m_ceiling;
};

#endif
