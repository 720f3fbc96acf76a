#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITROW_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITROW_H

#include <QObject>
#include <QString>

class NBPState;
class Node;
class QCheckBox;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;

// One row of an NB P-state table with per-state codes (VID, DID, FID, enable): an editable
// copy of one NB P-state, its frequency and voltage read back as the codes change. The
// table's own state is untouched until the editor rebuilds the table on Save. Column 4 is
// the family's own.
class NBPStateEditRow : public QObject
{
    Q_OBJECT

public:
    static constexpr int VID_COLUMN = 0;
    static constexpr int DID_COLUMN = 1;
    static constexpr int FID_COLUMN = 2;
    static constexpr int ENABLE_COLUMN = 3;
    static constexpr int FAMILY_COLUMN = 4;
    static constexpr int FREQUENCY_COLUMN = 5;
    static constexpr int VOLTAGE_COLUMN = 6;
    static constexpr unsigned VID_COUNT = 128;
    static constexpr unsigned FID_COUNT = 28;

    ~NBPStateEditRow() override;
    NBPStateEditRow(const NBPStateEditRow&) = delete;
    NBPStateEditRow& operator=(const NBPStateEditRow&) = delete;

    // A new state of the row's family with the row's values (the read mark included) for
    // the given node.
    virtual NBPState* copyFor(const Node* node) const = 0;

signals:
    void changed();

public slots:
    void onEnableChange(bool enabled);
    void onVIDChange(QString text);
    void onDIDChange(bool ticked);
    void onFIDChange(QString text);

protected:
    enum Code { ENABLE, VID, DID, FID };
    struct Codes {
        unsigned enable;
        unsigned vid;
        unsigned did;
        unsigned fid;
    };

    explicit NBPStateEditRow(QTableWidget* table);

    // Puts the row's cells into the table, from the family's copy of the state.
    void build(int row);
    QTableWidget* table() const { return m_table; }

    virtual const NBPState& shown() const = 0;
    virtual Codes codes() const = 0;
    // False, with the copy unchanged, for a value out of the field's range.
    virtual bool setCode(Code code, unsigned value) = 0;

private:
    QTableWidgetItem* m_header;
    QCheckBox* m_enable;
    QComboBox* m_vid;
    QCheckBox* m_did;
    QComboBox* m_fid;
    QTableWidgetItem* m_frequency;
    QTableWidgetItem* m_voltage;
    QTableWidget* m_table;
    QString m_headerText;
};

#endif
