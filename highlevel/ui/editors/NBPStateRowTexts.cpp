/*
 * Formats the cell texts of P-state rows and builds their code boxes and read-only cells; codeOf
 * reverses codeText, so a box item can be turned back into its number.
 */
#include "highlevel/ui/editors/NBPStateRowTexts.h"

#include <QComboBox>
#include <QTableWidgetItem>

namespace nbrow {

QString codeText(unsigned code)
{
    return QString::asprintf("0x%x", code);
}

void fillCodeBox(QComboBox* box, unsigned count, unsigned code)
{
    for (unsigned value = 0; value < count; ++value)
        box->addItem(codeText(value));
    // With a count of 4, code 3 selects the last item and code 5 selects none.
    box->setCurrentIndex(code < count ? int(code) : -1);
}

bool codeOf(const QString& text, unsigned& code)
{
    bool ok = false;
    // Base 0 lets the prefix decide: "0x1f" gives 31.
    const unsigned value = text.toUInt(&ok, 0);
    // On a failed parse the caller's code stays as it was.
    if (ok)
        code = value;
    return ok;
}

QString frequencyText(uint32_t mhz)
{
    return QString::asprintf("%d MHz", int(mhz));
}

QString editedFrequencyText(uint32_t mhz)
{
    return QString::asprintf("%d Mhz", int(mhz));
}

QString voltageText(double volts)
{
    return QString::asprintf("%.03f V", volts);
}

QTableWidgetItem* readOnlyItem(const QString& text)
{
    QTableWidgetItem* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace nbrow
