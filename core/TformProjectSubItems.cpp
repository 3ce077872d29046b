/*
 * Builds one check box per entry of SpecialityBoxes::Boxes, placed by its column and row and
 * preset from the last stored mask. The boxes are kept in boxes_ in that order. Box i stands for
 * the bit of entry i, so CheckStatus and SetCheckStatus convert between boxes and mask by index.
 */
#include "TformProjectSubItems.h"

#include "DialogButtons.h"
#include "DialogPlacement.h"
#include "EIniFileException.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "SpecialityBoxes.h"
#include "Utility.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

TformProjectSubItems::TformProjectSubItems(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formProjectSubItems"));
    setWindowTitle(QStringLiteral("选择专业"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(345, 191);

    grpChkList = new QGroupBox(QStringLiteral("专业"), this);
    grpChkList->setObjectName(QStringLiteral("grpChkList"));
    grpChkList->setGeometry(8, 4, 329, 146);

    // Members are filled in the order of Boxes(), so entry i of Boxes() must match slot i here,
    // and Boxes() may list at most these 18 entries.
    QCheckBox **members[] = {&chkTj, &chkDq, &chkKt, &chkDt,   &chkJps, &chkGjg, &chkMq,   &chkZj, &chkJl,
                             &chkSz, &chkXf, &chkYzgc, &chkAq, &chkZn,  &chkZljd, &chkSyld, &chkTb, &chkZb};
    const unsigned last = SpecialityBoxes::ReadLastCheckStatus();
    int i = 0;
    for (const SpecialityBoxes::Box &spec : SpecialityBoxes::Boxes()) {
        auto *box = new QCheckBox(QString::fromUtf8(spec.caption), grpChkList);
        box->setObjectName(QString::fromUtf8(spec.name));
        // Columns are 104 pixels apart and rows 20, starting at (16, 20): column 2, row 3 sits at
        // (120, 60).
        box->setGeometry(16 + (spec.column - 1) * 104, 20 + (spec.row - 1) * 20, 100, 17);
        const QString hint = QString::fromUtf8(spec.hint);
        if (!hint.isEmpty()) {
            // A hint "a|b" splits at the first bar, giving tooltip a and status tip b; with no bar
            // the status tip is empty.
            box->setToolTip(hint.section(u'|', 0, 0));
            box->setStatusTip(hint.section(u'|', 1));
        }
        box->setChecked(last & spec.bit);
        *members[i++] = box;
        if (!boxes_.isEmpty())
            setTabOrder(boxes_.last(), box);
        boxes_.append(box);
    }

    btnNextStep = DialogButton(this, "btnNextStep", QStringLiteral("下一步(&N)"), &TformProjectSubItems::btnNextStepClick,
                               EnterKey::Default);
    btnNextStep->setGeometry(174, 158, 75, 25);

    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformProjectSubItems::reject, EnterKey::Never);
    btnCancel->setGeometry(262, 158, 75, 25);

    // Needs at least one box, since last() requires a non-empty list.
    setTabOrder(boxes_.last(), btnNextStep);
    setTabOrder(btnNextStep, btnCancel);
}

unsigned TformProjectSubItems::CheckStatus() const {
    unsigned mask = 0;
    for (qsizetype i = 0; i < boxes_.size(); ++i)
        if (boxes_.at(i)->isChecked())
            mask |= SpecialityBoxes::Boxes().at(size_t(i)).bit;
    return mask;
}

void TformProjectSubItems::SetCheckStatus(unsigned mask) {
    for (qsizetype i = 0; i < boxes_.size(); ++i)
        boxes_.at(i)->setChecked(mask & SpecialityBoxes::Boxes().at(size_t(i)).bit);
}

bool TformProjectSubItems::StoreCheckStatus(ProjectFile *project) const {
    const unsigned mask = CheckStatus();
    // With a null project only the setting is written.
    if (project)
        project->SetSysProperty(QStringLiteral("CheckStatus"), QString::number(mask));
    try {
        // The project already holds the mask at this point, so a failed write leaves the project
        // and the setting differing.
        SpecialityBoxes::WriteLastCheckStatus(mask);
    } catch (const EIniFileException &e) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能保存专业选择：") + e.message(), mkError, mbOK);
        return false;
    }
    return true;
}

void TformProjectSubItems::btnNextStepClick() {
    if (CheckStatus() != 0) {
        done(1);
        return;
    }
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("请至少选择一个专业。"), mkError, mbOK);
}

void TformProjectSubItems::reject() { done(2); }

void TformProjectSubItems::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!parentWidget())
        CenterOnMainWindow(this);
}
