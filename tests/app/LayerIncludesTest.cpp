// The layers below the UI never include it: only the entry point, above every layer, sees
// both the platform objects and the family windows it makes.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const char* const LAYERS_BELOW_THE_UI[] = {"platform", "app", "lowlevel", "pstates", "transition", "features"};

// The files of a layer that include a header of highlevel/.
QStringList filesIncludingTheUI(const QString& layer)
{
    const QRegularExpression uiInclude(QStringLiteral("^\\s*#\\s*include\\s*\"highlevel/"),
                                       QRegularExpression::MultilineOption);
    QStringList found;
    QDirIterator files(QStringLiteral(VANTREL_SOURCE_DIR "/") + layer, {"*.h", "*.cpp"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && uiInclude.match(QString::fromUtf8(file.readAll())).hasMatch())
            found << file.fileName();
    }
    return found;
}

TEST(LayerIncludes, NoLayerBelowTheUIIncludesIt)
{
    for (const char* layer : LAYERS_BELOW_THE_UI)
        EXPECT_EQ(QStringList(), filesIncludingTheUI(QLatin1String(layer))) << layer;
}

} // namespace
