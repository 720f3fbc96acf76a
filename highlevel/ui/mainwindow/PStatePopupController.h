#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATEPOPUPCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATEPOPUPCONTROLLER_H

#include <QWidget>

#include <cstdint>

class CorePState;
class QFrame;
class QGridLayout;
class QLabel;

// The small tool-tip window with the values of one core P-state; the column or button
// that owns it moves and shows it while the mouse rests on it.
class PStatePopupController : public QWidget
{
    Q_OBJECT

public:
    explicit PStatePopupController(QWidget* parent = nullptr);

    void setPState(CorePState* pstate, uint32_t htLinkFrequency);

    QLabel* m_cpuLabel;
    QLabel* m_freqTag;
    QLabel* m_freqLabel;
    QLabel* m_voltTag;
    QLabel* m_voltLabel;
    QFrame* m_htLine;
    QLabel* m_htFreqTag;
    QLabel* m_htFreqLabel;
    QFrame* m_nbLine;
    QLabel* m_nbFreqTag;
    QLabel* m_nbFreqLabel;
    QLabel* m_nbVoltTag;
    QLabel* m_nbVoltLabel;

private:
    void setupUi();
    QLabel* addLabel(const char* name, const QString& text, int row, int column);
    QFrame* addLine(const char* name, int row);

    QGridLayout* gridLayout_2;
    QFrame* frame;
    QGridLayout* gridLayout;
};

#endif
