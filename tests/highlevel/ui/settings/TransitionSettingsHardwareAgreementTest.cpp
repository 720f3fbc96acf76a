// The transition settings pages of the register-backed families keep their keys, their boxes and
// node 0's registers in agreement through read faults at start-up, one-shot write faults,
// configuration files, loads and Cancel: a field whose read failed reaches neither a file nor,
// through a load, its register.

#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "highlevel/ui/settings/TransitionSettingsController.h"
#include "highlevel/ui/settings/TransitionSettingsParams.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "pstates/NodeRegisterLock.h"
#include "tests/highlevel/ui/settings/TransitionPageMachine.h"
#include "tests/support/NodeLockLogProbe.h"
#include "tests/support/SimulatedPlatform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace transitionpages;

namespace {

constexpr int F3 = 3;
constexpr int F4 = 4;
constexpr uint16_t F3xA0 = 0xA0;
constexpr uint16_t F3xD8 = 0xD8;
constexpr uint16_t F4x1AC = 0x1AC;

// Every field of these values differs from the value a key was made with at start-up (0, false),
// so a placeholder that reaches a register shows. Slam mode (D18F3xD8 bit 29) stays clear: it
// would disable the Sorn and Pirk ramp time box.
constexpr uint32_t A0_READ = 0x20001A80u;  // SlamVidMode 1, PllLockTime 3
constexpr uint32_t D8_READ = 0x03000016u;  // ramp time 1, slam time 6
constexpr uint32_t X1AC_READ = 0x70000A0Fu; // PkgC6Dis, CoreC6Dis, CstPminEn
// Another machine's values, as different again.
constexpr uint32_t A0_OTHER = 0x20002280u;  // SlamVidMode 1, PllLockTime 4
constexpr uint32_t D8_OTHER = 0x03000035u;  // ramp time 3, slam time 5
constexpr uint32_t X1AC_OTHER = 0x7000000Fu;

enum class Kind { Int, Unsigned, Bool };

// One key of a page, the box that shows it and the register field it stands for.
struct Field
{
    const char* key;
    Kind kind;
    const char* box;
    int function;
    uint16_t offset;
    unsigned lowBit;
    uint32_t mask;
};

const std::vector<Field>& fieldsOf(const std::string& preset)
{
    static const std::vector<Field> vesk = {
        {"pllLockTime", Kind::Int, "m_PllLockTime", F3, F3xA0, 11, 7},
        {"slamVIDMode", Kind::Int, "m_SlamVidMode", F3, F3xA0, 29, 1},
        {"vsRampTime", Kind::Int, "m_vsRampTime", F3, F3xD8, 4, 7},
        {"vsSlamTime", Kind::Int, "m_vsSlamTime", F3, F3xD8, 0, 7}};
    static const std::vector<Field> cadi = {{"VSRampSlamTime", Kind::Unsigned, "m_vsRampSlamTime", F3, F3xD8, 4, 7}};
    static const std::vector<Field> taly = {{"altVIDSlamTime", Kind::Int, "m_altVidSlamTime", F3, F3xD8, 4, 7},
                                            {"vsSlamTime", Kind::Int, "m_vsSlamTime", F3, F3xD8, 0, 7}};
    static const std::vector<Field> sornPirk = {
        {"vsRampSlamTime", Kind::Int, "m_vsRampSlamTime", F3, F3xD8, 4, 7},
        {"PkgC6Dis", Kind::Bool, "chkPkgC6Dis", F4, F4x1AC, 28, 1},
        {"CoreC6Dis", Kind::Bool, "chkCoreC6Dis", F4, F4x1AC, 29, 1},
        {"CstPminEn", Kind::Bool, "chkCstPminEn", F4, F4x1AC, 30, 1}};
    if (preset == "vesk")
        return vesk;
    if (preset == "cadi")
        return cadi;
    if (preset == "taly")
        return taly;
    return sornPirk;
}

// A page's register and, for the read and write faults, the register to fail.
struct Case
{
    const char* preset;
    int function;
    uint16_t offset;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.preset << " D18F" << c.function << "x" << std::hex << std::uppercase << c.offset;
}

std::string nameOf(const ::testing::TestParamInfo<Case>& info)
{
    std::ostringstream name;
    name << info.param.preset << "_F" << info.param.function << "x" << std::hex << std::uppercase
         << info.param.offset;
    return name.str();
}

class TransitionPageAgreement : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override
    {
        page.reset();
        platform.reset();
        Configuration::resetForTesting();
    }

