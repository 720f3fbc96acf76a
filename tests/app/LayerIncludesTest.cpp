// The program's folders depend one way: each includes only the folders below it, listed in
// FOLDER_EDGES, and the edges form no loop. The layers below the UI never include it: only
// the entry point, above every layer, sees both the platform objects and the family windows
// it makes. A new include from one folder into another needs its edge here, and an edge that
// closes a loop fails.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct FolderEdges {
    const char* folder;
    std::vector<const char*> includes;  // the other folders its files may include
};

// From the bottom up.
const FolderEdges FOLDER_EDGES[] = {
    {"platform", {}},
    {"platform/sim", {}},
    {"platform/win32", {"platform", "platform/sim"}},
    {"lowlevel", {"platform", "platform/win32"}},
    {"app", {"lowlevel", "platform", "platform/win32"}},
    {"pstates", {"app", "lowlevel"}},
    {"features", {"app", "lowlevel", "pstates"}},
    {"transition", {"app", "features", "lowlevel", "platform", "platform/win32", "pstates"}},
    {"highlevel/ui", {}},
    {"highlevel/ui/images", {}},
    {"highlevel/ui/editors", {"app", "features", "highlevel/ui", "lowlevel", "pstates", "transition"}},
    {"highlevel/ui/sysinfo", {"app", "features", "highlevel/ui", "lowlevel", "pstates", "transition"}},
    {"highlevel/ui/settings", {"app", "features", "highlevel/ui", "highlevel/ui/editors", "lowlevel", "pstates"}},
    {"highlevel/ui/mainwindow",
     {"app", "features", "highlevel/ui", "highlevel/ui/settings", "highlevel/ui/sysinfo", "lowlevel",
      "platform/win32", "pstates", "transition"}},
    {"entry", {"app", "highlevel/ui", "highlevel/ui/mainwindow", "lowlevel", "platform/win32", "transition"}},
};

// The program's own folders; tests/ and bench/ stand above them all.
const char* const TOP_FOLDERS[] = {"platform", "lowlevel", "app", "pstates", "features", "transition", "highlevel",
                                   "entry"};

const QString ROOT = QStringLiteral(VANTREL_SOURCE_DIR "/");

// A failed check names what it found, one a line.
std::string lines(const QStringList& found)
{
    return found.join(QLatin1Char('\n')).toStdString();
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

bool isProgramFolder(const QString& folder)
{
    for (const char* top : TOP_FOLDERS)
        if (folder == QLatin1String(top) || folder.startsWith(QLatin1String(top) + QLatin1Char('/')))
            return true;
    return false;
}

// Every "folder/file" include of the text, as the folder it names; and every <folder/file>
// include of a folder of the program's own (the compiler finds those as well), but not those
// of Qt, the system or the test libraries.
std::set<QString> foldersIncludedBy(const QString& text)
{
    static const QRegularExpression include(
        QStringLiteral("^\\s*#\\s*include\\s*(?:\"([^\"]+/)[^\"/]+\"|<([^>]+/)[^>/]+>)"),
        QRegularExpression::MultilineOption);
    std::set<QString> found;
    QRegularExpressionMatchIterator matches = include.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const bool quoted = !match.captured(1).isEmpty();
        const QString folder = match.captured(quoted ? 1 : 2).chopped(1);
        if (quoted || isProgramFolder(folder))
            found.insert(folder);
    }
    return found;
}

std::set<QString> foldersIncluded(const QString& file)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return std::set<QString>();
    return foldersIncludedBy(QString::fromUtf8(source.readAll()));
}

std::map<QString, std::set<QString>> allowedEdges()
{
    std::map<QString, std::set<QString>> allowed;
    for (const FolderEdges& row : FOLDER_EDGES) {
        std::set<QString>& includes = allowed[QLatin1String(row.folder)];
        for (const char* included : row.includes)
            includes.insert(QLatin1String(included));
    }
    return allowed;
}

