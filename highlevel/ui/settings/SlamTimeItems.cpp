/*
 * Appends eight translated labels in field-value order, so in a box that starts empty "40 us" has
 * index 3.
 */
#include "highlevel/ui/settings/SlamTimeItems.h"

#include <QComboBox>

void SlamTimeItems::addTo(QComboBox* box)
{
    box->addItems({QObject::tr("10 us"), QObject::tr("20 us"), QObject::tr("30 us"), QObject::tr("40 us"),
                   QObject::tr("60 us"), QObject::tr("100 us"), QObject::tr("200 us"), QObject::tr("500 us")});
}
