#pragma once
// "自定义下拉列表": the editor of the custom drop-down lists. Lists and their
// items are edited in memory and reach "CustomDropDownList.ini" only through
// SaveLists, which the main window calls after OK (Execute does the whole
// command); deleting a list and importing a ".dpd" file change the file at
// once. The lists can be exported as a ".dpd" file.
//
// listNames, listItems and the entries of lstDropListName correspond by
// index; the list chosen in lstDropListName is the current list, whose items
// ListBox1 shows. With no list chosen (none exists, or the chosen one was
// deleted) the item commands refuse to act.

#include <QDialog>
#include <QList>
#include <QStringList>


class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

class TformDropDownListSet : public QDialog {
    Q_OBJECT
public:
    // Creates the list file with its two default lists when it is missing,
    // then loads the lists.
    explicit TformDropDownListSet(QWidget *owner = nullptr);
    ~TformDropDownListSet() override;

    // Reloads the lists from the file and chooses the first.
    void LoadLists();
    // Writes the lists in memory into the file in one replacement. False,
    // after an error message, when the file cannot be written.
    bool SaveLists();
    // Exports the lists in memory to a ".dpd" file the user names, and
    // replaces the lists by those of a ".dpd" file the user picks; false when
    // cancelled or failed (after a message; a failed import keeps the file
    // and the lists as they were).
    bool ExportLists();
    bool ImportLists();

    // The main window's command "自定义下拉列表(&U)...": the dialog, and on OK
    // its lists saved. True when saved.
    static bool Execute(QWidget *owner);

    // The index of the current list, -1 when none is chosen.
    int CurrentList() const;

    QPushButton *OKBtn = nullptr;
    QPushButton *Button1 = nullptr;
    QWidget *pnl1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnRemove = nullptr;
    QWidget *pnl2 = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnImport = nullptr;
    QPushButton *btnAddDropDownList = nullptr;
    QPushButton *btnDeleteList = nullptr;
    QListWidget *lstDropListName = nullptr;

    QString listFileName;
    QStringList listNames;
    QList<QStringList> listItems;

public slots:
    void lstDropListNameClick();
    void ListBox1Click();
    void btnAddClick();
    void btnReplaceClick();
    void btnRemoveClick();
    void btnAddDropDownListClick();
    void btnDeleteListClick();
    void btnExportClick();
    void btnImportClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowItems(int list);
    // The system message box with the application title, error icon.
    void SayError(const QString &text);

    int holding_ = 0; // code is changing the list boxes' rows
};
