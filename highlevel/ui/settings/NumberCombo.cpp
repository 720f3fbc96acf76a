/*
 * Offers the numbers from 0 up as combo items and turns the shown text back into a number, with
 * the model's value as fallback.
 */
#include "highlevel/ui/settings/NumberCombo.h"

#include <QComboBox>
#include <QString>

void NumberCombo::fill(QComboBox* combo, unsigned int count, unsigned int value)
{
    combo->clear();
    for (unsigned int item = 0; item < count; ++item)
        combo->addItem(QString::number(item));
    // With count 8, value 9 has no item: findText gives -1, which clears the selection.
    combo->setCurrentIndex(combo->findText(QString::number(value), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void NumberCombo::showUnread(QComboBox* combo)
{
    combo->setCurrentIndex(-1);
    combo->setEnabled(false);
}

unsigned int NumberCombo::shown(const QString& text, unsigned int modelValue)
{
    bool ok = false;
    const unsigned int value = text.toUInt(&ok, 10);
    return ok ? value : modelValue;
}
