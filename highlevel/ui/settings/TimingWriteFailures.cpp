/*
 * Collects the names of failed register writes, so that a single exception after the last write
 * can list them all.
 */
#include "highlevel/ui/settings/TimingWriteFailures.h"

#include "highlevel/ui/settings/TimingRegisterField.h"

#include <stdexcept>

bool TimingWriteFailures::note(bool written, const char* field, int node)
{
    if (!TimingRegisterField::warnUnlessWritten(written, field, node))
        m_fields.push_back(std::string(field) + " of node " + std::to_string(node));
    return written;
}

void TimingWriteFailures::failLoadIfAny() const
{
    if (m_fields.empty())
        return;
    std::string names;
    // The separator is left out before the first name, giving for example "X of node 0, X of node
    // 1".
    for (const std::string& field : m_fields)
        names += (names.empty() ? "" : ", ") + field;
    throw std::runtime_error("The transition settings could not be written to the hardware: " + names
                             + ". The Transition Settings page shows what the registers hold.");
}
