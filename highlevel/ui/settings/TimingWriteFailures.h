#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TIMINGWRITEFAILURES_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TIMINGWRITEFAILURES_H

#include <string>
#include <vector>

// The timing fields a transition settings page could not write, each logged as it fails. A
// configuration load writes what it can, reads its registers again and then fails as a whole
// when a write failed (failLoadIfAny): the load's box names the fields, the file does not
// become the current one, and -load ends the start. A save only logs.
class TimingWriteFailures
{
public:
    // Returns `written`; a failed write of the named field is logged and kept.
    bool note(bool written, const char* field, int node);
    bool empty() const { return m_fields.empty(); }
    // Throws std::runtime_error naming every field kept, when there is one.
    void failLoadIfAny() const;

private:
    std::vector<std::string> m_fields;
};

#endif
