#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_COLUMNTOOLBUTTONS_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_COLUMNTOOLBUTTONS_H

class QIcon;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The gear, up, down and run buttons under a column of P-state buttons, stacked in a
// container of their own; run is checkable. Each kind of column has its own look.
class ColumnToolButtons
{
public:
    struct Look {
        const char* objectName;
        const char* windowTitle;
        int width;
        int height;
        const char* layoutName;
        int spacing;
        int margin;
        // Shown only where a button is drawn with its text; nullptr for none.
        const char* buttonText;
        // A stretch below the buttons keeps them at the top.
        bool stretchBelow;
    };

    ColumnToolButtons(QWidget* container, const Look& look);

    QVBoxLayout* layout() const { return m_layout; }
    QToolButton* config() const { return m_config; }
    QToolButton* up() const { return m_up; }
    QToolButton* down() const { return m_down; }
    QToolButton* run() const { return m_run; }

    // The icon of an image file of the resources, read from the file once per process: a
    // large machine has four such buttons per column.
    static QIcon icon(const char* path);
    // The run button's icon: stop while the column runs, execute otherwise.
    static QIcon runIcon(bool running);

private:
    static QToolButton* makeToolButton(QWidget* container, const char* name, const char* icon, const char* text);

    QVBoxLayout* m_layout;
    QToolButton* m_config;
    QToolButton* m_up;
    QToolButton* m_down;
    QToolButton* m_run;
};

#endif
