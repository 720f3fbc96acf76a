#ifndef VANTREL_FEATURES_STC_CADI_H
#define VANTREL_FEATURES_STC_CADI_H

#include "features/STC_Common.h"

// Cadi and Mure software thermal control: the P-state limit and its enable (bit 5).
class STC_Cadi : public STC_Common
{
public:
    STC_Cadi(const PCI* pci, const Node* node);

    static constexpr uint8_t PSTATE_LIMIT_CEILING = 7;
    static constexpr unsigned int PSTATE_LIMIT_ENABLE_BIT = 5;
};

#endif
