#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSERR_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSERR_H

#include <exception>
#include <string>

// A boost setting the hardware did not take. Callers look at the code, not the message:
// 0 means that the BoostLock bit did not take the requested value.
class CPUBoostSettingsErr : public std::exception
{
public:
    CPUBoostSettingsErr(const std::string& message, int code);
    ~CPUBoostSettingsErr() override;

    const char* what() const noexcept override;
    int code() const { return m_code; }

private:
    std::string m_message;
    int m_code;
};

#endif
