#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATEBUTTON_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATEBUTTON_H

#include <QAbstractButton>
#include <QColor>

class MemoryPState;
class MemoryPStatePopupController;

// One cell of a memory column: active while its memory P-state is current, inactive
// otherwise. Memory P-states are shown, not driven, so a click does nothing.
class MemoryPStateButton : public QAbstractButton
{
    Q_OBJECT

public:
    MemoryPStateButton(MemoryPState* pstate, QWidget* parent = nullptr);

    MemoryPState* pstate() const { return m_pstate; }
    QString caption() const { return m_caption; }
    QColor color() const;
    MemoryPStatePopupController* popup() const { return m_popup; }
    void setColor(const QColor& color);

signals:
    void mouseEntered();
    void mouseLeft();

public slots:
    void currentMemoryPStateChanged(MemoryPState* current);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MemoryPState* m_pstate;
    MemoryPStatePopupController* m_popup;
    QColor m_activeColor;
    QColor m_inactiveColor;
    QString m_caption;
};

#endif
