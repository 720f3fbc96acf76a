/*
 * Supplies the rows of the CPU tree: it reads values from CPUID, MSRs and PCI configuration space,
 * formats them as text and appends the tree items. The register readers hand back a success flag
 * beside the value, and readText turns such a flag into either the formatted text or NOT_READ, so
 * a failed read can be told from a real zero. Thermal models come from the family factories
 * through one shared template. The class keeps no changeable state; callers pass in the devices
 * and the tree on each call.
 */
#include "highlevel/ui/sysinfo/CPUInfoValues.h"

#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "features/HTC.h"
#include "features/STC.h"
#include "features/Temperature.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/MSR.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "transition/SystemTransitioner.h"

#include <QStringList>
#include <QTreeWidget>

#include <utility>

namespace {

// The processor name is read into a buffer far larger than its 48 characters, zero-filled,
// so that it always ends in a zero byte.
constexpr int BRAND_BUFFER_SIZE = 512;
constexpr int SIGNIFICANT_DIGITS = 6;

typedef std::pair<const PCI*, const Node*> ThermalParam;

// Shared by htc, stc and temperature, which differ only in Model. The returned unique_ptr takes
// ownership of what the factory created and is empty when the factory returned null.
template <class Model>
std::unique_ptr<Model> thermalModel(SystemAccessor& accessor, const Node* node)
{
    ThermalParam param(accessor.pci(), node);
    return std::unique_ptr<Model>(FamilyFactory<Model, ThermalParam>::createForSystem(accessor, param));
}

// Joins the two halves of the register: high 0x1 and low 0x2 give 0x100000002. A null msr counts
// as a failed read, and value is zeroed first so that it is defined on both outcomes.
bool readMsr(MSR* msr, uint32_t reg, uint64_t& value)
{
    uint32_t high = 0;
    uint32_t low = 0;
    value = 0;
    if (!msr || !msr->read(reg, high, low, 0, 0, false))
        return false;
    value = (uint64_t(high) << 32) | low;
    return true;
}

// The field of D18F3x<offset> of the node; false, with 0, after a failed read.
bool readNodeField(PCI* pci, const Node* node, uint8_t offset, unsigned shift, unsigned int& value)
{
    uint32_t whole = 0;
    value = 0;
    if (!pci || !node
        || !pci->read32(CPUInfoValues::NODE_BUS, node->device(), CPUInfoValues::NODE_FUNCTION3, offset, whole))
        return false;
    // Shifting first brings the field down to bit 0, then the mask drops the bits above it: with
    // shift 8, 0x1D23 becomes 0x1D and then 5.
    value = (whole >> shift) & CPUInfoValues::PSTATE_FIELD_MASK;
    return true;
}

} // namespace

const QString CPUInfoValues::INITIAL_VALUE = QStringLiteral("0");
const QString CPUInfoValues::NOT_READ;

QString CPUInfoValues::brandText(const CPUFeatures& features)
{
    char buffer[BRAND_BUFFER_SIZE] = {};
    const bool read = features.readBrandString(buffer);
    // Forces a terminator into the last byte, because fromLatin1 reads up to the first zero and
    // must stop inside the buffer.
    buffer[BRAND_BUFFER_SIZE - 1] = 0;
    return readText(read, QString::fromLatin1(buffer));
}

QString CPUInfoValues::familyModelSteppingText(const CPUFeatures& features)
{
    unsigned int familyNumber = 0;
    int model = 0;
    int stepping = 0;
    const bool read = features.readFamilyModelStepping(familyNumber, model, stepping);
    // The casts through uint8_t keep a negative int from printing as eight hex digits: -1 would
    // show as FF. Family 0x15, model 2, stepping 0 gives "0x15.2.0".
    return readText(read, QString::asprintf("0x%X.%X.%X", familyNumber, unsigned(uint8_t(model)),
                                            unsigned(uint8_t(stepping))));
}

QString CPUInfoValues::brandIdText(const CPUFeatures& features)
{
    int brandId = 0;
    const bool read = features.readBrandId(brandId);
    return readText(read, hexText(unsigned(brandId)));
}

QString CPUInfoValues::extendedBrandIdText(const CPUFeatures& features)
{
    int extendedBrandId = 0;
    const bool read = features.readExtendedBrandId(extendedBrandId);
    return readText(read, hexText(unsigned(extendedBrandId)));
}

QString CPUInfoValues::hexText(unsigned int value)
{
    return QString::asprintf("0x%X", value);
}

QString CPUInfoValues::maxFrequencyText(uint32_t megahertz)
{
    if (megahertz == 0)
        return QStringLiteral("Unfused");
    return QString::number(megahertz) + QStringLiteral(" MHz");
}

QString CPUInfoValues::voltageText(double volts)
{
    return QString::asprintf("%.3f V", volts);
}

QString CPUInfoValues::decimalText(unsigned int value)
{
    return QString::number(value);
}

