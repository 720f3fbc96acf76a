#ifndef VANTREL_HIGHLEVEL_UI_MESSAGEBOXES_H
#define VANTREL_HIGHLEVEL_UI_MESSAGEBOXES_H

#include <QColor>
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The one way the program shows a message box. Normally a QMessageBox; with the
// environment variable VANTREL_NONINTERACTIVE=1 the title and text go to standard error
// and the default answer is taken; a test may install a handler that answers instead.
// Nothing modal can then hang an unattended run or a test.
namespace MessageBoxes
{
enum class Kind { Critical, Warning, Information, Question };

struct Request
{
    Kind kind;
    QWidget* parent;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

typedef std::function<QMessageBox::StandardButton(const Request&)> Handler;

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The "Vantrel Error" box with the text of an exception that reached a slot.
void showVantrelError(QWidget* parent, const QString& text);
// The "Configuration Error" box of a configuration file that cannot be loaded, with the
// reason on a line of its own when one is given.
void showIncompatibleConfiguration(QWidget* parent, const QString& reason = QString());
// The "Configuration Error" box of a configuration file that could not be read at all.
void showUnreadableConfiguration(QWidget* parent, const QString& reason);
// "Configuration Error": the file could not be loaded, and why.
void showConfigurationError(QWidget* parent, const QString& reason);

// Runs a slot body; an exception that would reach the event loop becomes the
// "Vantrel Error" box ("Unknown Fatal Error" for anything not derived from
// std::exception). True when the body returned normally.
bool guarded(QWidget* parent, const std::function<void()>& body);

// The answer a box takes without a person: the default button when one is given, else
// the first of Ok, Yes, Cancel, No that the box offers.
QMessageBox::StandardButton defaultAnswer(const Request& request);

// For tests: every box goes to the handler (an empty handler restores normal boxes).
void setHandler(const Handler& handler);
// The handler installed now (empty when boxes are shown normally).
Handler installedHandler();
// The About box, through the same handler and unattended answer as the boxes above.
void about(QWidget* parent, const QString& title, const QString& text);

// File dialogs, reached the same way: a test handler answers them, and without a person
// (VANTREL_NONINTERACTIVE=1) the caption goes to standard error and the dialog is
// cancelled (a null name).
enum class FileDialogKind { Save, Open, Directory };

struct FileRequest
{
    FileDialogKind kind;
    QWidget* parent;
    QString caption;
    QString directory;
    QString filter;
};

typedef std::function<QString(const FileRequest&)> FileHandler;

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter);
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter);
QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory);

// For tests: every file dialog goes to the handler (an empty handler restores the dialogs).
void setFileHandler(const FileHandler& handler);

// The colour dialog, reached the same way: a test handler answers it, and without a person
// the caption goes to standard error and the dialog answers as if cancelled (an invalid
// colour).
struct ColorRequest
{
    QWidget* parent;
    QColor initial;
    QString caption;
};

typedef std::function<QColor(const ColorRequest&)> ColorHandler;

QColor getColor(const QColor& initial, QWidget* parent, const QString& caption = QString());

// For tests: every colour dialog goes to the handler (an empty handler restores the dialog).
void setColorHandler(const ColorHandler& handler);
}

#endif
