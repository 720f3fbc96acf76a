#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBSETTINGSERR_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBSETTINGSERR_H

#include <exception>
#include <string>

// NB settings that may not be saved. Callers look at the code: 1 and 2, NB VIDs changed
// without NbPsCtrlDis in force; 3 and 4, NbPsCtrlDis or the NbPs1 VID changed while the NB
// P-state lock is set; 5, NB VIDs changed while D18F6x90 could not be read, with the message
// to show.
class NBSettingsErr : public std::exception
{
public:
    NBSettingsErr(const std::string& message, int code);
    ~NBSettingsErr() override;

    const char* what() const noexcept override;
    int code() const { return m_code; }

private:
    std::string m_message;
    int m_code;
};

#endif
