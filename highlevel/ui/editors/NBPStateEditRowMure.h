#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITROWMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITROWMURE_H

#include <QObject>
#include <QString>

class NBPState;
class NBPStateMure;
class NBPStateTable;
class QCheckBox;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;
class SystemAccessor;

// One row of the Mure NB P-state table: an editable copy of one NB P-state, its MemPstate
// bit included. The table's own
// state is untouched until the editor rebuilds the table on Save.
class NBPStateEditRowMure : public QObject
{
    Q_OBJECT

public:
    static constexpr int VID_COLUMN = 0;
    static constexpr int DID_COLUMN = 1;
    static constexpr int FID_COLUMN = 2;
    static constexpr int ENABLE_COLUMN = 3;
    static constexpr int MEM_PSTATE_COLUMN = 4;
    static constexpr int FREQUENCY_COLUMN = 5;
    static constexpr int VOLTAGE_COLUMN = 6;
    static constexpr unsigned VID_COUNT = 128;
    static constexpr unsigned FID_COUNT = 28;

    // Throws std::runtime_error for a table or state of another family.
    NBPStateEditRowMure(int row, SystemAccessor* accessor, QTableWidget* table, NBPStateTable* nbTable,
                        NBPState* state);
    ~NBPStateEditRowMure() override;
    NBPStateEditRowMure(const NBPStateEditRowMure&) = delete;
    NBPStateEditRowMure& operator=(const NBPStateEditRowMure&) = delete;

    const NBPStateMure& state() const { return *m_state; }

signals:
    void changed();

public slots:
    void onEnableChange(bool enabled);
    void onVIDChange(QString text);
    void onDIDChange(bool ticked);
    void onFIDChange(QString text);
    void onMemPStateChange(bool ticked);

private:
    QTableWidgetItem* m_header;
    QCheckBox* m_enable;
    QComboBox* m_vid;
    QCheckBox* m_did;
    QComboBox* m_fid;
    QCheckBox* m_memPState;
    QTableWidgetItem* m_frequency;
    QTableWidgetItem* m_voltage;
    SystemAccessor* m_accessor;
    QTableWidget* m_table;
    NBPStateMure* m_state;
    QString m_headerText;
};

#endif
