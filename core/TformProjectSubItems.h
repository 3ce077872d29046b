#pragma once
// "选择专业": the first page of the new-project wizard. Offers the 18
// speciality boxes, preset from the last choice ("LastCheckStatus"), and
// refuses to go on with none ticked. "下一步(&N)" closes with 1, "取消(&C)"
// and Escape with 2. The navigator shows it through Modal::exec, reads the
// boxes (CheckStatus) after a result of 1 and stores the mask with
// StoreCheckStatus once the project exists.

#include <QDialog>
#include <QList>

class ProjectFile;
class QCheckBox;
class QGroupBox;
class QPushButton;

class TformProjectSubItems : public QDialog {
    Q_OBJECT
public:
    explicit TformProjectSubItems(QWidget *owner = nullptr);

    // The mask of the ticked boxes.
    unsigned CheckStatus() const;
    // Ticks exactly the boxes whose bit is set.
    void SetCheckStatus(unsigned mask);

    // Sets the project's system property "CheckStatus" to the mask (decimal)
    // and writes it to the settings as "LastCheckStatus". False, after an
    // error message, when the settings cannot be written (the project still
    // gets its mask).
    bool StoreCheckStatus(ProjectFile *project) const;

    QGroupBox *grpChkList = nullptr;
    QCheckBox *chkTj = nullptr, *chkDq = nullptr, *chkKt = nullptr, *chkDt = nullptr, *chkJps = nullptr,
              *chkGjg = nullptr, *chkMq = nullptr, *chkZj = nullptr, *chkJl = nullptr, *chkSz = nullptr,
              *chkXf = nullptr, *chkYzgc = nullptr, *chkAq = nullptr, *chkZn = nullptr, *chkZljd = nullptr,
              *chkSyld = nullptr, *chkTb = nullptr, *chkZb = nullptr;
    QPushButton *btnNextStep = nullptr;
    QPushButton *btnCancel = nullptr;

    // The 18 boxes in tab order.
    const QList<QCheckBox *> &Boxes() const { return boxes_; }

public slots:
    // Closes with 1 when a box is ticked; otherwise says so and stays.
    void btnNextStepClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<QCheckBox *> boxes_;
};
