#pragma once
// "待恢复的工程": the projects that runs which ended abnormally left open,
// read once when the window is made at start. The user restores one (its
// working copy, with the run's working folder packed in, copied over the
// project file, which is then opened) or discards entries (working copies,
// working folders and entries deleted). Entries of projects that a running
// copy of the program has open are never listed, restored over or
// discarded. Only the program's own working folders and working copies
// (RecoveryEntries::IsOwnWorkFolder, IsOwnWorkingCopy) that no running copy
// holds (a project of this run or another one open now) are used or
// deleted; an entry naming another path leaves it alone, goes from the list
// and says so. A project file marked read-only is never restored over: as a
// save, the restore offers 另存为. The window is not modal and stays on top.

#include <QDialog>

class QGroupBox;
class QPushButton;
class QTableWidget;
class TformMain;

class TformRecoveryProject : public QDialog {
    Q_OBJECT
public:
    // Builds the window hidden and fills the list; main (may be none) opens
    // restored projects and shows the navigator.
    TformRecoveryProject(QWidget *owner, TformMain *main);

    // Entries listed now.
    int EntryCount() const;
    // The subkey of a listed row.
    QString EntryKey(int row) const;

    // Removes one row of a grid; rows outside the grid are ignored.
    static void DeleteGridRow(QTableWidget *grid, int row);

    QGroupBox *grpPrjectList = nullptr;
    QTableWidget *strgridProjects = nullptr;
    QPushButton *btnRemoveFromList = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

signals:
    // The window was hidden (restored, cancelled or closed).
    void hidden();

protected:
    void hideEvent(QHideEvent *event) override;

public slots:
    void OKBtnClick();
    void btnRemoveFromListClick();
    void CancelBtnClick();

private:
    void FillList();
    QList<int> SelectedRows() const;
    void UpdateButtons();
    bool Restore(int row);
    // The file chosen in the dialog to restore to, never one open in a
    // running copy or marked read-only (the dialog comes again); empty when
    // cancelled.
    QString ChooseTarget(QString proposed, const QString &refused = QString());
    bool IsHeld(const QString &path) const;
    static QString ForeignPathNote(const QString &path, bool folder);
    static QString LivePathNote(const QString &path, bool folder);

    TformMain *main_;
};
