#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITORSORN_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITORSORN_H

#include "features/NBPStateTable.h"
#include "features/PCIRegister.h"
#include "highlevel/ui/editors/NBPStateRegistersSorn.h"

#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <cstdint>

class NBPStateSornPirk;
class QComboBox;
class SystemAccessor;

namespace Ui {
class NBPStateEditorSornClass;
}

// The NB settings of node 0 on Sorn, Pirk and Pirk2: the VIDs of NBP0 and NBP1, the fields of
// D18F6x90 and D18F6x94, and the NB sync settings the run controls read from NodeSetting/Node0.
class NBPStateEditorSorn : public QWidget
{
    Q_OBJECT

public:
    // D18F6x90
    static constexpr unsigned F6x90_NBPS_CTRL_DIS_BIT = 30;
    static constexpr unsigned F6x90_NBPS_FORCE_REQ_BIT = 28;
    static constexpr unsigned F6x90_NBPS_LOCK_BIT = 20;
    static constexpr unsigned F6x90_NBPS1_GNB_SLOW_IGN_BIT = 16;
    static constexpr unsigned F6x90_NBP1_VID_SHIFT = 8;
    // D18F6x94
    static constexpr unsigned F6x94_NBPS0_RES_TMR_MIN_SHIFT = 29;
    static constexpr unsigned F6x94_NBPS1_RES_TMR_MIN_SHIFT = 26;
    static constexpr unsigned F6x94_NBPS_C0_TIMER_SHIFT = 23;
    static constexpr unsigned F6x94_NBPS_NON_C0_TIMER_SHIFT = 20;
    static constexpr unsigned F6x94_NBPS1_NO_TRANS_ON_DMA_BIT = 4;
    static constexpr unsigned F6x94_CPU_PSTATE_THR_EN_BIT = 3;
    static constexpr unsigned F6x94_CPU_PSTATE_THR_SHIFT = 0;
    static constexpr uint32_t FIELD3_MASK = 0x7;
    static constexpr uint32_t FIELD1_MASK = 0x1;
    static constexpr uint32_t VID_MASK = 0x7F;
    static constexpr int VID_COUNT = 128;
    static constexpr int DEFAULT_DELAY_MS = 500;

    NBPStateEditorSorn(QWidget* parent, SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables);
    ~NBPStateEditorSorn() override;

    void refresh();
    // Throws NBSettingsErr when the shown edits may not be saved.
    void validate();
    void save();
    void loadFromConfig();
    // What loadFromConfig reads of the register fields, read alone: a value wider than its
    // field throws ConfigException naming the key; nothing is written.
    void checkStoredConfig() const;
    void storeToConfig();
    void showControlBits();
    void setTableList(NBPStateTable::NBPStateTableList* tables);

public slots:
    void onVIDNBP0Change(const QString& text);
    void onVIDNBP1Change(const QString& text);
    void onSyncChange(const QString& text);
    void onEnableChange(bool enabled);

private slots:
    void on_m_NBPStates_clicked(QModelIndex index);
    void on_m_NbPsC0TimerCmb_textChanged(QString text);

private:
    NBPStateTable* nodeTable() const;
    QComboBox* vidBox(const NBPStateSornPirk& state) const;
    void showStates();
    void showSyncSettings();
    void takeSyncSettings();
    void applyVids();
    bool vidsChanged() const;
    bool nbp1VidChanged() const;
    void fillTimerCombo(QComboBox* box, unsigned value, const QMap<unsigned int, QString>& names);
    void fillThresholdCombo(unsigned value);
    void setCtrlDisLocked(bool locked);
    void showF6x94(uint32_t value);
    void showF6x90(uint32_t value);
    // The boxes of a register that could not be read show no value.
    void showF6x94NoValue();
    void showF6x90NoValue();
    void setF6x94Enabled(bool enabled);
    void setF6x90Enabled(bool enabled);
    void loadVids(bool ctrlDisSet, bool locked);
    void setStateCopy(const NBPStateSornPirk& state);

    Ui::NBPStateEditorSornClass* m_ui;
    SystemAccessor* m_accessor;
    NBPStateTable::NBPStateTableList* m_tables;
    NBPStateRegistersSorn m_registers;
    // The sync settings as last saved or loaded: the boxes show them again after a Cancel, and
    // the keys hold them whatever the boxes show.
    int m_syncOrder;
    int m_executeAll;
    uint8_t m_threshold;
    int m_delay;
    QComboBox* m_nbp0VidBox;
    QComboBox* m_nbp1VidBox;
    NBPStateSornPirk* m_nbp0;
    NBPStateSornPirk* m_nbp1;
    // Whether the last refresh could read the register; Save leaves an unread one alone.
    bool m_f6x94Read;
    bool m_f6x90Read;
    bool m_connected;
};

#endif