// The program's sources (headers and sources), relative to the repository root.
QStringList programSources()
{
    QStringList sources;
    for (const char* top : TOP_FOLDERS) {
        QDirIterator files(ROOT + QLatin1String(top), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            sources << files.next().mid(ROOT.size());
    }
    return sources;
}

// "file: includes folder" for every include the table does not allow.
QStringList includesAgainstTheTable()
{
    const std::map<QString, std::set<QString>> allowed = allowedEdges();
    QStringList wrong;
    for (const QString& file : programSources()) {
        const QString folder = folderOf(file);
        const auto row = allowed.find(folder);
        for (const QString& included : foldersIncluded(ROOT + file)) {
            if (included == folder)
                continue;
            if (row == allowed.end() || row->second.count(included) == 0)
                wrong << file + QStringLiteral(": includes ") + included;
        }
    }
    return wrong;
}

// Depth-first search for a loop through `folder`; `path` holds the folders being visited.
bool reachesLoop(const std::map<QString, std::set<QString>>& edges, const QString& folder, QStringList& path,
                 std::set<QString>& done)
{
    if (path.contains(folder)) {
        path = path.mid(path.indexOf(folder)) << folder;
        return true;
    }
    if (done.count(folder))
        return false;
    path << folder;
    const auto row = edges.find(folder);
    if (row != edges.end())
        for (const QString& next : row->second)
            if (reachesLoop(edges, next, path, done))
                return true;
    path.removeLast();
    done.insert(folder);
    return false;
}

TEST(LayerIncludes, EveryIncludeFollowsAnEdgeOfTheTable)
{
    const QStringList wrong = includesAgainstTheTable();
    EXPECT_TRUE(wrong.isEmpty()) << lines(wrong);
}

// An include in angle brackets reaches a folder as a quoted one does; one of a library does not.
TEST(LayerIncludes, IncludesInAngleBracketsCountForTheProgramsFolders)
{
    const QString text = QStringLiteral("#include <transition/SystemTransitioner.h>\n"
                                        "  #  include <highlevel/ui/sysinfo/CPUInfoValues.h>\n"
                                        "#include \"app/Logger.h\"\n"
                                        "#include <QString>\n#include <gtest/gtest.h>\n#include <sys/stat.h>\n"
                                        "#include <Qt/qstring.h>\n#include <transitions/Other.h>\n");
    const std::set<QString> expected = {"transition", "highlevel/ui/sysinfo", "app"};
    EXPECT_EQ(foldersIncludedBy(text), expected);
}

TEST(LayerIncludes, TheTableHasNoLoop)
{
    const std::map<QString, std::set<QString>> edges = allowedEdges();
    std::set<QString> done;
    for (const auto& row : edges) {
        QStringList path;
        ASSERT_FALSE(reachesLoop(edges, row.first, path, done)) << path.join(QStringLiteral(" -> ")).toStdString();
    }
}

TEST(LayerIncludes, EveryFolderOfTheProgramHasARow)
{
    const std::map<QString, std::set<QString>> edges = allowedEdges();
    QStringList missing;
    for (const QString& file : programSources())
        if (edges.count(folderOf(file)) == 0 && !missing.contains(folderOf(file)))
            missing << folderOf(file);
    EXPECT_TRUE(missing.isEmpty()) << lines(missing);
}

TEST(LayerIncludes, NoLayerBelowTheUIIncludesIt)
{
    for (const FolderEdges& row : FOLDER_EDGES) {
        const QString folder = QLatin1String(row.folder);
        if (folder.startsWith(QLatin1String("highlevel")) || folder == QLatin1String("entry"))
            continue;
        for (const char* included : row.includes)
            EXPECT_FALSE(QString::fromLatin1(included).startsWith(QLatin1String("highlevel"))) << row.folder;
    }
}

// The engine drives the feature models; a model never reaches back into the engine.
TEST(LayerIncludes, TheFeatureModelsNeverIncludeTheTransitionEngine)
{
    for (const FolderEdges& row : FOLDER_EDGES) {
        if (QLatin1String(row.folder) != QLatin1String("features"))
            continue;
        for (const char* included : row.includes)
            EXPECT_NE(std::string("transition"), included);
    }
}

} // namespace
