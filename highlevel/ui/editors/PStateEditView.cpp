/*
 * Passes the view's calls and slots on to its flow, which does the work, while onChange only emits
 * the change signal. A constructor must run setUp before anything else is called: until then flow
 * is null and the other calls would dereference it.
 */
#include "highlevel/ui/editors/PStateEditView.h"

#include "highlevel/ui/editors/PStateEditFlow.h"

PStateEditView::PStateEditView(QWidget* parent) : QWidget(parent)
{
}

PStateEditView::~PStateEditView() = default;

void PStateEditView::setUp(std::unique_ptr<PStateEditFlow> flow)
{
    this->flow = std::move(flow);
    // The member is filled before setup runs, so a call that comes back to the view meanwhile
    // finds its flow.
    this->flow->setup();
}

void PStateEditView::populate()
{
    flow->populate();
}

void PStateEditView::reset()
{
    flow->reset();
}

void PStateEditView::refreshInsertPoints()
{
    flow->refreshInsertPoints();
}

void PStateEditView::setTable(CorePStateTable* table)
{
    flow->setTable(table);
}

void PStateEditView::setAllowUnfusedValues(bool allow)
{
    flow->setAllowUnfusedValues(allow);
}

bool PStateEditView::isModified(CorePStateTable* table) const
{
    return flow->isModified(table);
}

void PStateEditView::applyTo(CorePStateTable* table)
{
    flow->applyTo(table);
}

CorePStateTable* PStateEditView::table() const
{
    return flow->table();
}

bool PStateEditView::sharesHardwareIndex() const
{
    return flow->sharesHardwareIndex();
}

void PStateEditView::onAdd()
{
    flow->onAdd();
}

void PStateEditView::onDelete()
{
    flow->onDelete();
}

void PStateEditView::onChange()
{
    emit change();
}
