#pragma once
// "名称定义维护（高级）": adds, renames and deletes the project's variables
// for TformProjectVar. It works on copies of the variables dialog's name
// and value lists: after a result of 1 the caller takes Names() and
// Values(), after "取消(&C)" (2) they are dropped. The entries that held the
// four built-in names when the dialog opened can be neither renamed nor
// deleted; any other entry takes every text typed for it.

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TformAdvancedCommonNames : public QDialog {
    Q_OBJECT
public:
    // Entry i of names belongs to entry i of values.
    TformAdvancedCommonNames(QWidget *owner, const QStringList &values, const QStringList &names);

    const QStringList &Names() const { return names_; }
    const QStringList &Values() const { return values_; }

    static bool IsProtectedName(const QString &name);

    QListWidget *lstNameItems = nullptr;
    QLineEdit *lbledtName = nullptr, *lbledtValue = nullptr;
    QPushButton *btnAdd = nullptr, *btnDelete = nullptr, *btnSave = nullptr, *btnCancel = nullptr;

public slots:
    // Shows the selected entry in the two edits.
    void lstNameItemsClick();
    // Write the typed text into the selected entry (nothing with none).
    void lbledtNameChange();
    void lbledtValueChange();
    // Appends an empty entry and selects it.
    void btnAddClick();
    // Asks, then removes the selected entry (nothing with none selected).
    void btnDeleteClick();
    // Closes with 1 when no name is empty, repeated, or holds "=" or a line
    // break; otherwise says which and stays open.
    void btnSaveClick();
    void reject() override;

private:
    int Selected() const;
    void ShowEntry(int row);

    QStringList values_, names_;
    QList<bool> builtIn_; // per entry: one of the four built-in names
    bool showing_ = false;
};
