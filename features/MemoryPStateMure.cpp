/*
 * Decodes the memory clock codes of the first node's northbridge registers into MHz. The indexed
 * constructor extracts one 5-bit code, and frequency() later looks it up in a table shared by all
 * states, so a state stores the code and not the clock. Equality compares index and code, whereas
 * ordering compares the looked-up clocks.
 */
#include "features/MemoryPStateMure.h"

#include "features/NBPStateNode.h"
#include "features/PCIAccess.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

#include <map>

namespace {

constexpr unsigned MEMCLK_CODES = 32;

// Filled once, on the first state built; every code without a clock maps to 0.
const std::map<unsigned, uint32_t>& memClkTable()
{
    static const std::map<unsigned, uint32_t> table = [] {
        std::map<unsigned, uint32_t> codes;
        for (unsigned code = 0; code < MEMCLK_CODES; ++code)
            codes[code] = 0;
        codes[4] = 333;
        codes[6] = 400;
        codes[10] = 533;
        codes[14] = 667;
        codes[18] = 800;
        codes[22] = 933;
        codes[25] = 1050;
        codes[26] = 1066;
        codes[31] = 1200;
        return codes;
    }();
    return table;
}

const Node* firstNode(SystemAccessor* accessor)
{
    const CPUTopology* topology = accessor ? accessor->topology() : nullptr;
    // Null without an accessor, a topology or any node; the emptiness test must come first because
    // front() on an empty vector is undefined.
    return topology && !topology->nodes().empty() ? topology->nodes().front() : nullptr;
}

} // namespace

MemoryPStateMure::MemoryPStateMure(SystemAccessor* accessor, uint8_t index)
    : MemoryPStateMure(accessor)
{
    // The delegated constructor has already set the node and the blank values; index and code are
    // overwritten here.
    m_index = index;
    PCIAccess access(accessor ? accessor->pci() : nullptr);
    PCIRegister reg;
    if (index == 0) {
        access.readF2(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF2x94());
        m_code = uint8_t(reg.value & D18F2x94_MEMCLK_MASK);
    } else {
        access.readF2(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF2x2E0());
        // The mask drops the bits above the field: 0xEA000000 >> 24 is 0xEA, and & 0x1F leaves
        // code 10, which is 533 MHz.
        m_code = uint8_t((reg.value >> D18F2x2E0_M1_MEMCLK_SHIFT) & D18F2x2E0_M1_MEMCLK_MASK);
    }
}

MemoryPStateMure::MemoryPStateMure(SystemAccessor* accessor)
    : m_node(firstNode(accessor)), m_index(BLANK_INDEX), m_code(BLANK_CODE)
{
    memClkTable();
}

MemoryPStateMure* MemoryPStateMure::clone() const
{
    return new MemoryPStateMure(*this);
}

std::string MemoryPStateMure::name() const
{
    return "M" + std::to_string(unsigned(m_index));
}

uint32_t MemoryPStateMure::frequency() const
{
    return memClkFrequency(m_code);
}

bool MemoryPStateMure::operator==(const PState& other) const
{
    const MemoryPStateMure* state = dynamic_cast<const MemoryPStateMure*>(&other);
    return state && m_index == state->m_index && m_code == state->m_code;
}

bool MemoryPStateMure::operator<(const PState& other) const
{
    const MemoryPStateMure* state = dynamic_cast<const MemoryPStateMure*>(&other);
    // A state of another class is never less. States without a clock count as 0 MHz and sort
    // before 333 MHz.
    return state && frequency() < state->frequency();
}

uint32_t MemoryPStateMure::memClkFrequency(unsigned code)
{
    const std::map<unsigned, uint32_t>& table = memClkTable();
    const std::map<unsigned, uint32_t>::const_iterator it = table.find(code);
    // Codes 0 to 31 all have an entry, so only larger ones such as BLANK_CODE (255) miss the
    // table.
    return it == table.end() ? 0 : it->second;
}

bool MemoryPStateMure::present(SystemAccessor* accessor)
{
    PCIAccess access(accessor ? accessor->pci() : nullptr);
    PCIRegister reg;
    if (!access.readF3(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF3xE8()))
        return false;
    return (reg.value >> D18F3xE8_MEMORY_PSTATES_BIT) & 1;
}
