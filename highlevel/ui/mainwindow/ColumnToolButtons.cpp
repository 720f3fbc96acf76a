/*
 * Fills a container supplied by the caller with the four stacked tool buttons of a column and
 * serves icons from a cache shared by the whole process. The constructor takes names, sizes and
 * text from the Look and makes each button through makeToolButton. The container is the Qt parent
 * of the layout and the buttons, so they are deleted with it and the pointers handed out here end
 * then too.
 */
#include "highlevel/ui/mainwindow/ColumnToolButtons.h"

#include <QHash>
#include <QIcon>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace
{
const char* const GEAR_ICON = ":/Vantrel/highlevel/ui/images/Gear_small.png";
const char* const UP_ICON = ":/Vantrel/highlevel/ui/images/NextUp_small.png";
const char* const DOWN_ICON = ":/Vantrel/highlevel/ui/images/NextDown_small.png";
const char* const EXECUTE_ICON = ":/Vantrel/highlevel/ui/images/Execute_small.png";
const char* const STOP_ICON = ":/Vantrel/highlevel/ui/images/Stop_small.png";
const int STRETCH_WIDTH = 20;
const int STRETCH_HEIGHT = 40;
}

QIcon ColumnToolButtons::icon(const char* path)
{
    static QHash<QString, QIcon> loaded;
    const QString file = QString::fromLatin1(path);
    // The cache has no lock, so icons must be requested from a single thread, the GUI thread.
    auto found = loaded.find(file);
    if (found == loaded.end())
        found = loaded.insert(file, QIcon(file));
    return found.value();
}

QIcon ColumnToolButtons::runIcon(bool running)
{
    return icon(running ? STOP_ICON : EXECUTE_ICON);
}

QToolButton* ColumnToolButtons::makeToolButton(QWidget* container, const char* name, const char* icon,
                                               const char* text)
{
    QToolButton* button = new QToolButton(container);
    button->setObjectName(QLatin1String(name));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The qualified name is needed because the parameter icon hides the function.
    button->setIcon(ColumnToolButtons::icon(icon));
    if (text)
        button->setText(QString::fromLatin1(text));
    return button;
}

ColumnToolButtons::ColumnToolButtons(QWidget* container, const Look& look)
{
    container->setObjectName(QLatin1String(look.objectName));
    container->resize(look.width, look.height);
    container->setWindowTitle(QLatin1String(look.windowTitle));
    // This installs the layout on the container, which must not have one yet.
    m_layout = new QVBoxLayout(container);
    m_layout->setObjectName(QLatin1String(look.layoutName));
    m_layout->setSpacing(look.spacing);
    m_layout->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    m_config = makeToolButton(container, "m_config", GEAR_ICON, look.buttonText);
    m_up = makeToolButton(container, "m_up", UP_ICON, look.buttonText);
    m_down = makeToolButton(container, "m_down", DOWN_ICON, look.buttonText);
    m_run = makeToolButton(container, "m_run", EXECUTE_ICON, look.buttonText);
    m_run->setCheckable(true);
    for (QToolButton* button : {m_config, m_up, m_down, m_run})
        m_layout->addWidget(button);
    // The layout owns the spacer, which expands only in height.
    if (look.stretchBelow)
        m_layout->addItem(new QSpacerItem(STRETCH_WIDTH, STRETCH_HEIGHT, QSizePolicy::Minimum, QSizePolicy::Expanding));
}
