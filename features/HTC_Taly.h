#ifndef VANTREL_FEATURES_HTC_TALY_H
#define VANTREL_FEATURES_HTC_TALY_H

#include "features/HTC_Common.h"

// Taly hardware thermal control: P-state limits up to 7.
class HTC_Taly : public HTC_Common
{
public:
    static constexpr uint8_t PSTATE_LIMIT_CEILING = 7;

    HTC_Taly(const PCI* pci, const Node* node);
};

#endif
