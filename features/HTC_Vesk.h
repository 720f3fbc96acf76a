#ifndef VANTREL_FEATURES_HTC_VESK_H
#define VANTREL_FEATURES_HTC_VESK_H

#include "features/HTC_Common.h"

// Vesk hardware thermal control: P-state limits up to 4.
class HTC_Vesk : public HTC_Common
{
public:
    static constexpr uint8_t PSTATE_LIMIT_CEILING = 4;

    HTC_Vesk(const PCI* pci, const Node* node);
};

#endif
