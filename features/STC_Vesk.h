#ifndef VANTREL_FEATURES_STC_VESK_H
#define VANTREL_FEATURES_STC_VESK_H

#include "features/STC_Common.h"

// Vesk software thermal control: the whole register; P-state limits up to 4.
class STC_Vesk : public STC_Common
{
public:
    STC_Vesk(const PCI* pci, const Node* node);

    static constexpr uint8_t PSTATE_LIMIT_CEILING = 4;
    static constexpr unsigned int PSTATE_LIMIT_ENABLE_BIT = 5;

protected:
    std::unique_ptr<Register<unsigned int>> fieldRegister() const override;
};

#endif
