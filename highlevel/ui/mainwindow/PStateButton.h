#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATEBUTTON_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATEBUTTON_H

#include <QAbstractButton>
#include <QColor>

class CorePState;
class PStatePopupController;

// One cell of a core column: a coloured button for one P-state of the core's table.
// Active while the P-state is current, error after a failed transition to it (until it
// becomes current), disabled when the P-state is not enabled, inactive otherwise.
class PStateButton : public QAbstractButton
{
    Q_OBJECT

public:
    PStateButton(CorePState* pstate, QWidget* parent = nullptr);

    CorePState* pstate() const { return m_pstate; }
    QString caption() const { return m_caption; }
    QColor color() const;
    bool hasFailed() const { return m_failed; }
    // Made on first use: a machine of many cores has hundreds of buttons, few ever hovered.
    PStatePopupController* popup() const;

    void setColor(const QColor& color);

signals:
    void pstateClicked(CorePState* pstate);
    void mouseEntered();
    void mouseLeft();

public slots:
    void onClicked();
    void currentPStateChanged(CorePState* current);
    void pstateFailed(CorePState* target);
    void refreshColors();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool isOwn(CorePState* other) const;
    QColor restingColor() const;

    CorePState* m_pstate;
    mutable PStatePopupController* m_popup;
    QColor m_activeColor;
    QColor m_inactiveColor;
    QColor m_errorColor;
    QColor m_disabledColor;
    bool m_failed;
    QString m_caption;
    QColor m_color;
};

#endif
