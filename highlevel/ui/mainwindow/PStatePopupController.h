#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATEPOPUPCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATEPOPUPCONTROLLER_H

#include <QWidget>

#include <cstdint>
#include <vector>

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

    // What the pop-up shows of a P-state: taken without touching a widget, so that a holder
    // can keep the latest values while its pop-up is hidden.
    struct Values
    {
        std::vector<int> apicIds;
        uint32_t frequency = 0;
        double voltage = 0.0;
        uint32_t htLinkFrequency = 0;
        uint32_t nbFrequency = 0;
        double nbVoltage = 0.0;

        bool operator==(const Values& other) const;
    };
    static Values valuesOf(const CorePState* pstate, uint32_t htLinkFrequency);

    void setPState(CorePState* pstate, uint32_t htLinkFrequency);
    // The same values as shown leave the pop-up as it is, without laying it out again.
    void setValues(const Values& values);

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
    Values m_shown;
    bool m_hasShown = false;
};

#endif
