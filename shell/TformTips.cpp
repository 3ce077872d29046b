/*
 * Builds the tips window: a framed panel with a bulb image, the tip's title, arrow buttons and a
 * read-only text box, then a row with OK and the two tip switches. The constructor reads both
 * switches from section View of the settings file, refreshes the given tips table and shows its
 * current record. The arrows move the table's cursor through TipsCursor, which wraps at either
 * end, and then redraw. OK writes both switches back and ends the window; how it ends depends on
 * whether this is the startup instance.
 */
#include "TformTips.h"

#include "AppFolder.h"
#include "DialogButtons.h"
#include "MainSettings.h"
#include "ShellIcons.h"
#include "TIniFile.h"
#include "TTable.h"
#include "TipsCursor.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using MainSettings::View;
}

TformTips::TformTips(QWidget *owner, TTable *tips, bool startupInstance)
    : QDialog(owner), tips_(tips), startup_(startupInstance) {
    setObjectName(QStringLiteral("formTips"));
    setWindowTitle(QStringLiteral("每日提示"));
    bvl1 = new QFrame(this);
    bvl1->setObjectName(QStringLiteral("bvl1"));
    bvl1->setFrameShape(QFrame::StyledPanel);
    img1 = new QLabel(bvl1);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setPixmap(ShellIcons::Get(QStringLiteral("tipbulb")).pixmap(32, 32));
    txtTipTitle = new QLabel(bvl1);
    txtTipTitle->setObjectName(QStringLiteral("txtTipTitle"));
    QFont bold = txtTipTitle->font();
    bold.setBold(true);
    txtTipTitle->setFont(bold);
    mmo1 = new QPlainTextEdit(bvl1);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    mmo1->setReadOnly(true);
    mmo1->setMinimumSize(360, 140);
    btnPrevious = new QToolButton(bvl1);
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnPrevious->setToolTip(QStringLiteral("前一条提示"));
    btnPrevious->setIcon(ShellIcons::Get(QStringLiteral("tipprev")));
    btnNext = new QToolButton(bvl1);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setToolTip(QStringLiteral("后一条提示"));
    btnNext->setIcon(ShellIcons::Get(QStringLiteral("tipnext")));
    auto *inner = new QGridLayout(bvl1);
    // The image spans both grid rows; the text box below takes columns 1 to 3, under the title and
    // both arrows.
    inner->addWidget(img1, 0, 0, 2, 1, Qt::AlignTop);
    inner->addWidget(txtTipTitle, 0, 1);
    inner->addWidget(btnPrevious, 0, 2);
    inner->addWidget(btnNext, 0, 3);
    inner->addWidget(mmo1, 1, 1, 1, 3);

    chkStartShow = new QCheckBox(QStringLiteral("启动时显示提示信息"), this);
    chkStartShow->setObjectName(QStringLiteral("chkStartShow"));
    chkAutoTipGoes = new QCheckBox(QStringLiteral("状态栏滚动显示提示"), this);
    chkAutoTipGoes->setObjectName(QStringLiteral("chkAutoTipGoes"));
    btnOK = DialogButton(this, "btnOK", OkCaption, &TformTips::btnOKClick, EnterKey::Default);
    auto *layout = new QVBoxLayout(this);
    // The size of what it shows: a window a person cannot resize gets no
    // resize handle from the window manager under its bottom edge.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(bvl1);
    layout->addLayout(ButtonRow({btnOK}, {chkStartShow, chkAutoTipGoes}));

    connect(btnNext, &QToolButton::clicked, this, &TformTips::btnNextClick);
    connect(btnPrevious, &QToolButton::clicked, this, &TformTips::btnPreviousClick);

    // A setting missing from the file reads as true, so a fresh install shows tips at start and
    // scrolls them in the status bar.
    const TIniFile ini(AppFolder::settingsFile());
    chkStartShow->setChecked(ini.ReadBool(View, QStringLiteral("启动时显示提示"), true));
    chkAutoTipGoes->setChecked(ini.ReadBool(View, QStringLiteral("状态栏滚动显示提示"), true));
    // Only an open table is refreshed. A closed one stays closed, and ShowCurrentTip then clears
    // both texts.
    if (tips_ && tips_->Active())
        tips_->Refresh();
    ShowCurrentTip();
}

void TformTips::ShowCurrentTip() {
    // Both texts are cleared so no tip from an earlier record stays on screen.
    if (!tips_ || !tips_->Active() || tips_->IsEmpty()) {
        txtTipTitle->clear();
        mmo1->clear();
        return;
    }
    // A table without one of these fields shows an empty text for it instead of failing.
    TField *title = tips_->FindField(QStringLiteral("Title"));
    TField *content = tips_->FindField(QStringLiteral("Content"));
    txtTipTitle->setText(title ? title->AsString() : QString());
    mmo1->setPlainText(content ? content->AsString() : QString());
}

void TformTips::btnNextClick() {
    // The cursor wraps, so on a table of three records Next from the third shows the first.
    TipsCursor::GotoNextTip(tips_);
    ShowCurrentTip();
}

void TformTips::btnPreviousClick() {
    TipsCursor::GotoPriorTip(tips_);
    ShowCurrentTip();
}

void TformTips::btnOKClick() {
    try {
        TIniFile ini(AppFolder::settingsFile());
        ini.WriteBool(View, QStringLiteral("启动时显示提示"), chkStartShow->isChecked());
        ini.WriteBool(View, QStringLiteral("状态栏滚动显示提示"), chkAutoTipGoes->isChecked());
    } catch (const EIniFileException &) {
        // the switches keep their old values in the settings file
    }
    // The startup instance is closed rather than accepted. Any other instance is accepted, which
    // ends the modal run with the Accepted result.
    if (startup_)
        close();
    else
        accept();
}
