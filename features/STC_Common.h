#ifndef VANTREL_FEATURES_STC_COMMON_H
#define VANTREL_FEATURES_STC_COMMON_H

#include "features/STC.h"

#include <memory>

template <class T>
class Register;
class Node;
class PCI;

// What every family's software thermal control shares. The families differ in how much of
// the register they model, the highest P-state limit, the bit of the limit enable and the
// register value their field setters go through (Vesk and Taly keep the write-one-to-clear
// status bits out of every field write).
class STC_Common : public STC
{
public:
    static constexpr uint8_t D18F3x68 = 0x68;
    static constexpr unsigned int SPECIAL_BUS_CYCLES_HIGHER_BIT = 0;
    static constexpr unsigned int SPECIAL_BUS_CYCLES_LOWER_BIT = 1;
    static constexpr unsigned int APIC_INTERRUPT_HIGHER_BIT = 2;
    static constexpr unsigned int APIC_INTERRUPT_LOWER_BIT = 3;
    static constexpr unsigned int THROTTLE_ENABLE_BIT = 4;
    static constexpr unsigned int HIGH_STATUS_BIT = 6;
    static constexpr unsigned int LOW_STATUS_BIT = 7;
    static constexpr unsigned int LIMIT_SHIFT = 16;
    static constexpr unsigned int LIMIT_MASK = 0x7F;
    static constexpr unsigned int SLEW_SEL_BIT = 23;
    static constexpr unsigned int HYSTERESIS_SHIFT = 24;
    static constexpr unsigned int HYSTERESIS_MASK = 0xF;
    static constexpr uint8_t HYSTERESIS_TOP = 15;
    static constexpr unsigned int PSTATE_LIMIT_SHIFT = 28;
    static constexpr unsigned int PSTATE_LIMIT_MASK = 0x7;

    // How much of the register a family models.
    enum Coverage {
        Everything,              // Vesk
        EverythingButThrottle,   // Taly
        PStateLimitOnly          // Sorn, Pirk, Cadi: the P-state limit, its enable, the raw value
    };

    uint8_t pstateLimit() const override;
    void setPStateLimit(uint8_t pstate) override;
    uint8_t hysteresisLimit() const override;
    void setHysteresisLimit(uint8_t limit) override;
    double temperatureLimit() const override;
    void setTemperatureLimit(double degrees) override;
    bool readPStateLimit(uint8_t& pstate) const override;
    bool readTemperatureLimit(double& degrees) const override;
    bool temperatureLowStatus() const override;
    void setTemperatureLowStatus(bool on) override;
    bool temperatureHighStatus() const override;
    void setTemperatureHighStatus(bool on) override;
    bool throttleEnable() const override;
    void setThrottleEnable(bool on) override;
    bool pstateLimitEnable() const override;
    void setPStateLimitEnable(bool on) override;
    bool enableAPICInterruptOnTemperatureLower() const override;
    void setEnableAPICInterruptOnTemperatureLower(bool on) override;
    bool enableAPICInterruptOnTemperatureHigher() const override;
    void setEnableAPICInterruptOnTemperatureHigher(bool on) override;
    bool enableSpecialBusCyclesOnTemperatureLower() const override;
    void setEnableSpecialBusCyclesOnTemperatureLower(bool on) override;
    bool enableSpecialBusCyclesOnTemperatureHigher() const override;
    void setEnableSpecialBusCyclesOnTemperatureHigher(bool on) override;
    bool slewSel() const override;
    void setSlewSel(bool on) override;
    uint32_t rawRegister() const override;

protected:
    STC_Common(const PCI* pci, const Node* node, Coverage coverage, uint8_t pstateLimitCeiling,
               unsigned int pstateLimitEnableBit);

    // The value the field setters change; the default is a plain register value.
    virtual std::unique_ptr<Register<unsigned int>> fieldRegister() const;

    const PCI* pci;
    const Node* node;

private:
    void requireModelled(const char* message) const;
    unsigned int field(unsigned int shift, unsigned int mask, bool* ok = nullptr) const;
    bool bit(unsigned int number) const;
    void setField(unsigned int shift, unsigned int mask, unsigned int value);
    void setBit(unsigned int number, bool on);
    void setStatus(unsigned int statusBit, unsigned int otherStatusBit, bool on);

    Coverage m_coverage;
    uint8_t m_ceiling;
    unsigned int m_limitEnableBit;
};

#endif
