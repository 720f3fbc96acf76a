#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_GFXNBPSTATEDISBUTTON_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_GFXNBPSTATEDISBUTTON_H

#include <QAbstractButton>
#include <QColor>

// The coloured cell of a node's GfxNbPstateDis row: filled with its colour, no caption,
// checkable through its form. The row sets the colour from the setting's state.
class GfxNbPstateDisButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit GfxNbPstateDisButton(QWidget* parent = nullptr);

    QColor color() const;

public slots:
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_setColor;
    QColor m_clearColor;
    QColor m_setBit22Color;
};

#endif
