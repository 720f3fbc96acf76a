#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITLISTVIEW_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITLISTVIEW_H

#include <QWidget>

// The slots of the Brix and Taly edit views, which moc cannot take from the template
// PStateEditListViewOf: Add and Delete Selected run the family's own step and end in the
// error box instead of the event loop when it throws; a row's change is passed on.
class PStateEditListView : public QWidget
{
    Q_OBJECT

signals:
    void change();

protected:
    explicit PStateEditListView(QWidget* parent);

    virtual void addNewRow() = 0;
    virtual void deleteSelected() = 0;

protected slots:
    void onDelete();
    void onAdd();
    void onChange();
};

#endif
