/*
 * Loads, checks and saves the binding margin. The constructor reads the flag and the width from
 * the settings file, and shows the width, stored in tenths, in whole millimetres. OK checks the
 * typed width with Width. SaveGlobalPrintSetup, which the caller runs afterwards, writes both keys
 * in one batch. Width is the one parse shared by OK and saving, so a width OK refuses is never
 * written.
 */
#include "TformGlobalPrintSetup.h"

#include "AppFolder.h"
#include "DialogButtons.h"
#include "IniFileBatch.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "TIniFile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("GlobalPrintSetup");
const QString BindingKey = QStringLiteral("留装订线");
const QString WidthKey = QStringLiteral("装订宽度");

} // namespace

TformGlobalPrintSetup::TformGlobalPrintSetup(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TformGlobalPrintSetup"));
    setWindowTitle(QStringLiteral("全局打印设置"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    chk1 = new QCheckBox(QStringLiteral("在左边留"), this);
    chk1->setObjectName(QStringLiteral("chk1"));
    edtWidth = new QLineEdit(this);
    edtWidth->setObjectName(QStringLiteral("edtWidth"));
    edtWidth->setFixedWidth(60);
    lbl1 = new QLabel(QStringLiteral("毫米装订。"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    row->addWidget(chk1);
    row->addWidget(edtWidth);
    row->addWidget(lbl1);
    row->addStretch(1);
    layout->addLayout(row);
    OKBtn = DialogButton(this, "OKBtn", OkCaption, &TformGlobalPrintSetup::OKBtnClick, EnterKey::Default);
    // Cancel ends with 2, not QDialog's Rejected (0); callers act only on 1.
    CancelBtn = DialogButton(this, "CancelBtn", CancelCaption, [this] { done(2); });
    layout->addLayout(ButtonRow({OKBtn, CancelBtn}));

    const TIniFile ini(AppFolder::settingsFile());
    chk1->setChecked(ini.ReadBool(Section, BindingKey, true));
    // Integer division turns tenths into millimetres: the default 150 shows 15, and a stored 155
    // also shows 15.
    edtWidth->setText(QString::number(ini.ReadInteger(Section, WidthKey, 150) / 10));
}

bool TformGlobalPrintSetup::Width(int &millimetres) const {
    bool ok = false;
    // Surrounding spaces are dropped; a leading sign parses, so "-5" gives ok but then fails the
    // range check.
    millimetres = edtWidth->text().trimmed().toInt(&ok);
    // Tenths above 10000 are refused by the printer settings, and would
    // leave the old margin in place.
    return ok && millimetres >= 0 && millimetres <= MaxWidth;
}

void TformGlobalPrintSetup::OKBtnClick() {
    int millimetres = 0;
    if (!Width(millimetres)) {
        Modal::messageBox(this, QStringLiteral("宽度应该是一个大于或者等于0的整数，请重新填写。"), QString(),
                          MB_OK | MB_ICONERROR);
        edtWidth->setFocus();
        return;
    }
    done(1);
}

void TformGlobalPrintSetup::SaveGlobalPrintSetup() {
    // Nothing reaches the file until Commit.
    IniFileBatch batch(AppFolder::settingsFile());
    // The flag is written even when the width is not valid; the width already stored then stays as
    // it was.
    batch.Ini().WriteBool(Section, BindingKey, chk1->isChecked());
    int millimetres = 0;
    if (Width(millimetres))
        batch.Ini().WriteInteger(Section, WidthKey, millimetres * 10);
    batch.Commit();
}
