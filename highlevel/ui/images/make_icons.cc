// Draws the icons of the main window and the core columns into PNG files.
// Not part of the build (only the PNGs are compiled in, through images.qrc); run it again
// after changing a drawing:
//   g++ -std=c++17 -fPIC make_icons.cc $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_icons
//   QT_QPA_PLATFORM=offscreen /tmp/make_icons highlevel/ui/images
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace
{
const QColor OUTLINE(40, 40, 40);

typedef std::function<void(QPainter&)> Drawing;

// Every drawing is made on a 32 x 32 canvas and scaled to the file's size.
bool save(const QString& directory, const QString& name, int size, const Drawing& draw)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background has to be cleared before anything is
    // drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale along with the shapes: at size 16 the factor is 0.5, and a pen of 1.5
    // covers 0.75 pixels.
    painter.scale(size / 32.0, size / 32.0);
    draw(painter);
    // The painter has to let go of the image before the image is written out.
    painter.end();
    return image.save(directory + "/" + name + ".png");
}

void execute(QPainter& p)
{
    QPainterPath triangle;
    triangle.moveTo(8, 4);
    triangle.lineTo(27, 16);
    triangle.lineTo(8, 28);
    triangle.closeSubpath();
    QLinearGradient fill(8, 4, 27, 28);
    fill.setColorAt(0, QColor(120, 220, 110));
    fill.setColorAt(1, QColor(20, 140, 30));
    p.setPen(QPen(QColor(10, 90, 20), 1.5));
    p.setBrush(fill);
    p.drawPath(triangle);
}

void stop(QPainter& p)
{
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        // The half step of 22.5 degrees turns the octagon so that it has flat sides at the top,
        // bottom, left and right instead of corners.
        qreal angle = M_PI / 8 + i * M_PI / 4;
        octagon << QPointF(16 + 13 * qCos(angle), 16 + 13 * qSin(angle));
    }
    p.setPen(QPen(QColor(120, 0, 0), 1.5));
    p.setBrush(QColor(215, 30, 30));
    p.drawPolygon(octagon);
    // Without this the white bar would get the dark red outline too.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 14, 14, 4));
}

void arrow(QPainter& p, bool up)
{
    QPainterPath path;
    path.moveTo(16, 3);
    path.lineTo(29, 16);
    path.lineTo(21, 16);
    path.lineTo(21, 29);
    path.lineTo(11, 29);
    path.lineTo(11, 16);
    path.lineTo(3, 16);
    path.closeSubpath();
    // The path is drawn pointing up and mirrored by y -> 32 - y, so the tip at (16, 3) moves to
    // (16, 29). Only the path is flipped, not the painter, so the gradient stays lighter at the
    // top left in both directions.
    if (!up) {
        QTransform flip;
        flip.translate(0, 32);
        flip.scale(1, -1);
        path = flip.map(path);
    }
    QLinearGradient fill(0, 0, 32, 32);
    fill.setColorAt(0, QColor(110, 170, 240));
    fill.setColorAt(1, QColor(20, 80, 170));
    p.setPen(QPen(QColor(15, 50, 120), 1.5));
    p.setBrush(fill);
    p.drawPath(path);
}

void gear(QPainter& p)
{
    QPainterPath teeth;
    const int count = 8;
    for (int i = 0; i < count; ++i) {
        qreal angle = i * 2 * M_PI / count;
        QTransform turn;
        turn.translate(16, 16);
        turn.rotateRadians(angle);
        QPainterPath tooth;
        // The tooth is built around the origin, so it is rotated there first and then moved to the
        // centre of the canvas. It reaches from 7 to 15 units out: the inner 3 lie under the body
        // of radius 10, which leaves no gap, and 5 stick out.
        tooth.addRect(QRectF(-3, -15, 6, 8));
        teeth.addPath(turn.map(tooth));
    }
    QPainterPath body;
    body.addEllipse(QPointF(16, 16), 10, 10);
    QPainterPath hole;
    hole.addEllipse(QPointF(16, 16), 4, 4);
    // Merging everything into one shape makes the pen follow the outer contour and the hole only,
    // not the edges where teeth and body overlap.
    QPainterPath shape = teeth.united(body).subtracted(hole);
    QLinearGradient fill(0, 0, 32, 32);
    fill.setColorAt(0, QColor(200, 200, 205));
    fill.setColorAt(1, QColor(100, 100, 110));
    p.setPen(QPen(QColor(60, 60, 65), 1.2));
    p.setBrush(fill);
    p.drawPath(shape);
}

