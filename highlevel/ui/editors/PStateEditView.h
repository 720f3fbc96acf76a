#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITVIEW_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITVIEW_H

#include <QWidget>

#include <memory>

class CorePStateTable;
class PStateEditFlow;

// The edit view of one core P-state table of the indexed families (Vesk, Sorn, Pirk, Cadi,
// Mure): one row per P-state, Select All, Delete Selected and Add New State at a chosen insert
// point. Without a table (a list that lacks its CPU's table) it shows no rows and offers no
// action. It holds the slots, which moc cannot take from a template, and hands its work to its
// flow (a PStateEditForm<Types>), which a family's view gives in its constructor.
class PStateEditView : public QWidget
{
    Q_OBJECT

public:
    ~PStateEditView() override;

    void populate();
    void reset();
    void refreshInsertPoints();
    void setTable(CorePStateTable* table);
    void setAllowUnfusedValues(bool allow);
    bool isModified(CorePStateTable* table) const;
    void applyTo(CorePStateTable* table);

    CorePStateTable* table() const;
    // Whether two rows hold one hardware index (a save of them is refused).
    bool sharesHardwareIndex() const;

signals:
    void change();

protected:
    explicit PStateEditView(QWidget* parent);

    // Takes the family's flow and builds the view with it. Throws std::runtime_error "Could
    // not find a PState Table for CPU" when the flow has no table.
    void setUp(std::unique_ptr<PStateEditFlow> flow);

private slots:
    void onDelete();
    void onAdd();
    void onChange();

private:
    std::unique_ptr<PStateEditFlow> flow;
};

#endif
