#pragma once
// "选择下拉列表类型": picks one of the custom drop-down lists, and can make
// a new empty list on the spot. After a result of 1 the caller reads
// cbbDropDownList's text. OK with no list chosen (no list exists) is refused.
//
// The list filling and the new-list command are shared with
// TformAddProjectProperty.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

class TformSelectDropDownList : public QDialog {
    Q_OBJECT
public:
    explicit TformSelectDropDownList(QWidget *owner = nullptr);

    // Fills box with the list names of "CustomDropDownList.ini" in file
    // order and selects the first.
    static void FillListNames(QComboBox *box);
    // Asks for a new list name; a name not yet in the file becomes an empty
    // list there at once and is added to box and selected. An existing name
    // (or one a list cannot have) is refused with a message. True when a
    // list was made.
    static bool NewDropDownList(QComboBox *box);

    QLabel *lbl1 = nullptr;
    QToolButton *btnNewDropDownList = nullptr;
    QComboBox *cbbDropDownList = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    void btnNewDropDownListClick();
    void btnOKClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
};
