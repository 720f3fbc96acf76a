#ifndef VANTREL_FEATURES_HTC_PIRK_H
#define VANTREL_FEATURES_HTC_PIRK_H

#include "features/HTC_Common.h"

// Pirk hardware thermal control: P-state limits up to 7, and the local HTC limit.
class HTC_Pirk : public HTC_Common
{
public:
    static constexpr uint8_t PSTATE_LIMIT_CEILING = 7;

    HTC_Pirk(const PCI* pci, const Node* node);

    static constexpr uint16_t D18F3x138 = 0x138;

    // The local HTC P-state limit, D18F3x138 bits 30:28, through one extended read.
    unsigned int lhtcPStateLimit() const;
    // The same, and whether the read succeeded (false, with 0, when it failed).
    bool readLhtcPStateLimit(unsigned int& limit) const;
};

#endif
