#include "features/STC_Vesk.h"

#include "pstates/Register.h"

namespace {

// The register value of this family's field setters: after every change it clears the two
// write-one-to-clear status bits, so that changing a field never clears a pending status.
class stcRegister_Vesk : public Register<unsigned int>
{
public:
    void setField(unsigned int shift, unsigned int mask, unsigned int fieldValue) override
    {
        Register<unsigned int>::setField(shift, mask, fieldValue);
        clearStatusBits();
    }

    void setBit(unsigned int bit, bool on) override
    {
        Register<unsigned int>::setBit(bit, on);
        clearStatusBits();
    }

private:
    void clearStatusBits()
    {
        Register<unsigned int>::setBit(STC_Common::LOW_STATUS_BIT, false);
        Register<unsigned int>::setBit(STC_Common::HIGH_STATUS_BIT, false);
    }
};

} // namespace

STC_Vesk::STC_Vesk(const PCI* pci, const Node* node)
    : STC_Common(pci, node, Everything, PSTATE_LIMIT_CEILING, PSTATE_LIMIT_ENABLE_BIT)
{
}

std::unique_ptr<Register<unsigned int>> STC_Vesk::fieldRegister() const
{
    return std::unique_ptr<Register<unsigned int>>(new stcRegister_Vesk);
}