    static sim::Profile profile(const char* preset, uint32_t a0, uint32_t d8, uint32_t x1ac)
    {
        sim::Profile result = sim::Profile::preset(preset);
        result.setNodePciAll(F3, F3xA0, a0);
        result.setNodePciAll(F3, F3xD8, d8);
        result.setNodePciAll(F4, F4x1AC, x1ac);
        return result;
    }
    void build(const sim::Profile& machine)
    {
        page.reset();
        platform.reset(new SimulatedPlatform(machine));
        makePage();
    }
    // The page made at start-up while `fault` stands; the fault is gone once the page is built.
    void build(const sim::Profile& machine, const sim::Fault& fault)
    {
        page.reset();
        platform.reset(new SimulatedPlatform(machine));
        platform->machine().addFault(fault);
        makePage();
        platform->machine().clearFaults();
    }
    void makePage()
    {
        page.reset(FamilyFactory<TransitionSettingsController, TransitionSettingsParams>::createForSystem(
            platform->accessor(), TransitionSettingsParams{&platform->accessor(), nullptr, nullptr}));
        ASSERT_NE(nullptr, page);
    }
    const std::vector<Field>& fields() const { return fieldsOf(GetParam().preset); }
    bool faulted(const Field& field) const
    {
        return field.function == GetParam().function && field.offset == GetParam().offset;
    }

    Configuration& key(const Field& field) const
    {
        Configuration& settings = Configuration::instance().child("cpuSettings");
        if (std::string(GetParam().preset) == "cadi")
            return settings.child("TransitionSettings").child("Node24").child(field.key);
        return settings.child("transitionSettings").child(field.key);
    }
    // -1 for a key without a value.
    int keyValue(const Field& field) const
    {
        if (!key(field).begin().hasValue())
            return -1;
        switch (field.kind) {
        case Kind::Int:
            return key(field).getValue<int>();
        case Kind::Unsigned:
            return int(key(field).getValue<unsigned int>());
        case Kind::Bool:
            return key(field).getValue<bool>() ? 1 : 0;
        }
        return -1;
    }
    void setKey(const Field& field, int value) const
    {
        switch (field.kind) {
        case Kind::Int:
            key(field).setValue<int>(value);
            break;
        case Kind::Unsigned:
            key(field).setValue<unsigned int>(unsigned(value));
            break;
        case Kind::Bool:
            key(field).setValue<bool>(value != 0);
            break;
        }
    }
    // -1 for a box that shows no value.
    int boxValue(const Field& field) const
    {
        const QString name = QString::fromLatin1(field.box);
        if (QComboBox* box = page->findChild<QComboBox*>(name))
            return box->currentIndex();
        QCheckBox* box = page->findChild<QCheckBox*>(name);
        return !box || box->checkState() == Qt::PartiallyChecked ? -1 : box->isChecked() ? 1 : 0;
    }
    uint32_t reg(int function, uint16_t offset) const
    {
        return nodeRegister(platform->machine(), 0, function, offset);
    }
    int regValue(const Field& field) const
    {
        return int((reg(field.function, field.offset) >> field.lowBit) & field.mask);
    }
    std::vector<uint32_t> registers() const
    {
        return {reg(F3, F3xA0), reg(F3, F3xD8), reg(F4, F4x1AC)};
    }
    // Key, box and register field hold one value.
    void expectAgreement(const Field& field) const
    {
        EXPECT_EQ(regValue(field), boxValue(field)) << field.key;
        EXPECT_EQ(regValue(field), keyValue(field)) << field.key;
    }
    void save()
    {
        CPUTopology::CPUs cpus = {platform->topology().nodes().front()->cpus.front()};
        page->onSave(cpus);
    }
    void loadFile(const QString& file)
    {
        ASSERT_TRUE(ConfigurationFile().load(file, true));
        page->onConfigLoaded();
    }

    std::unique_ptr<SimulatedPlatform> platform;
    std::unique_ptr<TransitionSettingsController> page;
};

// --- A read that failed at start-up -----------------------------------------------------------

class UnreadField : public TransitionPageAgreement
{
};

