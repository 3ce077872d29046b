/*
 * A dialog that lists the saved phrases from the settings and returns the one picked. OK or a
 * double click closes it with 1 only when a row is current. Cancel and Escape close it with 2.
 */
#include "TformFrequentWords.h"

#include "AppFolder.h"
#include "DialogButtons.h"
#include "MessageDialogTypes.h"
#include "TIniFile.h"
#include "Utility.h"

#include <QListWidget>
#include <QPushButton>

TformFrequentWords::TformFrequentWords(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formFrequentWords"));
    setWindowTitle(QStringLiteral("常用词语"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(256, 255);

    lstWords = new QListWidget(this);
    lstWords->setObjectName(QStringLiteral("lstWords"));
    lstWords->setGeometry(8, 8, 240, 204);
    QStringList words;
    // The list is read once, when the dialog is built, so phrases saved while it is open do not
    // show.
    TIniFile(AppFolder::settingsFile()).ReadSection(QStringLiteral("常用短语"), words);
    lstWords->addItems(words);

    btnOK = DialogButton(this, "btnOK", OkCaption, &TformFrequentWords::btnOKClick, EnterKey::Default);
    btnOK->setGeometry(92, 222, 75, 25);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformFrequentWords::reject, EnterKey::Never);
    btnCancel->setGeometry(173, 222, 75, 25);
    connect(lstWords, &QListWidget::itemDoubleClicked, this, &TformFrequentWords::lstWordsDblClick);
}

QString TformFrequentWords::Word() const {
    // Without a current row the phrase is empty, even if the list has items.
    const QListWidgetItem *item = lstWords->currentRow() >= 0 ? lstWords->currentItem() : nullptr;
    return item ? item->text() : QString();
}

void TformFrequentWords::btnOKClick() {
    if (lstWords->currentRow() < 0) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("请选择一条常用短语"), mkError, mbOK);
        return;
    }
    done(1);
}

void TformFrequentWords::lstWordsDblClick() { btnOKClick(); }

// Overriding reject makes Escape and the window's close button end with 2, the same as Cancel.
void TformFrequentWords::reject() { done(2); }
