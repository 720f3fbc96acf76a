/*
 * Replaces the dialog's page controllers with recorders, so that a test can see in which order the
 * dialog calls its pages and what it does when one fails. A FakePages object enters the chosen
 * fakes in the family's factories, and a dialog made while it lives gets those pages. Their
 * handlers report to one shared script, which logs the call and may then make them throw, answer
 * or emit a signal. Building FakePages also resets that script, so a test sets it up afterwards,
 * drives the dialog and then reads the log.
 */
#ifndef VANTREL_TESTS_HIGHLEVEL_UI_SETTINGS_FAKESETTINGSPAGES_H
#define VANTREL_TESTS_HIGHLEVEL_UI_SETTINGS_FAKESETTINGSPAGES_H

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettingsErr.h"
#include "highlevel/ui/editors/NBPStateConfigController.h"
#include "highlevel/ui/editors/NBPStateConfigParam.h"
#include "highlevel/ui/editors/NBSettingsErr.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/editors/PStateConfigParam.h"
#include "highlevel/ui/settings/NodeBoostConfigController.h"
#include "highlevel/ui/settings/NodeBoostConfigParam.h"
#include "highlevel/ui/settings/PerCPUBoostConfigController.h"
#include "highlevel/ui/settings/PerCPUBoostConfigParam.h"
#include "highlevel/ui/settings/TransitionSettingsController.h"
#include "highlevel/ui/settings/TransitionSettingsParams.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Pages of every kind that record what the dialog asks of them, in one log, and do what the
// test tells them.
struct FakePageScript
{
    // Entries stand in call order over all pages, for example "nb.validate" and then
    // "cpuBoost.onSave(2)".
    std::vector<std::string> log;
    int nbErrorCode = -1;    // validate throws NBSettingsErr with it when >= 0
    int boostErrorCode = -1; // apply throws CPUBoostSettingsErr with it when >= 0
    bool needsReload = false;
    bool pstateSaveModifies = true; // the fake P-state page's onSave emits pstatesModified()
    // Compared with the whole log entry, so a save needs its count: "transition.onSave(2)" matches
    // a save of two CPUs and nothing else. Every matching call throws, not just the first.
    std::string throwOn;     // "<page>.<operation>" throws std::runtime_error("page failed")

    // The entry goes in before the throw, so a failed call still shows in the log. The handlers
    // call this first, which means that a throw here skips their own error code or signal.
    void note(const std::string& page, const std::string& operation)
    {
        log.push_back(page + "." + operation);
        if (throwOn == page + "." + operation)
            throw std::runtime_error("page failed");
    }
    // The factory hands a page nothing but its parent, so the pages reach their script through
    // this one static object. The reference lets tests set its fields and read the log.
    static FakePageScript& current()
    {
        static FakePageScript script;
        return script;
    }
};

// Builds the log text of a save, not a number: a set of two CPUs gives "onSave(2)". Which CPUs
// were in the set is not recorded.
inline std::string cpuCount(const CPUTopology::CPUs& cpus)
{
    return "onSave(" + std::to_string(cpus.size()) + ")";
}

// Logs saves, cancels and configuration loads. The empty overrides leave no trace, so the log
// cannot tell whether a lock, a mode or a refresh was passed on.
class FakeCPUBoostPage : public PerCPUBoostConfigController
{
public:
    explicit FakeCPUBoostPage(QWidget* parent) : PerCPUBoostConfigController(parent) {}
    void onSave(CPUTopology::CPUs& cpus) override { note(cpuCount(cpus)); }
    void onCancel() override { note("onCancel"); }
    void onCPUSelected(const CPU*) override {}
    void onConfigLoaded() override { note("onConfigLoaded"); }
    void boostLock(bool) override {}
    void AutoMode(bool) override {}
    void onUpdateCPUs() override {}

private:
    void note(const std::string& operation) { FakePageScript::current().note("cpuBoost", operation); }
};

class FakeNodeBoostPage : public NodeBoostConfigController
{
public:
    explicit FakeNodeBoostPage(QWidget* parent) : NodeBoostConfigController(parent) {}
    // A successful apply ends by emitting saveCPUs with the same set; a refused one throws before
    // that, so nothing connected to the signal runs.
    void apply(CPUTopology::CPUs& cpus) override
    {
        note("apply");
        if (FakePageScript::current().boostErrorCode >= 0)
            throw CPUBoostSettingsErr("refused", FakePageScript::current().boostErrorCode);
        emit saveCPUs(cpus);
    }
    void onCancel() override { note("onCancel"); }
    void onCPUSelected(const CPU*) override {}
    void onConfigLoaded() override { note("onConfigLoaded"); }

private:
    void note(const std::string& operation) { FakePageScript::current().note("nodeBoost", operation); }
};

class FakeNBPage : public NBPStateConfigController
{
public:
    explicit FakeNBPage(QWidget* parent) : NBPStateConfigController(parent) {}
    // Zero counts as an error code here, so only a negative value lets validation pass. A throwOn
    // of "nb.validate" wins over the code, because note() runs first.
    void validate() override
    {
        note("validate");
        if (FakePageScript::current().nbErrorCode >= 0)
            throw NBSettingsErr("", FakePageScript::current().nbErrorCode);
    }
    void onSave(CPUTopology::CPUs& cpus) override { note(cpuCount(cpus)); }
    void onCancel() override { note("onCancel"); }
    void onCPUSelected(const CPU*) override {}
    void onConfigLoaded() override { note("onConfigLoaded"); }
    void onnbpstatesLoaded(NBPStateTable::NBPStateTableList*) override {}
    void OnConfigMadeVisible() override {}

private:
    void note(const std::string& operation) { FakePageScript::current().note("nb", operation); }
};

