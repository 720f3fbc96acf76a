/*
 * Declares the base of the family views: it holds the node and its PCI access, the register layout
 * and one flag chosen by the derived constructor. The protected constructor means that only a
 * derived family view can supply that flag.
 */
#ifndef VANTREL_FEATURES_TEMPERATURE_COMMON_H
#define VANTREL_FEATURES_TEMPERATURE_COMMON_H

#include "features/Temperature.h"

class Node;
class PCI;

// What every family's reported temperature shares; Sorn and Pirk also honour the range flag.
class Temperature_Common : public Temperature
{
public:
    static constexpr uint8_t D18F3xA4 = 0xA4;
    static constexpr unsigned int TJ_SELECT_SHIFT = 16;
    static constexpr unsigned int TJ_SELECT_MASK = 0x3;
    static constexpr int TJ_SELECT_MAX = 3;
    static constexpr unsigned int RANGE_FLAG_BIT = 19;
    static constexpr unsigned int CURRENT_TEMPERATURE_SHIFT = 21;
    // Eleven bits from bit 21 up, so the largest reading is 2047 x 0.125 = 255.875 degrees.
    static constexpr unsigned int CURRENT_TEMPERATURE_MASK = 0x7FF;
    static constexpr double DEGREES_PER_STEP = 0.125;
    static constexpr double RANGE_FLAG_OFFSET = 49.0;

    void currentTemperatureSelect(int tj) override;
    unsigned int currentTemperatureSelect() const override;
    double currentTemperature() const override;
    bool readCurrentTemperature(double& degrees) const override;
    uint32_t rawRegister() const override;

protected:
    Temperature_Common(const PCI* pci, const Node* node, bool hasRangeFlag);

    // Kept as plain pointers, so both objects must outlive the view.
    const PCI* pci;
    const Node* node;

private:
    bool m_hasRangeFlag;
};

#endif
