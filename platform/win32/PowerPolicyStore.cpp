#include "platform/win32/PowerPolicyStore.h"

#include "platform/FileReplacement.h"
#include "platform/PrivateDirectory.h"
#include "platform/SystemCalls.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {
PowerSchemeRecord scheme(const char* guid, const char* name, unsigned minimum, unsigned maximum)
{
    PowerSchemeRecord record;
    guidFromString(guid, record.guid);
    record.name = name;
    record.minimum = minimum;
    record.maximum = maximum;
    return record;
}

PowerSchemeRecord schemeFromJson(const QJsonObject& object)
{
    PowerSchemeRecord record;
    guidFromString(object.value("guid").toString().toStdString(), record.guid);
    record.name = object.value("name").toString().toStdString();
    record.hasProcessorValues = object.contains("minimum") && object.contains("maximum");
    record.minimum = static_cast<unsigned>(object.value("minimum").toInt());
    record.maximum = static_cast<unsigned>(object.value("maximum").toInt());
    return record;
}

QJsonObject schemeToJson(const PowerSchemeRecord& record)
{
    QJsonObject object;
    object.insert("guid", QString::fromStdString(guidToString(record.guid)));
    object.insert("name", QString::fromStdString(record.name));
    if (record.hasProcessorValues) {
        object.insert("minimum", static_cast<int>(record.minimum));
        object.insert("maximum", static_cast<int>(record.maximum));
    }
    return object;
}

PowerPolicyState stateFromJson(const QJsonObject& root)
{
    PowerPolicyState state;
    for (const QJsonValue& value : root.value("schemes").toArray())
        state.schemes.push_back(schemeFromJson(value.toObject()));
    state.active = -1;
    GUID active{};
    if (guidFromString(root.value("active").toString().toStdString(), active))
        for (std::size_t i = 0; i < state.schemes.size(); ++i)
            if (state.schemes[i].guid == active)
                state.active = static_cast<int>(i);
    state.activeQueryFails = root.value("activeQueryFails").toBool();
    state.activationFails = root.value("activationFails").toBool();
    state.activeQueryGivesNull = root.value("activeQueryGivesNull").toBool();
    state.enumerationFails = root.value("enumerationFails").toBool();
    state.nameReadFails = root.value("nameReadFails").toBool();
    return state;
}

// Fills the state from a store's bytes; false, with what is wrong, when they hold no store.
bool parseStore(const QByteArray& bytes, PowerPolicyState& state, QString& damage)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (bytes.isEmpty())
        damage = QStringLiteral("empty");
    else if (document.isNull())
        damage = error.errorString() + QStringLiteral(" at byte ") + QString::number(error.offset);
    else if (!document.object().value("schemes").isArray())
        damage = QStringLiteral("no list of schemes");
    if (!damage.isEmpty())
        return false;
    state = stateFromJson(document.object());
    return true;
}

// Writes the bytes to a new file of that name, whole and on the disk; never over an earlier
// file. Answers the errno of what failed, 0 on success.
int writeNewFile(const std::string& path, const QByteArray& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(path.c_str());
    return error;
}

// Whether the file holds exactly these bytes.
bool holds(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) && file.read(bytes.size() + 1) == bytes;
}

// The bytes go beside the store under the first free name of <store>.damaged,
// <store>.damaged-2, ...: what an earlier damage left there stays, and a copy that holds the
// same bytes already is kept as it is (a store that could not be replaced is met again at
// the next start). Answers the name, or nothing with the reason.
std::string keepBeside(const std::string& store, const QByteArray& bytes, std::string& failure)
{
    const int MAX_KEPT_COPIES = 1000;
    for (int n = 1; n <= MAX_KEPT_COPIES; ++n) {
        const std::string kept = store + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        const int error = writeNewFile(kept, bytes);
        if (error == 0 || (error == EEXIST && holds(kept, bytes)))
            return kept;
        if (error != EEXIST) {
            failure = kept + ": " + systemErrorText(error);
            return std::string();
        }
    }
    failure = store + ".damaged-" + std::to_string(MAX_KEPT_COPIES) + ": " + systemErrorText(EEXIST);
    return std::string();
}

