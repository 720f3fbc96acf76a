/*
 * Shows register fields in check and combo boxes, where a partly checked box or index -1 stands
 * for a missing value.
 */
#include "highlevel/ui/editors/FieldBoxes.h"

#include <QCheckBox>
#include <QComboBox>

namespace fieldbox {

void showBit(QCheckBox* box, bool set)
{
    // Qt switches tristate on when a box is set to PartiallyChecked, so it has to go off again
    // here.
    box->setTristate(false);
    box->setChecked(set);
}

void showNoValue(QCheckBox* box)
{
    box->setCheckState(Qt::PartiallyChecked);
}

void showNoValue(QComboBox* box)
{
    box->setCurrentIndex(-1);
}

bool showsValue(const QCheckBox* box)
{
    return box->checkState() != Qt::PartiallyChecked;
}

} // namespace fieldbox
