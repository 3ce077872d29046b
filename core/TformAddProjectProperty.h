#pragma once
// "增加属性名称": the name of a new property, whether it takes its values
// from a drop-down list (and which), and whether it is defined for this
// project only. OK refuses an empty name and a name already defined in
// "可用类型"; after a result of 1 the caller reads PropertyName(),
// chkUseDropDown, cbbDropDownList's text and chkApplyOnlyCurrentProject.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TformAddProjectProperty : public QDialog {
    Q_OBJECT
public:
    explicit TformAddProjectProperty(QWidget *owner = nullptr);

    // The name as entered, without surrounding blanks.
    QString PropertyName() const;

    QLabel *lbl1 = nullptr;
    QToolButton *btnNewDropDownList = nullptr;
    QLabel *lbledtPropertyNameLabel = nullptr;
    QLineEdit *lbledtPropertyName = nullptr;
    QComboBox *cbbDropDownList = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QCheckBox *chkApplyOnlyCurrentProject = nullptr;
    QCheckBox *chkUseDropDown = nullptr;

    // Whether text can name a property (stored as a name=value line and as
    // a key of the settings); else false with the reason in *why.
    static bool IsValidPropertyName(const QString &text, QString *why);

public slots:
    void btnNewDropDownListClick();
    void chkUseDropDownClick();
    void btnOKClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
};