// A store that holds no store (empty, cut short, not JSON) is what the user had all the same:
// its bytes are kept beside it before the new store replaces it. One that cannot be kept, or
// not even read, is not replaced. The line that says what became of it waits for the
// replacement (said()).
class DamagedStore
{
public:
    explicit DamagedStore(const std::string& path)
    {
        const QString name = QString::fromStdString(path);
        if (!QFileInfo(name).isFile())
            return;
        m_shown = QFileInfo(name).absoluteFilePath().toStdString();
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "Vantrel: the power scheme store %s could not be read (%s); it stays as it is\n",
                         m_shown.c_str(), qPrintable(file.errorString()));
            m_refused = true;
            return;
        }
        const QByteArray bytes = file.readAll();
        PowerPolicyState unused;
        if (parseStore(bytes, unused, m_damage))
            return;
        std::string failure;
        m_kept = keepBeside(m_shown, bytes, failure);
        if (m_kept.empty()) {
            std::fprintf(stderr,
                         "Vantrel: the power scheme store %s is damaged (%s) and could not be kept beside it "
                         "(%s); it stays as it is\n",
                         m_shown.c_str(), qPrintable(m_damage), failure.c_str());
            m_refused = true;
        }
    }

    // The store may not be replaced: it could not be read, or its bytes could not be kept.
    bool refused() const { return m_refused; }

    // Says what became of a damaged store once the new one has, or has not, replaced it:
    // kept and replaced, or kept and left as it was, and why. False when there was nothing
    // to say.
    bool said(const FileReplacement& replacement, bool replaced) const
    {
        if (m_kept.empty())
            return false;
        if (replaced)
            std::fprintf(stderr,
                         "Vantrel: the power scheme store %s is damaged (%s); it is kept as %s, and the "
                         "default schemes replace it\n",
                         m_shown.c_str(), qPrintable(m_damage), m_kept.c_str());
        else
            std::fprintf(stderr,
                         "Vantrel: the power scheme store %s is damaged (%s); it is kept as %s, but it could "
                         "not be replaced (%s)%s\n",
                         m_shown.c_str(), qPrintable(m_damage), m_kept.c_str(), replacement.failure().c_str(),
                         replacement.lostEarlier() ? "" : ", so it stays as it is");
        return true;
    }

private:
    std::string m_shown;
    QString m_damage;
    std::string m_kept;
    bool m_refused = false;
};

// A home is an absolute path other than /: a system account whose home is / has none, and
// the state never lies in /.
std::string homeOrNothing(std::string home)
{
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home.size() > 1 && home[0] == '/' ? home : std::string();
}

// The home the password database gives the user, as it stands there (empty when it gives
// none): it depends on the user alone, whatever the session's variables say.
std::string passwordDatabaseEntry()
{
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(4096);
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE
           && buffer.size() < (1u << 24))
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir ? std::string(found->pw_dir) : std::string();
}

std::string passwordDatabaseHome()
{
    return homeOrNothing(passwordDatabaseEntry());
}

// The base of the user's state, as the base-directory conventions place it; empty when
// nothing names one. A relative path in a variable is ignored, as the conventions ask; a
// service or `env -i` leaves HOME unset, and then the user's home is still the one the
// password database gives.
std::string stateHome()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return state;
    const char* variable = std::getenv("HOME");
    std::string home = homeOrNothing(variable ? variable : "");
    if (home.empty())
        home = passwordDatabaseHome();
    return home.empty() ? std::string() : home + "/.local/state";
}

const char STATE_DIRECTORY[] = "/.local/state/vantrel";
} // namespace

const char NO_STATE_DIRECTORY[] = "No home directory: HOME names none and the password database gives none";

bool powerStateNamedByVariable()
{
    const char* path = std::getenv("VANTREL_POWER_STATE");
    return path && *path;
}

std::string powerStatePath()
{
    if (powerStateNamedByVariable())
        return std::getenv("VANTREL_POWER_STATE");
    const std::string home = stateHome();
    return home.empty() ? std::string() : home + "/vantrel/power-schemes.json";
}

std::string powerStateDirectoryFailure()
{
    const std::string directory = powerStateDirectory();
    if (directory.empty())
        return NO_STATE_DIRECTORY;
    PrivateDirectory state(directory);
    const int fd = state.open();
    if (fd < 0)
        return state.failure();
    ::close(fd);
    return std::string();
}

