/*
 * Keeps 64-bit register values in a fixed-size hash table that readers probe without a lock. A
 * lookup walks from a register's home slot until it meets the key or an unclaimed slot, then
 * checks the slot's present flag. Setting a register reuses its slot or claims one under the
 * mutex.
 */
#include "platform/sim/RegisterFile.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {

// Open addressing: a slot, once given a register, keeps it (an erased register is only
// marked absent), so a reader can probe while another thread adds one.
constexpr uint64_t EMPTY = ~uint64_t(0);

} // namespace

RegisterFile::RegisterFile(size_t slots) : m_slotCount(std::max<size_t>(slots, 4)), m_slots(new Slot[m_slotCount])
{
    for (size_t i = 0; i < m_slotCount; ++i)
        m_slots[i].key.store(EMPTY, std::memory_order_relaxed);
}

size_t RegisterFile::home(uint32_t reg) const
{
    return (reg * 2654435761u) % m_slotCount;
}

void RegisterFile::assign(const std::map<uint32_t, uint64_t>& registers)
{
    // Keys stay in place, so registers from an earlier assign still count towards the limit in
    // claim. A concurrent reader can find a register missing until set marks it present again.
    for (size_t i = 0; i < m_slotCount; ++i)
        m_slots[i].present.store(false, std::memory_order_relaxed);
    for (const auto& reg : registers)
        set(reg.first, reg.second);
}

RegisterFile::Slot* RegisterFile::find(uint32_t reg) const
{
    for (size_t probe = 0, at = home(reg); probe < m_slotCount; ++probe, at = (at + 1) % m_slotCount) {
        const uint64_t key = m_slots[at].key.load(std::memory_order_acquire);
        if (key == reg)
            return &m_slots[at];
        if (key == EMPTY)
            return nullptr;
    }
    return nullptr;
}

bool RegisterFile::get(uint32_t reg, uint64_t& value) const
{
    const Slot* slot = find(reg);
    if (!slot || !slot->present.load(std::memory_order_acquire))
        return false;
    value = slot->value.load(std::memory_order_acquire);
    return true;
}

bool RegisterFile::update(uint32_t reg, uint64_t value)
{
    Slot* slot = find(reg);
    if (!slot || !slot->present.load(std::memory_order_acquire))
        return false;
    slot->value.store(value, std::memory_order_release);
    return true;
}

RegisterFile::Slot& RegisterFile::claim(uint32_t reg)
{
    std::lock_guard<std::mutex> guard(m_claimLock);
    // Another thread may have added this register between the caller's find and the lock; without
    // a second look it could get two slots.
    if (Slot* slot = find(reg))
        return *slot;
    // With 512 slots the 385th distinct register throws. The slots left unclaimed end the loop
    // below and a find for an unknown register.
    if (m_used >= m_slotCount * 3 / 4)
        throw std::length_error("simulated register file is full");
    size_t at = home(reg);
    while (m_slots[at].key.load(std::memory_order_relaxed) != EMPTY)
        at = (at + 1) % m_slotCount;
    ++m_used;
    m_slots[at].key.store(reg, std::memory_order_release);
    return m_slots[at];
}

void RegisterFile::set(uint32_t reg, uint64_t value)
{
    Slot* slot = find(reg);
    if (!slot)
        slot = &claim(reg);
    // The value goes first, so a reader that sees the flag set does not pick up the value from
    // before an erase.
    slot->value.store(value, std::memory_order_release);
    slot->present.store(true, std::memory_order_release);
}

void RegisterFile::erase(uint32_t reg)
{
    if (Slot* slot = find(reg))
        slot->present.store(false, std::memory_order_release);
}

} // namespace sim
