#pragma once
// "工程属性": the property page of the new-project wizard. Starts with every
// property defined program-wide and empty values; "确定(&O)" closes with 1,
// "上一步(&P)" with 3 (back to the speciality page), "取消(&C)" and Escape
// with 2. The navigator appends PropertyLines() to the new project's list.

#include <QDialog>
#include <QStringList>

class QPushButton;
class TframeProjProp;

class TformProjectProperty : public QDialog {
    Q_OBJECT
public:
    explicit TformProjectProperty(QWidget *owner = nullptr);

    // One row name= per property definition.
    void LoadPropertyDefinitions();
    // The rows as name=value lines.
    QStringList PropertyLines() const;

    TframeProjProp *frmProjProp = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnPreviewSetup = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    // The page's own export button: the frame's export.
    void frmProjProptoolbtnExportClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
};