// The fields of a register that could not be read while the page was built hold no value in
// key or box. A file saved then carries none of them: loading it in the same run, and on
// another machine at a later start, followed by a save, leaves each such field as that
// machine's register holds it, while the fields that were read take their saved values; key,
// box and register agree throughout.
TEST_P(UnreadField, ReachesNeitherAFileNorThroughALoadItsRegister)
{
    const Case& c = GetParam();
    build(profile(c.preset, A0_READ, D8_READ, X1AC_READ), sim::Fault::pci(0, c.function, c.offset, sim::Access::Read));
    std::vector<int> saved;
    for (const Field& field : fields()) {
        saved.push_back(regValue(field));
        if (faulted(field)) {
            EXPECT_EQ(-1, boxValue(field)) << field.key;
            EXPECT_EQ(-1, keyValue(field)) << field.key;
        } else {
            expectAgreement(field);
        }
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("unread.vnx");
    Configuration::instance().setRootName("XVR_Vantrel");
    ASSERT_TRUE(ConfigurationFile().save(file));

    const std::vector<uint32_t> before = registers();
    loadFile(file);
    save();
    EXPECT_EQ(before, registers());
    for (const Field& field : fields())
        expectAgreement(field);

    Configuration::resetForTesting();
    build(profile(c.preset, A0_OTHER, D8_OTHER, X1AC_OTHER));
    std::vector<int> expected;
    for (std::size_t i = 0; i < fields().size(); ++i)
        expected.push_back(faulted(fields()[i]) ? regValue(fields()[i]) : saved[i]);
    loadFile(file);
    save();
    for (std::size_t i = 0; i < fields().size(); ++i) {
        EXPECT_EQ(expected[i], regValue(fields()[i])) << fields()[i].key;
        expectAgreement(fields()[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, UnreadField,
                         ::testing::Values(Case{"vesk", F3, F3xA0}, Case{"vesk", F3, F3xD8}, Case{"cadi", F3, F3xD8},
                                           Case{"taly", F3, F3xD8}, Case{"sorn", F3, F3xD8},
                                           Case{"sorn", F4, F4x1AC}, Case{"pirk", F3, F3xD8},
                                           Case{"pirk", F4, F4x1AC}),
                         nameOf);

// --- A write that failed during a load ---------------------------------------------------------

class FailedLoadWrite : public TransitionPageAgreement
{
};

// The load writes the faulted register at once; its first write fails, which fails the load
// (its message names the field), and box and key show what the register holds, not the file's
// value.
TEST_P(FailedLoadWrite, FailsTheLoadAndLeavesBoxAndKeyAtTheRegistersValue)
{
    const Case& c = GetParam();
    build(profile(c.preset, A0_READ, D8_READ, X1AC_READ));
    std::vector<int> loaded;
    for (const Field& field : fields()) {
        loaded.push_back((regValue(field) + 1) & int(field.mask));
        setKey(field, loaded.back());
    }
    platform->machine().addFault(sim::Fault::pci(0, c.function, c.offset, sim::Access::Write, sim::Fault::Once));
    std::string failure;
    try {
        page->onConfigLoaded();
    } catch (const std::runtime_error& error) {
        failure = error.what();
    }
    EXPECT_EQ(failure.rfind("The transition settings could not be written to the hardware: ", 0), 0u) << failure;
    EXPECT_NE(failure.find(" of node 0"), std::string::npos) << failure;
    bool missed = false;
    for (std::size_t i = 0; i < fields().size(); ++i) {
        if (!faulted(fields()[i]))
            continue;
        expectAgreement(fields()[i]);
        missed = missed || regValue(fields()[i]) != loaded[i];
    }
    EXPECT_TRUE(missed) << "the fault hit no field";
}

INSTANTIATE_TEST_SUITE_P(Families, FailedLoadWrite,
                         ::testing::Values(Case{"vesk", F3, F3xA0}, Case{"vesk", F3, F3xD8}, Case{"cadi", F3, F3xD8},
                                           Case{"taly", F3, F3xD8}, Case{"sorn", F3, F3xD8},
                                           Case{"sorn", F4, F4x1AC}, Case{"pirk", F3, F3xD8},
                                           Case{"pirk", F4, F4x1AC}, Case{"pirk2", F3, F3xD8}),
                         nameOf);

// --- Cancel after a load -----------------------------------------------------------------------

class CancelAfterLoad : public TransitionPageAgreement
{
};

// Whatever the load wrote at once or left for the next save, Cancel leaves key and box at what
// the registers hold.
TEST_P(CancelAfterLoad, PutsKeysAndBoxesBackToTheRegisters)
{
    build(profile(GetParam().preset, A0_READ, D8_READ, X1AC_READ));
    for (const Field& field : fields())
        setKey(field, (regValue(field) + 1) & int(field.mask));
    page->onConfigLoaded();
    page->onCancel();
    for (const Field& field : fields())
        expectAgreement(field);
}

INSTANTIATE_TEST_SUITE_P(Families, CancelAfterLoad,
                         ::testing::Values(Case{"vesk", F3, F3xD8}, Case{"cadi", F3, F3xD8}, Case{"taly", F3, F3xD8},
                                           Case{"sorn", F3, F3xD8}, Case{"pirk", F3, F3xD8},
                                           Case{"pirk2", F3, F3xD8}),
                         nameOf);

// --- The C-state bits' log lines and node 0's register lock ------------------------------------

class CStateBitsLog : public TransitionPageAgreement
{
protected:
    void TearDown() override
    {
        rootLogger.setThreshold(LogLevel::NONE);
        Logger::removeGlobalAppenders();
        TransitionPageAgreement::TearDown();
    }
};

// A failed read and a failed write of D18F4x1AC are logged after node 0's lock is released.
TEST_P(CStateBitsLog, IsWrittenAfterTheLockIsReleased)
{
    build(profile(GetParam().preset, A0_READ, D8_READ, X1AC_READ));
    NodeLockLogCapture capture(L"transition-lock-test");
    NodeLockLogProbe& probe = capture.probe;

    for (sim::Access access : {sim::Access::Read, sim::Access::Write}) {
        platform->machine().addFault(sim::Fault::pci(0, F4, F4x1AC, access, sim::Fault::Once));
        save();
    }
    EXPECT_GT(probe.writes, 0);
    const std::wstring text = probe.str();
    EXPECT_EQ(0, probe.writesUnderLock) << std::string(text.begin(), text.end());
}

INSTANTIATE_TEST_SUITE_P(Families, CStateBitsLog,
                         ::testing::Values(Case{"sorn", F4, F4x1AC}, Case{"pirk", F4, F4x1AC}), nameOf);

} // namespace
