#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_LOADPUTBACK_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_LOADPUTBACK_H

#include <QString>

#include <string>
#include <vector>

class RegisterWriteJournal;

// What a configuration load that failed says once its register writes are taken back: why it
// failed, each register whose write failed, and that every register it had written holds its
// earlier value again, or which ones do not. Each part is logged too.
class LoadPutBack
{
public:
    // `failure`: what a page said, empty when only a write failed. Undoes the journal.
    static QString undo(const QString& failure, RegisterWriteJournal& journal);

private:
    static QString joined(const QString& first, const QString& second);
    static QString namesOf(const std::vector<std::string>& names);
    static QString failedWrites(const RegisterWriteJournal& journal);
    static QString putBack(RegisterWriteJournal& journal);
};

#endif
