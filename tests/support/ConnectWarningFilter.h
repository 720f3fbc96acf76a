#ifndef VANTREL_TESTS_SUPPORT_CONNECTWARNINGFILTER_H
#define VANTREL_TESTS_SUPPORT_CONNECTWARNINGFILTER_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

// Fails the running test on any warning of a connection made by signature that did not take
// ("QObject::connect: ...", "QMetaObject::connectSlotsByName: ..."), for the filter's
// lifetime; every other message goes to the handler that was installed before. A test may
// accept exact messages.
class ConnectWarningFilter
{
public:
    explicit ConnectWarningFilter(const QString& accepted = QString())
        : ConnectWarningFilter(accepted.isEmpty() ? QStringList() : QStringList{accepted})
    {
    }
    explicit ConnectWarningFilter(const QStringList& accepted)
    {
        acceptedMessages() = accepted;
        previous() = qInstallMessageHandler(&ConnectWarningFilter::handle);
    }
    ~ConnectWarningFilter() { qInstallMessageHandler(previous()); }
    ConnectWarningFilter(const ConnectWarningFilter&) = delete;
    ConnectWarningFilter& operator=(const ConnectWarningFilter&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const bool connectWarning = message.startsWith(QLatin1String("QObject::connect")) ||
                                    message.startsWith(QLatin1String("QMetaObject::connectSlotsByName"));
        if (connectWarning && !acceptedMessages().contains(message))
            ADD_FAILURE() << "Qt warned: " << message.toStdString();
        if (previous())
            previous()(type, context, message);
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QStringList& acceptedMessages()
    {
        static QStringList texts;
        return texts;
    }
};

#endif
