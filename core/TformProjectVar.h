#pragma once
// "工程变量": the values of the active project's variables (its
// "properties" lines), one at a time. OK writes the list into the project
// and its archive and refreshes the bound cells of every open worksheet
// window; "高级(&A)..." opens TformAdvancedCommonNames on the names. The
// main window shows it through Modal::exec; the dialog does its own work.

#include <QDialog>
#include <QStringList>

class ProjectFile;
class QComboBox;
class QLineEdit;
class QPushButton;

class TformProjectVar : public QDialog {
    Q_OBJECT
public:
    explicit TformProjectVar(QWidget *owner = nullptr);

    // Fills the lists and the name box from the active project; the first
    // name is chosen (index -1 when there is none).
    void LoadVariables();

    const QStringList &Names() const { return names_; }
    const QStringList &Values() const { return values_; }
    int CurrentIndex() const { return current_; }

    QComboBox *cbbName = nullptr;
    QLineEdit *edtName = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnAdvanced = nullptr;

public slots:
    // Keeps the shown value, then shows the chosen name's value.
    void cbbNameChange();
    // Stores the variables, writes them to the archive, refreshes the
    // worksheets with progress in the status bar, and closes with 1.
    void btnOKClick();
    // The advanced dialog; its changes are taken over on its OK.
    void btnAdvancedClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void StoreCurrent();
    void ShowNames();

    QStringList values_, names_;
    int current_ = -1;
    ProjectFile *project_ = nullptr;
};
