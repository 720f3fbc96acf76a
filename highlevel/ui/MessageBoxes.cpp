/*
 * Sends message boxes, file dialogs and colour dialogs through the same three-way choice. An
 * installed handler answers first; failing that, an unattended run prints a line to standard error
 * and takes the default or cancelled answer; otherwise the Qt dialog opens. Each of the three
 * dialog groups has its own handler slot, which lasts until it is replaced. Exceptions caught by
 * guarded end up as boxes too, so they follow the same route.
 */
#include "highlevel/ui/MessageBoxes.h"

#include <QByteArray>
#include <QColorDialog>
#include <QFileDialog>
#include <QTextDocument>

#include <exception>
#include <unistd.h>

namespace MessageBoxes
{
namespace
{
// Returned by reference so that setHandler can assign through it. The static inside the function
// is built on first use, so a call during another file's static initialisation still finds it
// constructed.
Handler& handler()
{
    static Handler installed;
    return installed;
}

bool nonInteractive()
{
    // Looked up on every request, so a change in the environment takes effect at once. Only the
    // exact value 1 counts; unset, empty or "true" keep the dialogs.
    return qEnvironmentVariable("VANTREL_NONINTERACTIVE") == QLatin1String("1");
}

// A box's markup is shown to a person as text; that text is what is printed.
QString readableText(const QString& text)
{
    // Plain text skips the HTML step, which would collapse its line breaks.
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Straight to file descriptor 2 as UTF-8, so the text is not mixed up with wide output.
void writeToStandardError(const Request& request)
{
    QByteArray bytes =
        (request.title + QLatin1String(": ") + readableText(request.text) + QLatin1Char('\n')).toUtf8();
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    // One write may take only part of the bytes: if 60 of 100 are taken, the next round starts 60
    // further on with 40 left.
    while (left > 0) {
        ssize_t written = ::write(2, data, left);
        // An error or a zero count ends the loop, since retrying without progress could spin
        // forever; the rest of the text is dropped.
        if (written <= 0)
            break;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

QMessageBox::StandardButton showBox(const Request& request)
{
    switch (request.kind) {
    case Kind::Critical:
        return QMessageBox::critical(request.parent, request.title, request.text, request.buttons,
                                     request.defaultButton);
    case Kind::Warning:
        return QMessageBox::warning(request.parent, request.title, request.text, request.buttons,
                                    request.defaultButton);
    case Kind::Information:
        return QMessageBox::information(request.parent, request.title, request.text, request.buttons,
                                        request.defaultButton);
    // Leaves the switch for the return below, so the function returns a value on every path
    // without a default label.
    case Kind::Question:
        break;
    }
    return QMessageBox::question(request.parent, request.title, request.text, request.buttons,
                                 request.defaultButton);
}

QMessageBox::StandardButton ask(Kind kind, QWidget* parent, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    Request request{kind, parent, title, text, buttons, defaultButton};
    // Tested before the environment, so a handler also wins in an unattended run. It receives the
    // text with any markup intact, as only the printed form is converted.
    if (handler())
        return handler()(request);
    if (nonInteractive()) {
        writeToStandardError(request);
        return defaultAnswer(request);
    }
    return showBox(request);
}
}

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return ask(Kind::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    return ask(Kind::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    return ask(Kind::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return ask(Kind::Question, parent, title, text, buttons, defaultButton);
}

void showVantrelError(QWidget* parent, const QString& text)
{
    // Uses the declared defaults, a lone Ok button and no default button, so the unattended answer
    // is Ok.
    critical(parent, QStringLiteral("Vantrel Error"), text);
}

void showIncompatibleConfiguration(QWidget* parent, const QString& reason)
{
    QString text = QStringLiteral("Configuration file could not be loaded. Configuration file is from incompatible "
                                  "system or Vantrel version.");
    // Skipped for an empty reason, so the message does not end in a bare line break.
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    critical(parent, QStringLiteral("Configuration Error"), text, QMessageBox::Ok);
}

void showUnreadableConfiguration(QWidget* parent, const QString& reason)
{
    critical(parent, QStringLiteral("Configuration Error"),
             QStringLiteral("Configuration file could not be loaded.\n") + reason, QMessageBox::Ok);
}

void showConfigurationError(QWidget* parent, const QString& reason)
{
    // Here the reason continues the same line after a space, unlike the unreadable-file box, which
    // starts a new one.
    critical(parent, QStringLiteral("Configuration Error"),
             QStringLiteral("Configuration file could not be loaded. ") + reason, QMessageBox::Ok);
}

bool guarded(QWidget* parent, const std::function<void()>& body)
{
    // Anything the body did before throwing stays done; only the exception is stopped. The typed
    // handler comes first because the catch-all has no message to show.
    try {
        body();
        return true;
    } catch (const std::exception& error) {
        showVantrelError(parent, QString::fromUtf8(error.what()));
    } catch (...) {
        showVantrelError(parent, QStringLiteral("Unknown Fatal Error"));
    }
    return false;
}

QMessageBox::StandardButton defaultAnswer(const Request& request)
{
    // An explicit default is returned as it stands, without a look at the offered buttons.
    if (request.defaultButton != QMessageBox::NoButton)
        return request.defaultButton;
    // The order decides: Yes and No without a default answer Yes, while Cancel and No answer
    // Cancel.
    const QMessageBox::StandardButton preferred[] = {QMessageBox::Ok, QMessageBox::Yes,
                                                     QMessageBox::Cancel, QMessageBox::No};
    for (QMessageBox::StandardButton button : preferred) {
        if (request.buttons & button)
            return button;
    }
    // Reached when none of the four is offered, for example a box with only Save.
    return QMessageBox::NoButton;
}

void setHandler(const Handler& newHandler)
{
    // The previous handler is overwritten, so a caller that means to restore it must fetch it with
    // installedHandler first, as HeldMessageBoxes does.
    handler() = newHandler;
}

Handler installedHandler()
{
    // Returned by value, so the caller's copy survives a later setHandler.
    return handler();
}
// Repeats the choice made in ask because the last step opens Qt's About box, which showBox has no
// case for. A handler sees it as an Information request with an Ok button, and its answer is
// ignored.
void about(QWidget* parent, const QString& title, const QString& text)
{
    Request request{Kind::Information, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton};
    if (handler()) {
        handler()(request);
        return;
    }
    if (nonInteractive()) {
        writeToStandardError(request);
        return;
    }
    QMessageBox::about(parent, title, text);
}

namespace
{
// A slot apart from the box handler, so replacing one leaves the other in place.
FileHandler& fileHandler()
{
    static FileHandler installed;
    return installed;
}

QString askFile(const FileRequest& request)
{
    if (fileHandler())
        return fileHandler()(request);
    if (nonInteractive()) {
        // Borrows the box request only to print caption and note; the buttons do not reach the
        // output.
        writeToStandardError(Request{Kind::Question, request.parent, request.caption,
                                     QStringLiteral("(cancelled: nobody to choose)"), QMessageBox::Cancel,
                                     QMessageBox::Cancel});
        // A null string is also what Qt's file dialogs return on cancel, so callers need a single
        // check.
        return QString();
    }
    switch (request.kind) {
    case FileDialogKind::Save:
        return QFileDialog::getSaveFileName(request.parent, request.caption, request.directory, request.filter);
    case FileDialogKind::Open:
        return QFileDialog::getOpenFileName(request.parent, request.caption, request.directory, request.filter);
    case FileDialogKind::Directory:
        break;
    }
    // Directories end up here; the request's filter is not used, and only directories are listed.
    return QFileDialog::getExistingDirectory(request.parent, request.caption, request.directory,
                                             QFileDialog::ShowDirsOnly);
}
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter)
{
    return askFile(FileRequest{FileDialogKind::Save, parent, caption, directory, filter});
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter)
{
    return askFile(FileRequest{FileDialogKind::Open, parent, caption, directory, filter});
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory)
{
    return askFile(FileRequest{FileDialogKind::Directory, parent, caption, directory, QString()});
}

void setFileHandler(const FileHandler& newHandler)
{
    fileHandler() = newHandler;
}

namespace
{
ColorHandler& colorHandler()
{
    static ColorHandler installed;
    return installed;
}
}

QColor getColor(const QColor& initial, QWidget* parent, const QString& caption)
{
    ColorRequest request{parent, initial, caption};
    // The handler gets the caption as passed, possibly empty; the substitute title below is for
    // printing only.
    if (colorHandler())
        return colorHandler()(request);
    if (nonInteractive()) {
        // Without this an empty caption would print a line that starts with a bare colon.
        const QString title = caption.isEmpty() ? QStringLiteral("Select Color") : caption;
        writeToStandardError(Request{Kind::Question, parent, title,
                                     QStringLiteral("(cancelled: nobody to choose)"), QMessageBox::Cancel,
                                     QMessageBox::Cancel});
        // A default-constructed QColor is invalid, so callers must test isValid before using the
        // result.
        return QColor();
    }
    // With no caption the title is left to Qt.
    return caption.isEmpty() ? QColorDialog::getColor(initial, parent)
                             : QColorDialog::getColor(initial, parent, caption);
}

void setColorHandler(const ColorHandler& newHandler)
{
    colorHandler() = newHandler;
}
}
