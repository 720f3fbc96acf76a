#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_CORELABEL_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_CORELABEL_H

#include "highlevel/ui/mainwindow/PStatePopupController.h"

#include <QLabel>

#include <vector>

class CorePState;
class CPU;

// The head of a core column: the APIC IDs of the core's CPUs, with a pop-up of the
// current P-state's values while the mouse rests on it.
class CoreLabel : public QLabel
{
    Q_OBJECT

public:
    CoreLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setCPUs(const std::vector<const CPU*>& cpus);
    // The pop-up with the latest P-state's values; made on the first call (or the first
    // hover), as most columns of a large machine are never hovered.
    PStatePopupController* popup() const;

public slots:
    void currentPStateChanged(CorePState* pstate, int htLinkSpeed);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Every refresh tick brings the core's current P-state; a hidden pop-up takes the latest
    // values only when it is shown.
    void showLatest() const;

    mutable PStatePopupController* m_popup = nullptr;
    PStatePopupController::Values m_latest;
    mutable bool m_pending = false;
};

#endif
