/*
 * Turns the undo of a failed configuration load into one text for the user and log lines for the
 * maintainer. undo() collects up to three sentences: the caller's failure, the writes that failed,
 * and the outcome of putting registers back. Each helper returns an empty string when it has
 * nothing to say, and joined() drops the empty parts.
 */
#include "highlevel/ui/mainwindow/LoadPutBack.h"

#include "app/LogStream.h"
#include "lowlevel/RegisterWriteJournal.h"

#include <string>
#include <vector>

QString LoadPutBack::undo(const QString& failure, RegisterWriteJournal& journal)
{
    // Kept in a local so the failed writes are read before putBack() undoes the journal; C++ fixes
    // no order between the arguments of one call.
    const QString failed = failedWrites(journal);
    return joined(joined(failure, failed), putBack(journal));
}

QString LoadPutBack::joined(const QString& first, const QString& second)
{
    // With one side empty the other comes back unchanged, so no stray space appears at either end.
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    return first + QLatin1Char(' ') + second;
}

QString LoadPutBack::namesOf(const std::vector<std::string>& names)
{
    QString text;
    for (const std::string& name : names)
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromStdString(name);
    return text;
}

QString LoadPutBack::failedWrites(const RegisterWriteJournal& journal)
{
    if (journal.failedWrites().empty())
        return QString();
    const QString names = namesOf(journal.failedWrites());
    logWarn << L"Configuration load: could not write " << names.toStdWString() << std::flush;
    return QStringLiteral("Writing %1 failed.").arg(names);
}

// Every register the load changed is put back, the last written first.
QString LoadPutBack::putBack(RegisterWriteJournal& journal)
{
    // Asked before undo() runs, so the answer describes what the load did and not the state after
    // undoing.
    const bool changed = journal.changedAny();
    const std::vector<std::string> stayed = journal.undo();
    if (!changed)
        return QString();
    if (stayed.empty()) {
        logWarn << L"Configuration load failed: every register it had written was put back" << std::flush;
        return QStringLiteral("Every register the load had written was put back.");
    }
    const QString names = namesOf(stayed);
    logWarn << L"Configuration load failed: could not put back " << names.toStdWString() << std::flush;
    return QStringLiteral("These registers could not be put back and keep what the load wrote: %1.").arg(names);
}
