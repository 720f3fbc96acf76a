#ifndef VANTREL_LOWLEVEL_PCI_WIN_H
#define VANTREL_LOWLEVEL_PCI_WIN_H

#include "lowlevel/PCI.h"

#include <memory>

class ToolsInterface;

// PCI configuration access through a tools-driver connection of its own: each access is
// one driver request, judged by the request's success and the reply's status byte. Holds
// no lock, so one object may serve several threads.
class PCI_win : public PCI
{
public:
    // Throws std::runtime_error "Out of memory." or "XVR Tools Driver failed to load.".
    PCI_win();
    PCI_win(const PCI_win&) = delete;
    PCI_win& operator=(const PCI_win&) = delete;
    ~PCI_win() override;

    // A legacy register above FFh is not reachable this way and fails; it never wraps to
    // another register.
    bool read(unsigned int bus, unsigned int device, unsigned int function, unsigned int reg,
              uint32_t& value) override;
    bool write(unsigned int bus, unsigned int device, unsigned int function, unsigned int reg,
               uint32_t value) override;

    bool read8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t& value) override;
    bool write8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t value) override;
    bool read16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint16_t& value) override;
    bool write16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint16_t value) override;
    bool read32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t& value) override;
    bool write32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t value) override;

    bool readExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                  uint8_t& value) override;
    bool writeExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                   uint8_t value) override;
    bool readExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                   uint16_t& value) override;
    bool writeExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                    uint16_t value) override;
    bool readExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                   uint32_t& value) override;
    bool writeExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                    uint32_t value) override;

    bool probe(uint8_t bus, uint8_t device, uint8_t function) override;
    bool probeExt(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function) override;

private:
    std::unique_ptr<ToolsInterface> m_driver;
};

#endif
