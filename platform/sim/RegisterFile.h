#ifndef VANTREL_PLATFORM_SIM_REGISTERFILE_H
#define VANTREL_PLATFORM_SIM_REGISTERFILE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace sim {

// The MSRs of one CPU, or the configuration registers of one node. Reads take no lock: a
// window reading a CPU never waits for a worker that was descheduled in the middle of an
// access, and the cores reading their node's registers on every access do not contend. Each
// read or write of one register is atomic; registers are added rarely (start-up, tests),
// under a lock of their own. Room for three quarters of `slots` registers.
class RegisterFile
{
public:
    explicit RegisterFile(size_t slots = 512);
    RegisterFile(const RegisterFile&) = delete;
    RegisterFile& operator=(const RegisterFile&) = delete;

    void assign(const std::map<uint32_t, uint64_t>& registers);
    bool get(uint32_t reg, uint64_t& value) const;
    bool update(uint32_t reg, uint64_t value); // an existing register only
    void set(uint32_t reg, uint64_t value);    // adds it when missing
    void erase(uint32_t reg);

private:
    struct Slot
    {
        std::atomic<uint64_t> key;
        std::atomic<uint64_t> value{0};
        std::atomic<bool> present{false};
    };

    Slot* find(uint32_t reg) const;
    Slot& claim(uint32_t reg);

    size_t home(uint32_t reg) const;

    const size_t m_slotCount;
    std::unique_ptr<Slot[]> m_slots;
    std::mutex m_claimLock;
    size_t m_used = 0; // under m_claimLock
};

} // namespace sim

#endif
