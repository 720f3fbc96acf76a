#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_CORELABEL_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_CORELABEL_H

#include <QLabel>

#include <vector>

class CorePState;
class PStatePopupController;
class CPU;

// The head of a core column: the APIC IDs of the core's CPUs, with a pop-up of the
// current P-state's values while the mouse rests on it.
class CoreLabel : public QLabel
{
    Q_OBJECT

public:
    CoreLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setCPUs(const std::vector<const CPU*>& cpus);
    PStatePopupController* popup() const { return m_popup; }

public slots:
    void currentPStateChanged(CorePState* pstate, int htLinkSpeed);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    PStatePopupController* m_popup;
};

#endif