class FakeTransitionPage : public TransitionSettingsController
{
public:
    explicit FakeTransitionPage(QWidget* parent) : TransitionSettingsController(parent) {}
    void onSave(CPUTopology::CPUs& cpus) override { note(cpuCount(cpus)); }
    void onCancel() override { note("onCancel"); }
    void onCPUSelected(const CPU*) override {}
    void onPStatesUpdated(CorePStateTable::CorePStateTableList*) override {}
    void onConfigLoaded() override { note("onConfigLoaded"); }

private:
    void note(const std::string& operation) { FakePageScript::current().note("transition", operation); }
};

class FakePStatePage : public PStateConfigController
{
public:
    explicit FakePStatePage(QWidget* parent) : PStateConfigController(parent) {}
    bool needsReload() override
    {
        note("needsReload");
        return FakePageScript::current().needsReload;
    }
    // The signal follows the log entry, so what a directly connected receiver makes other pages
    // log comes after "pstate.onSave(n)".
    void onSave(CPUTopology::CPUs& cpus) override
    {
        note(cpuCount(cpus));
        if (FakePageScript::current().pstateSaveModifies)
            emit pstatesModified();
    }
    void onCancel() override { note("onCancel"); }
    void onCPUSelected(const CPU*) override {}
    void onPStatesUpdated(CorePStateTable::CorePStateTableList*) override {}
    void onConfigLoaded() override { note("onConfigLoaded"); }
    void allowUnfusedValuesToggled(bool) override {}
    void saveSystemPStateTables() override {}
    void restoreSystemPStateTables() override {}
    void savePState(CorePState*, const std::string&, int, int) override {}
    void loadPState(CorePState*, const std::string&, int, int) override {}

private:
    void note(const std::string& operation) { FakePageScript::current().note("pstate", operation); }
};

// A factory of one fake page, entered under a family value for the registration's lifetime.
template <class Product, class Param, class Fake>
class FakePageFactory : public FamilyFactory<Product, Param>
{
public:
    Product* create(const Param& param) override { return new Fake(param.parent); }
    // One object per kind for the whole test program: destroying a factory would delete the
    // registry.
    static FakePageFactory* instance()
    {
        // A static in a class template exists once per set of arguments, so each fake has its own
        // factory. It is held by pointer because a static object would be destroyed at program
        // exit.
        static FakePageFactory* factory = new FakePageFactory;
        return factory;
    }
};

// The returned pointer owns the registration, and dropping it ends the entry. The three types
// cannot be deduced from the family, so the caller has to name them.
template <class Product, class Param, class Fake>
std::unique_ptr<typename Factory<CPUFeatures::Family, Product, Param>::ScopedTestEntry>
registerFake(CPUFeatures::Family family)
{
    return std::unique_ptr<typename Factory<CPUFeatures::Family, Product, Param>::ScopedTestEntry>(
        new typename Factory<CPUFeatures::Family, Product, Param>::ScopedTestEntry(
            family, FakePageFactory<Product, Param, Fake>::instance()));
}

// Every fake page registered for one family for the object's lifetime; the chosen kinds only
// (a family's real boost pages are kept out when the boost kind is not chosen).
struct FakePages
{
    // The values are bits to be joined with |: NB | PState is 2 + 8 = 10, and All is 1 + 2 + 4 +
    // 8.
    enum Kind { Boost = 1, NB = 2, Transition = 4, PState = 8, All = 15 };

    // Boost differs from the other kinds: left out, it is entered as a null factory, while the
    // others get no entry at all and their member stays null. With kinds = 10 both boost entries
    // are null factories, nb and pstate hold fakes, and transition is empty.
    FakePages(CPUFeatures::Family family, int kinds)
    {
        if (kinds & Boost) {
            cpuBoost = registerFake<PerCPUBoostConfigController, PerCPUBoostConfigParam, FakeCPUBoostPage>(family);
            nodeBoost = registerFake<NodeBoostConfigController, NodeBoostConfigParam, FakeNodeBoostPage>(family);
        } else {
            // The family's real boost pages stay out too.
            cpuBoost.reset(new Factory<CPUFeatures::Family, PerCPUBoostConfigController,
                                       PerCPUBoostConfigParam>::ScopedTestEntry(family, nullptr));
            nodeBoost.reset(new Factory<CPUFeatures::Family, NodeBoostConfigController,
                                        NodeBoostConfigParam>::ScopedTestEntry(family, nullptr));
        }
        if (kinds & NB)
            nb = registerFake<NBPStateConfigController, NBPStateConfigParam, FakeNBPage>(family);
        if (kinds & Transition)
            transition = registerFake<TransitionSettingsController, TransitionSettingsParams, FakeTransitionPage>(family);
        if (kinds & PState)
            pstate = registerFake<PStateConfigController, PStateConfigParam, FakePStatePage>(family);
        // Wipes the log and the settings an earlier test left behind. Anything a test puts into
        // the script before this constructor ends is lost.
        FakePageScript::current() = FakePageScript();
    }

    std::unique_ptr<Factory<CPUFeatures::Family, PerCPUBoostConfigController, PerCPUBoostConfigParam>::ScopedTestEntry> cpuBoost;
    std::unique_ptr<Factory<CPUFeatures::Family, NodeBoostConfigController, NodeBoostConfigParam>::ScopedTestEntry> nodeBoost;
    std::unique_ptr<Factory<CPUFeatures::Family, NBPStateConfigController, NBPStateConfigParam>::ScopedTestEntry> nb;
    std::unique_ptr<Factory<CPUFeatures::Family, TransitionSettingsController, TransitionSettingsParams>::ScopedTestEntry> transition;
    std::unique_ptr<Factory<CPUFeatures::Family, PStateConfigController, PStateConfigParam>::ScopedTestEntry> pstate;
};

#endif
