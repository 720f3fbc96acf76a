#ifndef VANTREL_TESTS_SUPPORT_TEMPORARYACCOUNT_H
#define VANTREL_TESTS_SUPPORT_TEMPORARYACCOUNT_H

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

// A user or a group that exists in the system's databases only while the object lives, for
// tests that need who may write a directory to be someone real (root only: the tools that
// edit the databases refuse anybody else). A user gets a group of its own, as distributions
// with per-user groups give every user. Names carry the test process's id, so that runs side
// by side never meet.
class TemporaryAccount
{
public:
    enum Kind { User, Group };

    // A user whose home is `home` (not made here), or a group whose member list holds
    // `members` (names, joined by commas).
    TemporaryAccount(Kind kind, const QString& stem, const QString& homeOrMembers)
        : m_kind(kind), m_name(QStringLiteral("vt%1%2").arg(stem).arg(::getpid()))
    {
        const QStringList arguments = kind == User
            ? QStringList{"-U", "-M", "-d", homeOrMembers, "-s", "/usr/sbin/nologin", m_name}
            : (homeOrMembers.isEmpty() ? QStringList{m_name} : QStringList{"-U", homeOrMembers, m_name});
        m_made = tool(kind == User ? "useradd" : "groupadd", arguments);
    }

    ~TemporaryAccount()
    {
        if (m_made)
            tool(m_kind == User ? "userdel" : "groupdel", {m_name});
    }

    TemporaryAccount(const TemporaryAccount&) = delete;
    TemporaryAccount& operator=(const TemporaryAccount&) = delete;

    // Only root may edit the databases.
    static bool possible() { return ::geteuid() == 0 && QFileInfo::exists("/usr/sbin/useradd"); }

    bool made() const { return m_made; }
    const QString& name() const { return m_name; }

    uid_t uid() const
    {
        const struct passwd* entry = ::getpwnam(m_name.toLocal8Bit().constData());
        return entry ? entry->pw_uid : static_cast<uid_t>(-1);
    }

    // The user's own group, or the group itself.
    gid_t gid() const
    {
        const struct group* entry = ::getgrnam(m_name.toLocal8Bit().constData());
        return entry ? entry->gr_gid : static_cast<gid_t>(-1);
    }

private:
    // The tools refuse while another one holds the databases' lock: they are tried again.
    static bool tool(const QString& name, const QStringList& arguments)
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            QProcess process;
            process.start("/usr/sbin/" + name, arguments);
            if (!process.waitForFinished(30000))
                return false;
            if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
                return true;
            if (!process.readAllStandardError().contains("lock"))
                return false;
            QThread::msleep(100);
        }
        return false;
    }

    Kind m_kind;
    QString m_name;
    bool m_made = false;
};

#endif
