#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWBRIX_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWBRIX_H

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class CorePState;
class CorePStateBrix;
class CorePStateTable;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;
class SystemAccessor;

// One row of a Brix edit view: a private copy of its FID/VID pair and the widgets of its
// cells. Owned by its view; the cell widgets and items belong to the table widget.
class PStateEditRowBrix : public QObject
{
    Q_OBJECT

public:
    // The unfused FID limit; below revision index 5 the FID codes step by 2.
    static constexpr unsigned FID_UNFUSED_MAX = 42;
    static constexpr unsigned FID_STEP_OLD_REVISION = 2;
    static constexpr unsigned VID_MAX_5BIT = 0x1F;
    static constexpr unsigned VID_MAX_6BIT = 0x3F;
    static constexpr int SIX_BIT_REVISION = 5;

    enum Column { FID, VID, Frequency, Voltage, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state.
    // Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowBrix(int index, SystemAccessor* accessor, QTableWidget* tableWidget, const CorePStateTable* table,
                      const CorePState* pstate, bool allowUnfusedValues);
    ~PStateEditRowBrix() override;

    CorePStateBrix* pstate() const { return m_pstate; }
    const QString& name() const { return m_name; }
    // Only the name follows the position: a Brix P-state has no index.
    void setIndex(int index);
    static void fillCombo(QComboBox* combo, uint8_t low, uint8_t high, uint8_t step, uint8_t current);

signals:
    void changed();

public slots:
    void onFIDChange(QString text);
    void onVIDChange(QString text);

private:
    QComboBox* addCombo(int row, int column, unsigned low, unsigned high, unsigned step, unsigned current,
                        const char* slot);
    void guarded(const std::function<void()>& body);

    QTableWidgetItem* headerItem = nullptr;
    QComboBox* fidBox = nullptr;
    QComboBox* vidBox = nullptr;
    QTableWidgetItem* frequencyItem = nullptr;
    QTableWidgetItem* voltageItem = nullptr;
    SystemAccessor* m_accessor;
    QTableWidget* m_tableWidget;
    CorePStateBrix* m_pstate = nullptr;
    QString m_name;
};

#endif
