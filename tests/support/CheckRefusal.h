#ifndef VANTREL_TESTS_SUPPORT_CHECKREFUSAL_H
#define VANTREL_TESTS_SUPPORT_CHECKREFUSAL_H

#include "app/ConfigException.h"

#include <string>

// The refusal a page's load check gives for the stored keys; empty when they pass.
template <class Page>
std::string checkRefusal(Page& page)
{
    try {
        page.checkStoredConfiguration();
    } catch (const ConfigException& refusal) {
        return refusal.what();
    }
    return std::string();
}

#endif
