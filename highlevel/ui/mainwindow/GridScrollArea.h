#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_GRIDSCROLLAREA_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_GRIDSCROLLAREA_H

#include <QScrollArea>
#include <QSize>

// Holds the core grid. Without a limit it asks for the whole grid and never lets it shrink,
// so the grid shows as if it had no scroll area. The main window sets a limit when the whole
// grid would not fit the screen; the area then asks for at most that size, may shrink
// further, and scrolls to every button.
class GridScrollArea : public QScrollArea
{
public:
    explicit GridScrollArea(QWidget* parent = nullptr);

    // The largest size the area asks for; an empty size removes the limit.
    void setLimit(const QSize& limit);
    QSize limit() const { return m_limit; }
    bool isLimited() const { return m_limit.isValid(); }

    // The size the whole grid needs, frame included.
    QSize wholeSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize m_limit;
};

#endif
