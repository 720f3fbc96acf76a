#include "highlevel/ui/editors/PStateRowRules.h"

#include "highlevel/ui/editors/PStatePageSupport.h"

#include <QComboBox>

namespace PStateRowRules
{
int softwareIndex(int position, int boostStates)
{
    const int index = position - boostStates;
    return index < 0 ? -1 : index;
}

void fillCombo(QComboBox* combo, unsigned min, unsigned max, unsigned current, const std::set<unsigned>& leaveOut)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    for (unsigned code = min; code <= max; ++code)
        if (!leaveOut.count(code))
            combo->addItem(PStatePageSupport::codeText(code));
    combo->setCurrentIndex(
        combo->findText(PStatePageSupport::codeText(current), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QString currentText(double amps)
{
    return QString::asprintf("%.03f A", amps);
}
} // namespace PStateRowRules
