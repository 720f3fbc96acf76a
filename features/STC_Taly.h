#ifndef VANTREL_FEATURES_STC_TALY_H
#define VANTREL_FEATURES_STC_TALY_H

#include "features/STC_Common.h"

// Taly software thermal control: the whole register but the throttle enable.
class STC_Taly : public STC_Common
{
public:
    STC_Taly(const PCI* pci, const Node* node);

    static constexpr uint8_t PSTATE_LIMIT_CEILING = 7;
    static constexpr unsigned int PSTATE_LIMIT_ENABLE_BIT = 5;

protected:
    std::unique_ptr<Register<unsigned int>> fieldRegister() const override;
};

#endif
