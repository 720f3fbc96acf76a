#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATEBUTTON_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATEBUTTON_H

#include <QAbstractButton>
#include <QColor>

class NBPState;
class NBPStatePopupController;

// One cell of an NB column: active while its NB P-state is current, error after a failed
// transition to it (until it becomes current), inactive otherwise.
class NBPStateButton : public QAbstractButton
{
    Q_OBJECT

public:
    NBPStateButton(NBPState* pstate, QWidget* parent = nullptr);

    NBPState* pstate() const { return m_pstate; }
    QString caption() const { return m_caption; }
    QColor color() const;
    bool hasFailed() const { return m_failed; }
    NBPStatePopupController* popup() const { return m_popup; }
    void setColor(const QColor& color);

signals:
    void nbpstateClicked(NBPState* pstate);
    void mouseEntered();
    void mouseLeft();

public slots:
    void onClicked();
    void currentNBPStateChanged(NBPState* current);
    void nbpstateFailed(NBPState* target);
    void refreshColors();

    // Room for the caption, so that a narrow NB frame beside the memory frame never cuts it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool isOwn(NBPState* other) const;

    NBPState* m_pstate;
    NBPStatePopupController* m_popup;
    QColor m_activeColor;
    QColor m_inactiveColor;
    QColor m_errorColor;
    QColor m_disabledColor;
    bool m_failed;
    QString m_caption;
};

#endif
