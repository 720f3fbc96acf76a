#ifndef VANTREL_LOWLEVEL_MSR_WIN_H
#define VANTREL_LOWLEVEL_MSR_WIN_H

#include "lowlevel/MSR.h"

#include <memory>

class CPU;
class ToolsInterface;

// MSR access through a tools-driver connection of its own, open for the accessor's life.
class MSR_win : public MSR
{
public:
    // Unbound: operations run on whichever processor runs the calling thread.
    MSR_win();
    explicit MSR_win(const CPU* target);
    // Same target, a driver connection of its own.
    MSR_win(const MSR_win& other);
    MSR_win& operator=(const MSR_win&) = delete;
    ~MSR_win() override;

    MSR* clone() const override;
    bool read(uint32_t msr, uint32_t& high, uint32_t& low, uint32_t driverWord1,
              uint32_t driverWord2, bool callerPinned) override;
    bool write(uint32_t msr, uint32_t high, uint32_t low, uint32_t driverWord1,
               uint32_t driverWord2, bool callerPinned) override;

    const CPU* target() const { return m_target; }

    // A newly opened driver client, as every accessor keeps one. Throws std::runtime_error
    // "Out of memory." or "XVR Tools Driver failed to load.".
    static std::unique_ptr<ToolsInterface> openDriver();

private:
    std::unique_ptr<ToolsInterface> m_driver;
    const CPU* m_target;
};

#endif
