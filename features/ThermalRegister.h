#ifndef VANTREL_FEATURES_THERMALREGISTER_H
#define VANTREL_FEATURES_THERMALREGISTER_H

#include <cstdint>
#include <functional>

template <class T>
class Register;

class Node;
class PCI;

// One 32-bit register of a node's function 3 (bus 0, device 18h + node id), as the thermal
// views reach it, with the encodings of their temperature fields.
class ThermalRegister
{
public:
    static constexpr uint8_t BUS = 0;
    static constexpr uint8_t FIRST_NODE_DEVICE = 0x18;
    static constexpr uint8_t FUNCTION = 3;

    ThermalRegister(const PCI* pci, const Node* node, uint16_t offset);

    // One read of the register. A failed read yields 0 and sets *ok to false.
    uint32_t read(bool* ok = nullptr) const;
    // One extended read (offsets 100h and above), with the same failure rule.
    uint32_t readExtended(bool* ok = nullptr) const;
    // One write of the whole register; a failure is logged, as nothing reports it.
    void write(uint32_t value) const;
    // One read-modify-write through the given value: read into it, change it, write it back.
    // A read that failed leaves nothing to modify, so nothing is written.
    void modify(Register<unsigned int>& value,
                const std::function<void(Register<unsigned int>&)>& change) const;

    // Device number of a node's northbridge, taken as one byte.
    static uint8_t deviceOf(const Node* node);

    // Temperature limits: 52 + 0.5 x code, 52.0 to 115.5 degrees; out-of-range and NaN
    // inputs clamp (NaN to the lower end, as converting it to an integer is undefined).
    static unsigned int encodeTemperatureLimit(double degrees);
    static double decodeTemperatureLimit(unsigned int code);
    // Hysteresis: 0.5 x code, 0.0 to 7.5 degrees; NaN stores 0.
    static unsigned int encodeHysteresis(double degrees);
    static double decodeHysteresis(unsigned int code);

private:
    PCI* accessor() const;

    const PCI* m_pci;
    const Node* m_node;
    uint16_t m_offset;
};

#endif