QString CPUInfoValues::temperatureText(double degrees)
{
    // The 'g' format counts significant digits, not decimals: 45.0 gives "45 C" and 45.125 gives
    // "45.125 C".
    return QString::number(degrees, 'g', SIGNIFICANT_DIGITS) + QStringLiteral(" C");
}

QString CPUInfoValues::frequencyText(double megahertz)
{
    // 3333.3333 gives "3333.33 MHz". From a million upwards six digits no longer suffice and 'g'
    // switches to exponent notation.
    return QString::number(megahertz, 'g', SIGNIFICANT_DIGITS) + QStringLiteral(" MHz");
}

QString CPUInfoValues::readText(bool read, const QString& text)
{
    return read ? text : NOT_READ;
}

bool CPUInfoValues::startupPState(MSR* msr, unsigned int& value)
{
    uint64_t status = 0;
    const bool read = readMsr(msr, MSR_C001_0071, status);
    // The field starts at bit 32, so only the high half matters: a high half of 0xD (binary 1101)
    // gives 5. After a failed read status is still 0, and so is value.
    value = unsigned((status >> 32) & PSTATE_FIELD_MASK);
    return read;
}

bool CPUInfoValues::currentPStateLimit(MSR* msr, unsigned int& value)
{
    uint64_t limit = 0;
    const bool read = readMsr(msr, MSR_C001_0061, limit);
    value = unsigned(limit & PSTATE_FIELD_MASK);
    return read;
}

bool CPUInfoValues::nbPStateMaxValue(PCI* pci, const Node* node, unsigned int& value)
{
    return readNodeField(pci, node, D18F3xD4, NB_PSTATE_MAX_VALUE_SHIFT, value);
}

bool CPUInfoValues::pstateMaxValue(PCI* pci, const Node* node, unsigned int& value)
{
    return readNodeField(pci, node, D18F3xDC, PSTATE_MAX_VALUE_SHIFT, value);
}

CorePStateTable::CorePStateTableList* CPUInfoValues::tables(SystemTransitioner* transitioner)
{
    return transitioner ? transitioner->corePStateTables() : nullptr;
}

std::unique_ptr<HTC> CPUInfoValues::htc(SystemAccessor& accessor, const Node* node)
{
    return thermalModel<HTC>(accessor, node);
}

std::unique_ptr<STC> CPUInfoValues::stc(SystemAccessor& accessor, const Node* node)
{
    return thermalModel<STC>(accessor, node);
}

std::unique_ptr<Temperature> CPUInfoValues::temperature(SystemAccessor& accessor,
                                                        const Node* node)
{
    return thermalModel<Temperature>(accessor, node);
}

QTreeWidgetItem* CPUInfoValues::addItem(QTreeWidget* tree, const QString& label)
{
    // The constructor attaches the item to the tree, which then owns it; the returned pointer is
    // only for adding children or changing text.
    return new QTreeWidgetItem(tree, QStringList(label));
}

QTreeWidgetItem* CPUInfoValues::addItem(QTreeWidgetItem* parent, const QString& label)
{
    return new QTreeWidgetItem(parent, QStringList(label));
}

QTreeWidgetItem* CPUInfoValues::addItem(QTreeWidgetItem* parent, const QString& label,
                                        const QString& value)
{
    return new QTreeWidgetItem(parent, QStringList() << label << value);
}

// Builds the core's row and its three child rows from a single CPUFeatures object. Each debug line
// is flushed before the read it names, so if a read never returns, the end of the log shows which
// one was running.
QTreeWidgetItem* CPUInfoValues::addCoreItem(SystemAccessor& accessor, QTreeWidgetItem* nodeItem,
                                            const CPU* cpu, CoreLog log)
{
    const bool logged = log != NoCoreLog;
    if (logged)
        logDebug << L"Core " << cpu->apicId << std::flush;
    CPUFeatures features(accessor.cpuid(cpu), cpu, accessor.pci());
    if (log == LogCoreWithNameString)
        logDebug << L"Name string" << std::flush;
    // The processor name is read here, while the arguments are evaluated, which is why its debug
    // line comes before this statement.
    QTreeWidgetItem* core =
        addItem(nodeItem, QString::asprintf("Core %i", cpu->coreId), brandText(features));

    if (logged)
        logDebug << L"Family model stepping" << std::flush;
    addItem(core, QStringLiteral("Family.Model.Stepping"), familyModelSteppingText(features));
    if (logged)
        logDebug << L"Brand ID" << std::flush;
    addItem(core, QStringLiteral("BrandID"), brandIdText(features));
    if (logged)
        logDebug << L"Extended Brand ID" << std::flush;
    addItem(core, QStringLiteral("BrandID Ext"), extendedBrandIdText(features));
    return core;
}

void CPUInfoValues::setText(QTreeWidgetItem* item, const QString& text)
{
    // Column 0 holds the label and column 1 the value. The item must not be null; setRow gets here
    // only for keys found in its map.
    item->setText(1, text);
}
