#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATELABELCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATELABELCONTROLLER_H

#include <QWidget>

class PState;
class QHBoxLayout;
class QLabel;

// Frequency and voltage of one row of the P-state grid; lights up while the mouse rests
// on a P-state button of the row.
class PStateLabelController : public QWidget
{
    Q_OBJECT

public:
    PStateLabelController(PState* pstate, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QString frequencyText() const;
    QString voltageText() const;

public slots:
    void highlight();
    void unhighlight();

private:
    void setupUi();
    void setBackground(QPalette::ColorRole role);

    QHBoxLayout* hboxLayout;
    QLabel* m_freqLabel;
    QLabel* m_voltLabel;
};

#endif
