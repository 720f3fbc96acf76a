#ifndef VANTREL_APP_COMMANDLINEERRORDIALOG_H
#define VANTREL_APP_COMMANDLINEERRORDIALOG_H

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class CommandlineErrorView;
}

// The command-line dialog: the help page of every option, with the message of a wrong option
// above it. An empty message asks for the help page alone.
class CommandlineErrorDialog : public QDialog
{
    Q_OBJECT

public:
    CommandlineErrorDialog(const QString& message, QWidget* parent);
    ~CommandlineErrorDialog() override;

private:
    // The generated form stays out of this header: only this library sees it.
    std::unique_ptr<Ui::CommandlineErrorView> m_ui;
};

// Shows the dialog modally and returns when it is closed.
void showCommandlineDialog(const QString& message, QWidget* parent);

// Runs a modal dialog to its end. Tests install one that answers the dialog, so that no
// test waits for a person; an empty runner restores QDialog::exec.
using ModalDialogRunner = std::function<int(QDialog&)>;
void setCommandlineDialogRunner(const ModalDialogRunner& runner);

#endif
