#include "DialogButtons.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A dialog with an edit and the usual row: OK (the default) and Cancel, whose
// Enter is the case's; a click ends the dialog with 1 or 2.
class ButtonsDialog : public QDialog {
public:
    explicit ButtonsDialog(EnterKey cancelEnter) {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        check = new QCheckBox(QStringLiteral("选项"), this);
        ok = DialogButton(this, "btnOK", OkCaption, [this] { done(1); }, EnterKey::Default);
        cancel = DialogButton(this, "btnCancel", CancelCaption, &ButtonsDialog::cancelClick, cancelEnter);
        layout->addLayout(ButtonRow({ok, cancel}, {check}));
        resize(400, 120);
        show();
    }
    void cancelClick() { done(2); }

    QLineEdit *edit;
    QCheckBox *check;
    QPushButton *ok;
    QPushButton *cancel;
};

// Enter where the user presses it: in the edit it is the default button's;
// on Cancel it is Cancel's unless Cancel never takes Enter.
TEST(DialogButtonsTest, EnterPressesTheDefaultButtonOrTheFocusedOne) {
    struct Case {
        EnterKey cancelEnter;
        bool onCancel;
        int result;
    };
    const Case cases[] = {
        {EnterKey::WhenFocused, false, 1},
        {EnterKey::WhenFocused, true, 2},
        {EnterKey::Never, false, 1},
        {EnterKey::Never, true, 1},
    };
    for (const Case &c : cases) {
        ButtonsDialog dialog(c.cancelEnter);
        QTest::keyClick(c.onCancel ? static_cast<QWidget *>(dialog.cancel) : dialog.edit, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), c.result) << "cancel enter " << int(c.cancelEnter) << ", on cancel " << c.onCancel;
    }
}

TEST(DialogButtonsTest, TheRowPutsTheButtonsAtTheRightAfterTheLeadingWidgets) {
    ButtonsDialog dialog(EnterKey::Never);
    dialog.layout()->activate();
    const QRect check = dialog.check->geometry();
    const QRect ok = dialog.ok->geometry();
    const QRect cancel = dialog.cancel->geometry();
    EXPECT_EQ(check.left(), dialog.edit->geometry().left());
    EXPECT_LT(check.right(), ok.left());
    EXPECT_LT(ok.right(), cancel.left());
    EXPECT_EQ(cancel.right(), dialog.edit->geometry().right());
    // The gap between the leading widgets and the buttons takes the width.
    EXPECT_GT(ok.left() - check.right(), ok.width());
}

} // namespace
