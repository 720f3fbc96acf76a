#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_STATEBUTTON_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_STATEBUTTON_H

#include <QAbstractButton>
#include <QColor>

// The look shared by the P-state cells of the grid (core, NB and memory): a caption on a
// colour that tells whether the state is current, failed, disabled or resting, a row label
// lit while the mouse rests on it, and a pop-up made on the first hover. What a state
// change means for the colour is the subclass's.
class StateButton : public QAbstractButton
{
    Q_OBJECT

public:
    QString caption() const { return m_caption; }
    QColor color() const { return m_color; }
    bool hasFailed() const { return m_failed; }

    void setColor(const QColor& color);

signals:
    void mouseEntered();
    void mouseLeft();

protected:
    // The colours a state can show; configured ones replace them on the core buttons.
    struct Colors
    {
        QColor active = Qt::green;
        QColor inactive = Qt::white;
        QColor error = Qt::red;
        QColor disabled = Qt::gray;
    };

    // Starts in the inactive colour.
    StateButton(const QString& caption, QWidget* parent);

    // The active colour for the button's own state, which also ends a failure; otherwise
    // resting, unless a failure keeps the error colour until the state is current again.
    void showCurrent(bool own, const QColor& resting);
    void showFailed();

    // Made on first use: a machine of many cores has hundreds of buttons, few ever hovered.
    QWidget* popupWidget() const;
    virtual QWidget* makePopup() = 0;
    // Whether hovering shows the pop-up or only makes it.
    virtual bool showsPopup() const { return true; }

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    Colors m_colors;

private:
    QString m_caption;
    QColor m_color;
    bool m_failed;
    mutable QWidget* m_popup;
};

#endif
