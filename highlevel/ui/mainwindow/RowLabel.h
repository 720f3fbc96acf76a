#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_ROWLABEL_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_ROWLABEL_H

#include <QWidget>

class QHBoxLayout;
class QLabel;

// One row of an NB or memory label column: the P-state's frequency and, on NB rows, its
// voltage. Lights up while the mouse rests on a button of the row.
class RowLabel : public QWidget
{
    Q_OBJECT

public:
    QString frequencyText() const;
    QString voltageText() const;

public slots:
    void highlight();
    void unhighlight();

protected:
    // The form: its object name "<title>Class", its size and window title, and a frequency
    // label showing "%d MHz" of mhz.
    RowLabel(const QString& title, const QSize& size, int mhz, QWidget* parent);
    void addVoltage(double volts);

private:
    QLabel* addLabel(const char* name, const char* text);
    void setBackground(QPalette::ColorRole role);

    QHBoxLayout* hboxLayout;
    QLabel* m_freqLabel;
    QLabel* m_voltLabel;
};

#endif