// Draws a blank sheet with a folded corner as a base for other icons. It leaves its own pen and
// brush set, so a caller picks its pen afterwards, as dumpLog does.
void page(QPainter& p)
{
    QPainterPath sheet;
    sheet.moveTo(6, 2);
    sheet.lineTo(20, 2);
    sheet.lineTo(26, 8);
    sheet.lineTo(26, 30);
    sheet.lineTo(6, 30);
    sheet.closeSubpath();
    p.setPen(QPen(OUTLINE, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(QPointF(20, 2), QPointF(20, 8));
    p.drawLine(QPointF(20, 8), QPointF(26, 8));
}

void dumpLog(QPainter& p)
{
    page(p);
    p.setPen(QPen(QColor(40, 100, 40), 1.5));
    for (int row = 0; row < 5; ++row) {
        // The rows run from y = 12 to y = 26, below the fold, which ends at 8, and above the
        // sheet's lower edge at 30.
        qreal y = 12 + row * 3.5;
        p.drawLine(QPointF(9, y), QPointF(13, y));
        p.drawLine(QPointF(15, y), QPointF(23, y));
    }
}

void magnifyingGlass(QPainter& p)
{
    // The handle comes first so that the lens, drawn later, covers its rounded upper end.
    p.setPen(QPen(QColor(90, 60, 30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(28, 28));
    p.setPen(QPen(QColor(60, 60, 70), 2.5));
    // The gradient's centre lies up and to the left of the lens centre at (13, 13), which puts the
    // highlight there.
    QRadialGradient glass(QPointF(11, 11), 12);
    glass.setColorAt(0, QColor(240, 250, 255));
    glass.setColorAt(1, QColor(150, 200, 235));
    p.setBrush(glass);
    p.drawEllipse(QPointF(13, 13), 9, 9);
}

void load(QPainter& p)
{
    p.setPen(QPen(QColor(120, 90, 10), 1.2));
    p.setBrush(QColor(230, 185, 60));
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(12, 8);
    back.lineTo(14, 11);
    back.lineTo(28, 11);
    back.lineTo(28, 27);
    back.lineTo(3, 27);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(250, 215, 100));
    QPolygonF front;
    // The front shares its lower corners with the back, while its upper edge is shifted to the
    // right, so the folder looks open. It has to be drawn after the back to cover it.
    front << QPointF(3, 27) << QPointF(7, 15) << QPointF(31, 15) << QPointF(28, 27);
    p.drawPolygon(front);
}

// Shares its name with the function that writes the files; the parameters tell them apart. A bare
// "save" would be ambiguous as a Drawing, hence the lambda in the icon table.
void save(QPainter& p)
{
    p.setPen(QPen(QColor(20, 40, 90), 1.2));
    p.setBrush(QColor(50, 90, 170));
    QPainterPath disk;
    disk.moveTo(3, 3);
    disk.lineTo(25, 3);
    disk.lineTo(29, 7);
    disk.lineTo(29, 29);
    disk.lineTo(3, 29);
    disk.closeSubpath();
    p.drawPath(disk);
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(8, 3, 15, 9));
    p.setBrush(QColor(50, 90, 170));
    p.drawRect(QRectF(18, 5, 3, 5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 17, 18, 12));
}

// The program's own mark: P-state levels as bars in the grid's active colour.
void vantrel(QPainter& p)
{
    p.setPen(QPen(QColor(20, 60, 30), 1.2));
    p.setBrush(QColor(245, 245, 240));
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
    const qreal heights[] = {22, 16, 11, 6};
    for (int i = 0; i < 4; ++i) {
        // y grows downwards, so subtracting the height from 28 stands the bars on one base line:
        // the first spans y 6 to 28, the last y 22 to 28. A step of 6 with a width of 5 leaves a
        // gap of 1 between them.
        QRectF bar(5 + i * 6, 28 - heights[i], 5, heights[i]);
        p.setBrush(i == 1 ? QColor(40, 200, 60) : QColor(200, 205, 200));
        p.drawRect(bar);
    }
}
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString directory = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    struct Icon
    {
        const char* name;
        Drawing draw;
    };
    // The names become file names without the extension; a renamed entry is written to a new file
    // and leaves the old one in place.
    const Icon large[] = {
        {"Execute", execute},
        {"Stop", stop},
        {"NextUp", [](QPainter& p) { arrow(p, true); }},
        {"NextDown", [](QPainter& p) { arrow(p, false); }},
        {"Gear", gear},
        {"dump_log", dumpLog},
        {"MagnifyingGlass", magnifyingGlass},
        {"Load", load},
        {"Save", [](QPainter& p) { save(p); }},
        {"Vantrel", vantrel},
    };
    bool ok = true;
    for (const Icon& icon : large) {
        // save() stands before "&& ok" so that it still runs after an earlier failure; the other
        // way round, one failed file would skip the rest.
        ok = save(directory, QString::fromLatin1(icon.name), 32, icon.draw) && ok;
        const QString name = QString::fromLatin1(icon.name);
        // These five get a second file drawn at 16 pixels, for example Gear_small.png beside
        // Gear.png.
        if (name == "Execute" || name == "Stop" || name == "NextUp" || name == "NextDown" || name == "Gear")
            ok = save(directory, name + "_small", 16, icon.draw) && ok;
    }
    if (!ok)
        std::fprintf(stderr, "could not write the icons to %s\n", qPrintable(directory));
    // One file that could not be written is enough for exit code 1, even if the others were.
    return ok ? 0 : 1;
}
