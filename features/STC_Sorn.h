#ifndef VANTREL_FEATURES_STC_SORN_H
#define VANTREL_FEATURES_STC_SORN_H

#include "features/STC_Common.h"

// Sorn software thermal control: the P-state limit and its enable (bit 8).
class STC_Sorn : public STC_Common
{
public:
    STC_Sorn(const PCI* pci, const Node* node);

    static constexpr uint8_t PSTATE_LIMIT_CEILING = 7;
    static constexpr unsigned int PSTATE_LIMIT_ENABLE_BIT = 8;
};

#endif
