#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITFLOW_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITFLOW_H

class CorePStateTable;

// What the edit view of one core P-state table does, as PStateEditView calls it: the view's
// slots and calls hand their work to the flow that PStateEditForm<Types> writes once for
// every family.
class PStateEditFlow
{
public:
    virtual ~PStateEditFlow() = default;

    // Builds the widgets on the view; called once, by the view.
    virtual void setup() = 0;
    virtual void populate() = 0;
    virtual void reset() = 0;
    virtual void refreshInsertPoints() = 0;
    virtual void setTable(CorePStateTable* table) = 0;
    virtual void setAllowUnfusedValues(bool allow) = 0;
    virtual bool isModified(CorePStateTable* table) const = 0;
    virtual void applyTo(CorePStateTable* table) = 0;
    virtual CorePStateTable* table() const = 0;
    virtual bool sharesHardwareIndex() const = 0;
    virtual void onAdd() = 0;
    virtual void onDelete() = 0;
};

#endif