std::string instanceLockDirectory()
{
    if (powerStateNamedByVariable())
        return powerStateDirectory();
    const std::string home = passwordDatabaseHome();
    return home.empty() ? std::string() : home + STATE_DIRECTORY;
}

// System accounts are given /nonexistent, or /; a home may have been removed since. Nothing
// makes a home: the account is told so, and what gives the lock a place instead.
std::string instanceLockHomeFailure()
{
    if (powerStateNamedByVariable())
        return std::string();
    const char wayOut[] = ": set VANTREL_POWER_STATE to a file in a directory of your own";
    const std::string entry = passwordDatabaseEntry();
    const std::string home = homeOrNothing(entry);
    if (home.empty())
        return (entry.empty() ? std::string("The password database gives no home")
                              : "The home the password database gives is " + entry + ", which is no home")
            + wayOut;
    struct stat st;
    if (::stat(home.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return "The home the password database gives, " + home + ", does not exist" + wayOut;
    return std::string();
}

std::string powerStateDirectory()
{
    const std::string path = powerStatePath();
    return path.empty() ? std::string() : PrivateDirectory::of(path);
}

PowerPolicyState defaultPowerPolicy()
{
    PowerPolicyState state;
    state.schemes = {scheme("381b4222-f694-41f0-9685-ff5bb260df2e", "Balanced", 5, 100),
                     scheme("8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", "High performance", 100, 100),
                     scheme("a1841308-3541-4fab-bc81-f71556f20b4a", "Power saver", 5, 50)};
    state.active = 0;
    return state;
}

PowerPolicyState loadPowerPolicy()
{
    QFile file(QString::fromStdString(powerStatePath()));
    PowerPolicyState state;
    QString damage;
    if (!file.open(QIODevice::ReadOnly) || !parseStore(file.readAll(), state, damage))
        return defaultPowerPolicy();
    return state;
}

bool savePowerPolicy(const PowerPolicyState& state)
{
    QJsonArray schemes;
    for (const PowerSchemeRecord& record : state.schemes)
        schemes.append(schemeToJson(record));
    QJsonObject root;
    root.insert("schemes", schemes);
    if (state.active >= 0 && state.active < static_cast<int>(state.schemes.size()))
        root.insert("active", QString::fromStdString(guidToString(state.schemes[state.active].guid)));
    if (state.activeQueryFails)
        root.insert("activeQueryFails", true);
    if (state.activationFails)
        root.insert("activationFails", true);
    if (state.activeQueryGivesNull)
        root.insert("activeQueryGivesNull", true);
    if (state.enumerationFails)
        root.insert("enumerationFails", true);
    if (state.nameReadFails)
        root.insert("nameReadFails", true);

    const std::string path = powerStatePath();
    if (path.empty() || !PrivateDirectory(powerStateDirectory()).exists())
        return false;
    const DamagedStore damaged(path);
    if (damaged.refused())
        return false;
    // A store cut short by a full disk would lose every scheme: the earlier one stays until
    // the new one is whole.
    FileReplacement file(path);
    file.write(QJsonDocument(root).toJson().toStdString());
    const bool written = file.commit();
    if (!damaged.said(file, written) && !written)
        std::fprintf(stderr, "Vantrel: the power scheme store %s could not be written (%s)%s\n",
                     qPrintable(QFileInfo(QString::fromStdString(path)).absoluteFilePath()), file.failure().c_str(),
                     file.lostEarlier() ? "" : "; it stays as it is");
    return written;
}

std::string guidToString(const GUID& guid)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

bool guidFromString(const std::string& text, GUID& guid)
{
    unsigned data1, data2, data3, bytes[8];
    char tail;
    int fields = std::sscanf(text.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &data1, &data2,
                             &data3, &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                             &bytes[5], &bytes[6], &bytes[7], &tail);
    if (fields != 11)
        return false;
    guid.Data1 = data1;
    guid.Data2 = static_cast<uint16_t>(data2);
    guid.Data3 = static_cast<uint16_t>(data3);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(bytes[i]);
    return true;
}

} // namespace win32
