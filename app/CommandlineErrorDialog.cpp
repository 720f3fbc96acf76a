/*
 * Builds the command-line dialog and runs it modally, through an installed runner or else
 * QDialog::exec.
 */
#include "app/CommandlineErrorDialog.h"

#include "ui_CommandlineErrorView.h"

#include <QCoreApplication>

namespace {

ModalDialogRunner& dialogRunner()
{
    // Built on first use, so a runner can be set whatever the order in which statics are
    // initialised.
    static ModalDialogRunner runner;
    return runner;
}

} // namespace

CommandlineErrorDialog::CommandlineErrorDialog(const QString& message, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::CommandlineErrorView)
{
    m_ui->setupUi(this);
    setModal(true);
    if (message.isEmpty()) {
        m_ui->m_errorLabel->hide();
        m_ui->m_error->hide();
        setWindowTitle(QCoreApplication::translate("CommandlineErrorView", "Commandline Parameters"));
    } else {
        // The message quotes the user's argument, which must never be read as markup.
        m_ui->m_error->setTextFormat(Qt::PlainText);
        m_ui->m_error->setText(message);
    }
}

// Defined here because unique_ptr needs the complete generated form type to delete it.
CommandlineErrorDialog::~CommandlineErrorDialog() = default;

void showCommandlineDialog(const QString& message, QWidget* parent)
{
    CommandlineErrorDialog dialog(message, parent);
    if (dialogRunner())
        dialogRunner()(dialog);
    else
        dialog.exec();
}

void setCommandlineDialogRunner(const ModalDialogRunner& runner)
{
    dialogRunner() = runner;
}
