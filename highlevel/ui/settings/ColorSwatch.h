#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_COLORSWATCH_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_COLORSWATCH_H

#include <QAbstractButton>
#include <QColor>

class QPaintEvent;

// A small button that shows one colour as a filled square; a click opens the colour dialog
// and a valid choice becomes the new colour.
class ColorSwatch : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit ColorSwatch(const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return m_color; }

signals:
    // Also for a colour equal to the old one: the receivers count choices, not differences.
    void colorChanged(QColor& color);

public slots:
    void setColor(const QColor& color);
    void showDialog();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

#endif
