// The layers below the UI never include it: only the entry point, above every layer, sees
// both the platform objects and the family windows it makes. Between the transition engine
// and the feature models the includes run one way: the engine drives the models, and a model
// never reaches back into the engine.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

// A failed check names the files, one a line.
static void PrintTo(const QStringList& files, std::ostream* os)
{
    *os << files.join(QLatin1Char('\n')).toStdString();
}

namespace {

const char* const LAYERS_BELOW_THE_UI[] = {"platform", "app", "lowlevel", "pstates", "transition", "features"};

// The files of a layer that include a header of the folder included.
QStringList filesIncluding(const QString& layer, const QString& included)
{
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"") + QRegularExpression::escape(included)
                                         + QLatin1Char('/'),
                                     QRegularExpression::MultilineOption);
    QStringList found;
    QDirIterator files(QStringLiteral(VANTREL_SOURCE_DIR "/") + layer, {"*.h", "*.cpp"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && include.match(QString::fromUtf8(file.readAll())).hasMatch())
            found << file.fileName();
    }
    return found;
}

TEST(LayerIncludes, NoLayerBelowTheUIIncludesIt)
{
    for (const char* layer : LAYERS_BELOW_THE_UI)
        EXPECT_EQ(QStringList(), filesIncluding(QLatin1String(layer), QLatin1String("highlevel"))) << layer;
}

TEST(LayerIncludes, TheFeatureModelsNeverIncludeTheTransitionEngine)
{
    EXPECT_EQ(QStringList(), filesIncluding(QLatin1String("features"), QLatin1String("transition")));
}

} // namespace
