#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATELABELCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATELABELCONTROLLER_H

#include <QWidget>

class MemoryPState;
class QHBoxLayout;
class QLabel;

// One row of the Memory label column; lights up while the mouse rests on a button of the row.
class MemoryPStateLabelController : public QWidget
{
    Q_OBJECT

public:
    MemoryPStateLabelController(MemoryPState* pstate, QWidget* parent = nullptr);

    QString frequencyText() const;
    QString voltageText() const;

public slots:
    void highlight();
    void unhighlight();

private:
    QLabel* addLabel(const char* name, const char* text);
    void setBackground(QPalette::ColorRole role);

    QHBoxLayout* hboxLayout;
    QLabel* m_freqLabel;
    QLabel* m_voltLabel;
};

#endif
