#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATELABELCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATELABELCONTROLLER_H

#include <QWidget>

class NBPState;
class QHBoxLayout;
class QLabel;

// One row of the NB label column; lights up while the mouse rests on a button of the row.
class NBPStateLabelController : public QWidget
{
    Q_OBJECT

public:
    NBPStateLabelController(NBPState* pstate, QWidget* parent = nullptr);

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
