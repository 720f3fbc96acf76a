#ifndef VANTREL_FEATURES_HTC_CADI_H
#define VANTREL_FEATURES_HTC_CADI_H

#include "features/HTC_Common.h"

// Cadi and Mure hardware thermal control: P-state limits up to 7.
class HTC_Cadi : public HTC_Common
{
public:
    static constexpr uint8_t PSTATE_LIMIT_CEILING = 7;

    HTC_Cadi(const PCI* pci, const Node* node);
};

#endif
