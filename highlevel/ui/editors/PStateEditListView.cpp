/*
 * Routes Add and Delete Selected to the subclass's steps inside the error guard, and passes row
 * changes on as change().
 */
#include "highlevel/ui/editors/PStateEditListView.h"

#include "highlevel/ui/MessageBoxes.h"

PStateEditListView::PStateEditListView(QWidget* parent) : QWidget(parent)
{
}

void PStateEditListView::onAdd()
{
    MessageBoxes::guarded(this, [this] { addNewRow(); });
}

void PStateEditListView::onDelete()
{
    MessageBoxes::guarded(this, [this] { deleteSelected(); });
}

void PStateEditListView::onChange()
{
    emit change();
}
