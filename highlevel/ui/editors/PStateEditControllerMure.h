#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERMURE_H

#include <QWidget>

#include <memory>

class CorePStateTable;
class SystemAccessor;
template <class Types>
class PStateEditForm;

// The edit view of one Mure core P-state table (the current shown read-only): one row per P-state, Select All, Delete
// Selected and Add New State at a chosen insert point. Without a table (a list that lacks
// its CPU's table) it shows no rows and offers no action.
class PStateEditControllerMure : public QWidget
{
    Q_OBJECT

public:
    // Without useCOFVID the view holds at most one row per P-state register.
    static constexpr int MAX_ROWS = 8;

    // Throws std::runtime_error "Could not find a PState Table for CPU" for a null table.
    PStateEditControllerMure(SystemAccessor* accessor, CorePStateTable* table, bool allowUnfusedValues,
                             QWidget* parent);
    ~PStateEditControllerMure() override;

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

private slots:
    void onDelete();
    void onAdd();
    void onChange();

private:
    struct Types;
    std::unique_ptr<PStateEditForm<Types>> form;
};

#endif
