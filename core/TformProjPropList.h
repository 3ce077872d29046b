#pragma once
// "工程属性列表": the worksheet window's choice of the project property a
// cell is bound to. The caller fills cbbProjPropList (LoadPropertyDefinitions
// gives it the names of "可用类型"), shows the dialog and after a result of 1
// reads cbbProjPropList's text. OK with no property chosen is refused;
// "增加(&A)..." defines a new property on the spot.

#include <QDialog>

class QComboBox;
class QPushButton;

class TformProjPropList : public QDialog {
    Q_OBJECT
public:
    explicit TformProjPropList(QWidget *owner = nullptr);

    // Fills cbbProjPropList with the names of the property definitions.
    void LoadPropertyDefinitions();

    QComboBox *cbbProjPropList = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnAddNew = nullptr;

public slots:
    void btnOKClick();
    // Asks for a name N; N is chosen in the list, defined in "可用类型"
    // without a list, gets an empty drop-down list of its own name when
    // there is none, and N= is appended to the property list of the project
    // on the navigator's active page (not marked modified, not written).
    void btnAddNewClick();
    void reject() override;
};
