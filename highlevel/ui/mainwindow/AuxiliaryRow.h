#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_AUXILIARYROW_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_AUXILIARYROW_H

#include <QString>
#include <QWidget>

// A family-specific extra row of a core column, made by
// FamilyFactory<AuxiliaryRow, AuxiliaryRowFactoryParams>; a family that registers no factory
// has no extra rows. The table controller places the row at its kind's position, spanning
// count() columns, with label() in the label column, and drives its slots.
class AuxiliaryRow : public QWidget
{
    Q_OBJECT

public:
    explicit AuxiliaryRow(QWidget* parent);
    ~AuxiliaryRow() override;

    // The number of grid columns the row spans.
    virtual int count() = 0;
    // The text shown for the row in the label column.
    virtual QString label() = 0;

public slots:
    // The table controller's 100 ms refresh.
    virtual void onUpdate();
    // A run of all cores starts or stops.
    virtual void onExecuteAll();
    virtual void onStopAll();
    // The settings changed.
    virtual void onConfigChanged();
};

#endif
