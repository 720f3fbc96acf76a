/*
 * Gives a test a process whose environment, working folder and message-box handlers point at its
 * own folder, and puts these back afterwards. start() clears the process-wide configuration and
 * boost settings, then has the family factory build the window controller over the caller's
 * platform, which must outlive it. tableCodes() flattens the controller's tables to text that
 * tests can compare.
 */
#include "tests/support/WindowSessionTest.h"

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/CPUBoostSettingsInstances.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "tests/support/SimulatedPlatform.h"
#include "transition/SystemTransitioner.h"

#include <QAction>
#include <QDir>

#include <utility>

namespace
{
typedef FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>> WindowFactory;
}

WindowSessionTest::WindowSessionTest()
{
    qputenv("VANTREL_POWER_STATE", m_dir.filePath("power.json").toUtf8());
    m_runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
    m_workingDir = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    // Takes the place of the failing handler that the test program's listener installs before the
    // fixture is built.
    MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
        recordBox(request.title + ": " + request.text);
        return MessageBoxes::defaultAnswer(request);
    });
    MessageBoxes::setFileHandler([this](const MessageBoxes::FileRequest&) { return m_file; });
}

WindowSessionTest::~WindowSessionTest()
{
    // Both handlers capture this object, so they are emptied before its members go.
    MessageBoxes::setHandler(MessageBoxes::Handler());
    MessageBoxes::setFileHandler(MessageBoxes::FileHandler());
    Configuration::resetForTesting();
    resetCPUBoostSettingsForTests();
    qunsetenv("VANTREL_POWER_STATE");
    qputenv("XDG_RUNTIME_DIR", m_runtime);
    // The body runs before m_dir is destroyed, so the process has left the folder by the time it
    // is removed.
    QDir::setCurrent(m_workingDir);
}

std::unique_ptr<AppController> WindowSessionTest::start(SimulatedPlatform& platform)
{
    Configuration::resetForTesting();
    resetCPUBoostSettingsForTests();
    const std::pair<SystemAccessor*, PowerSchemeManager*> param(&platform.accessor(), nullptr);
    std::unique_ptr<AppController> app(WindowFactory::createForSystem(platform.accessor(), param));
    // The factory may return null; prepare() is skipped then and the caller gets the null.
    if (app)
        prepare(*app);
    return app;
}

void WindowSessionTest::prepare(AppController& app)
{
    app.findChild<QAction*>("m_action_usePStateControl")->setChecked(true);
}

// Rows follow table by table with nothing to mark where one ends, for example "0 on fid16 did0
// vid24".
std::vector<std::string> WindowSessionTest::tableCodes(AppController& app)
{
    std::vector<std::string> codes;
    for (const CorePStateTable* table : *app.tableController()->systemTransitioner()->corePStateTables())
        for (const CorePState* p : table->pstates)
            codes.push_back(std::to_string(p->hardwareIndex()) + (p->isEnabled() ? " on" : " off") + " fid"
                            + std::to_string(p->fid()) + " did" + std::to_string(p->did()) + " vid"
                            + std::to_string(p->vid()));
    return codes;
}
