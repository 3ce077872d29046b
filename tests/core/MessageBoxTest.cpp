// The program's message dialog and one-line input dialog: buttons, results,
// layout, the detail text, the information switch and the modal seam.

#include "CoreTestSupport.h"

#include "DialogPlacement.h"
#include "MessageDialogTypes.h"

#include "ProgramGlobals.h"
#include "ScriptedAnswerer.h"
#include "TFormShowMessage.h"
#include "TformInputQuery.h"
#include "Utility.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

using namespace coretest;

namespace {

// Collects the button captions in the order the form lays them out, so a test can compare the
// whole row at once.
QStringList captions(const TFormShowMessage &form) {
    QStringList out;
    for (const QPushButton *b : form.Buttons())
        out.append(b->text());
    return out;
}

// Collects each button's x position in the same order as captions(), so the i-th left belongs to
// the i-th caption.
QList<int> lefts(const TFormShowMessage &form) {
    QList<int> out;
    for (const QPushButton *b : form.Buttons())
        out.append(b->x());
    return out;
}

// Every button is 70 wide at y 97, and the row splits its width into equal gaps before, between
// and after the buttons: two buttons give 53 + 70 + 53 + 70 + 53 = 299, and four give gaps of 4,
// from 4 + 4·70 + 5·4 = 304 down to the last left of 226.
TEST(TFormShowMessage, ButtonsShareTheWidthLeftOfTheDetailButton) {
    const struct {
        quint16 bits;
        QStringList captions;
        QList<int> lefts;
    } cases[] = {
        {mbOK, {"确定(&O)"}, {115}},
        {mbYes | mbNo, {"是(&Y)", "否(&N)"}, {53, 176}},
        {mbYes | mbNo | mbCancel, {"是(&Y)", "否(&N)", "取消(&C)"}, {22, 114, 206}},
        {mbYes | mbNo | mbOK | mbCancel, {"是(&Y)", "否(&N)", "确定(&O)", "取消(&C)"}, {4, 78, 152, 226}},
        {mbNoToAll | mbYesToAll, {"全部都是(&S)", "全部都不(&T)"}, {53, 176}},
        {mbAbort | mbRetry | mbIgnore, {"退出(&B)", "重试(&R)", "忽略(&I)"}, {22, 114, 206}},
        {mbAll | 0x400 | 0x8000, {"全部(&A)"}, {115}},
    };
    for (const auto &c : cases) {
        TFormShowMessage form;
        form.SetButtons(c.bits);
        EXPECT_EQ(captions(form), c.captions) << c.bits;
        EXPECT_EQ(lefts(form), c.lefts) << c.bits;
        for (const QPushButton *b : form.Buttons()) {
            EXPECT_EQ(b->width(), 70);
            EXPECT_EQ(b->y(), 97);
        }
    }
}

// Each kind of button, shown alone, closes the box with its own result code. The codes run from 1
// for OK to 10 for Yes To All.
TEST(TFormShowMessage, EachButtonClosesWithItsResult) {
    const struct {
        quint16 bit;
        int result;
    } cases[] = {{mbYes, 6},   {mbNo, 7},     {mbOK, 1},        {mbCancel, 2},      {mbAbort, 3},
                 {mbRetry, 4}, {mbIgnore, 5}, {mbAll, 8}, {mbNoToAll, 9}, {mbYesToAll, 10}};
    for (const auto &c : cases) {
        TFormShowMessage form;
        form.SetButtons(c.bit);
        form.open();
        // With one bit set there is exactly one button, so first() is the button under test.
        form.Buttons().first()->click();
        EXPECT_EQ(form.result(), c.result) << c.bit;
        EXPECT_FALSE(form.isVisible());
    }
    // Escape does nothing; the close box answers 2.
    TFormShowMessage form;
    form.SetButtons(mbYes | mbNo);
    form.open();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    form.close();
    EXPECT_EQ(form.result(), 2);
}

TEST(TFormShowMessage, CaptionIconAndDetail) {
    TFormShowMessage form;
    // An empty title falls back to the default caption.
    form.SetTitle(QString());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("消息"));
    form.SetTitle(QStringLiteral("错误"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("错误"));

    // For each message kind, at most the one matching icon shows. Kind 7 matches none, so every
    // icon hides.
    const struct {
        int kind;
        QLabel *TFormShowMessage::*icon;
    } kinds[] = {{0, &TFormShowMessage::imgWarning},
                 {1, &TFormShowMessage::imgError},
                 {2, &TFormShowMessage::imgInformation},
                 {3, &TFormShowMessage::imgConfirm},
                 {7, nullptr}};
    QList<QLabel *> icons{form.imgWarning, form.imgError, form.imgInformation, form.imgConfirm};
    for (const auto &k : kinds) {
        form.SetMessageType(k.kind);
        for (QLabel *icon : icons)
            EXPECT_EQ(icon->isVisibleTo(&form), k.icon && icon == form.*(k.icon)) << k.kind;
    }

    form.SetText(QStringLiteral("正文"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("正文"));
    // Without detail text the detail button is disabled. The form then stays folded, 89 below its
    // 224-pixel unfolded height, with the memo hidden.
    form.SetDetail(QString());
    EXPECT_FALSE(form.btnShowDetail->isEnabled());
    EXPECT_EQ(form.height(), 224 - 89);
    EXPECT_FALSE(form.Memo1->isVisibleTo(&form));

    form.SetDetail(QStringLiteral("详细异常信息：x"));
    EXPECT_TRUE(form.btnShowDetail->isEnabled());
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("详细异常信息：x"));
    // The detail button toggles: the first click unfolds to 224 and shows the memo. The second
    // click folds back and restores the button's caption.
    form.btnShowDetail->click();
    EXPECT_EQ(form.height(), 224);
    EXPECT_TRUE(form.Memo1->isVisibleTo(&form));
    form.btnShowDetail->click();
    EXPECT_EQ(form.height(), 224 - 89);
    EXPECT_EQ(form.btnShowDetail->text(), QStringLiteral("详细信息>>(&D)"));
}

// The text area grows with the text, so that every line shows; past the
// screen it scrolls, and the window stays on the screen. Buttons and the
// detail stay below the text.
TEST(TFormShowMessage, TheTextShowsWholeUpToTheScreenThenScrolls) {
    // The screen's available area is the limit the window must stay inside, even for 400 lines.
    const QRect room = QApplication::primaryScreen()->availableGeometry();
    const QString line = QStringLiteral("第%1行：保存工作表“土方开挖”发生错误，磁盘空间不足。");
    // A word with no place to break, wider than the usual text area.
    const QString path = QStringLiteral("文件：") + QStringLiteral("KACECGSE").repeated(9);
    const struct {
        int lines;
        bool withPath, scrolls;
    } cases[] = {{1, false, false}, {8, false, false}, {1, true, false}, {400, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        QStringList lines;
        for (int i = 1; i <= c.lines; ++i)
            lines.append(line.arg(i));
        if (c.withPath)
            lines.append(path);
        TFormShowMessage form;
        form.SetText(lines.join(u'\n'));
        form.SetDetail(QStringLiteral("详细"));
        form.SetButtons(mbYes | mbNo);
        form.show();
        // Label1 sits inside a scrolling viewport, so its parent widget is the part of the text
        // that is actually visible.
        QWidget *area = form.Label1->parentWidget(); // the visible part of the text
        const QRect shown(area->mapTo(&form, QPoint()), area->size());
        // Word-wrapped text measured at the label's width with unlimited height gives the size the
        // whole text needs. The label must be at least that large.
        const QSize needed = form.Label1->fontMetrics()
                                 .boundingRect(QRect(0, 0, form.Label1->width(), INT_MAX),
                                               Qt::TextWordWrap | Qt::AlignLeft, form.Label1->text())
                                 .size();
        EXPECT_LE(needed.width(), form.Label1->width());
        EXPECT_LE(needed.height(), form.Label1->height());
        if (c.scrolls) {
            // When scrolling, the label is taller than the viewport. Otherwise the two are the
            // same size, with no hidden part.
            EXPECT_GT(form.Label1->height(), area->height());
        } else {
            EXPECT_EQ(form.Label1->size(), area->size());
        }
        for (const QPushButton *b : form.Buttons())
            EXPECT_GT(b->y(), shown.bottom());
        EXPECT_GT(form.btnShowDetail->y(), shown.bottom());
        // The detail button and the unfolded memo must fit inside the window, and the window
        // inside the screen.
        EXPECT_LE(form.btnShowDetail->geometry().right(), form.width());
        form.btnShowDetail->click();
        EXPECT_GT(form.Memo1->y(), form.btnShowDetail->geometry().bottom());
        EXPECT_LE(form.Memo1->geometry().bottom(), form.height());
        EXPECT_LE(form.height(), room.height());
        EXPECT_LE(form.width(), room.width());
    }
}

// Once the details are open, Enter answers the box (with its first button)
// instead of folding the details away.
TEST(TFormShowMessage, EnterAnswersOnceTheDetailsAreOpen) {
    TFormShowMessage form;
    form.SetButtons(mbYes | mbNo);
    form.SetDetail(QStringLiteral("当前选中的工程包括：甲"));
    form.show();
    // Key events go to the focus widget, which exists only once the form is the active window.
    QApplication::setActiveWindow(&form);
    // Space presses the detail button through the keyboard, leaving focus where a user's would be.
    QTest::keyClick(form.btnShowDetail, Qt::Key_Space);
    ASSERT_TRUE(form.Memo1->isVisibleTo(&form));
    QWidget *focus = QApplication::focusWidget();
    // Return after unfolding must answer with the first button, Yes, and leave the details open
    // rather than fold them.
    QTest::keyClick(focus ? focus : &form, Qt::Key_Return);
    EXPECT_TRUE(form.Memo1->isVisibleTo(&form));
    EXPECT_EQ(form.result(), mrYes);
    EXPECT_FALSE(form.isVisible());
}

// A box with details ("工程已经打开", the recycle bin's question ...) opens
// on an answer: Enter answers it at once, with the box's default answer or
// its first one, and never unfolds the details.
TEST(TFormShowMessage, EnterAnswersAtOnceWithTheDefaultAnswer) {
    // A detail text alone must not take Enter: Return answers with the default button when one is
    // set and with the first button otherwise, and the memo stays folded.
    const struct {
        quint16 buttons, defaultButton;
        QString detail;
        int result;
    } cases[] = {
        {mbOK, 0, QStringLiteral("/工程/甲.kpj"), mrOk},
        {mbYes | mbNo, 0, QStringLiteral("工作表：一层"), mrYes},
        {mbYes | mbNo, mbNo, QStringLiteral("工作表：一层"), mrNo},
        {mbYes | mbNo | mbCancel, mbCancel, QString(), mrCancel},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result);
        TFormShowMessage form;
        form.SetDetail(c.detail);
        form.SetButtons(c.buttons);
        form.SetDefaultButton(c.defaultButton);
        form.show();
        QApplication::setActiveWindow(&form);
        QWidget *focus = QApplication::focusWidget();
        // Without a focus widget the key press would go nowhere, so the case stops here.
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_FALSE(form.Memo1->isVisibleTo(&form));
        EXPECT_EQ(form.result(), c.result);
        EXPECT_FALSE(form.isVisible());
    }
}

// A question belongs to the window that asks it and never opens beneath
// it: over a window that stays on top it stays on top as well.
TEST(ShowMessageBox, QuestionsBelongToTheAskingWindow) {
    QDialog asking;
    asking.setWindowFlag(Qt::WindowStaysOnTopHint);
    asking.show();
    QApplication::setActiveWindow(&asking);
    // Some platforms cannot make a window active from a test. AskingWindow() then cannot be
    // checked.
    if (QApplication::activeWindow() != &asking)
        GTEST_SKIP() << "no active window on this platform";
    ASSERT_EQ(AskingWindow(), &asking);
    TFormShowMessage question(AskingWindow());
    // The question becomes a child of the asking window. KeepAboveOwner gives it the stay-on-top
    // flag only when the owner has that flag, as the plain dialog below shows.
    KeepAboveOwner(&question);
    EXPECT_EQ(question.parentWidget(), &asking);
    EXPECT_TRUE(question.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    QDialog plain;
    plain.show();
    QApplication::setActiveWindow(&plain);
    TFormShowMessage other(AskingWindow());
    KeepAboveOwner(&other);
    EXPECT_EQ(other.parentWidget(), &plain);
    EXPECT_FALSE(other.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// With the main window's information switch off, plain information boxes and
// Yes/No questions are answered without being shown.
TEST(ShowMessageBox, InformationSwitch) {
    // ScriptedAnswerer stands in for the modal dialogs. It answers each expected box and records
    // every box shown, so an empty record means nothing was asked.
    ScriptedAnswerer answers;
    FakeMainWindow main;
    ProgramGlobals::setFormMain(&main);
    // With the switch off, an information box with OK answers 1. A question answers Yes (6) even
    // when Cancel is offered, or No (7) when No is its default button.
    main.informationShown = false;
    EXPECT_EQ(ShowMessageBox(QString(), QStringLiteral("已完成"), mkInformation, mbOK), 1);
    EXPECT_EQ(ShowMessageBox(QString(), QStringLiteral("问"), mkQuestion, mbYes | mbNo | mbCancel), 6);
    // A question that starts on 否 is answered 否.
    EXPECT_EQ(ShowMessageBox(QString(), QStringLiteral("问"), mkQuestion, mbYes | mbNo, QString(), mbNo), 7);
    EXPECT_TRUE(answers.questions().isEmpty());

    // The switch covers only those two shapes. An information box with Yes/No, a question with
    // Yes/Cancel, and any warning are still shown.
    answers.expectMessageDialog(QStringLiteral("信息问")).icon(mkInformation).buttons(mbYes | mbNo).reply(7);
    EXPECT_EQ(ShowMessageBox(QString(), QStringLiteral("信息问"), mkInformation, mbYes | mbNo), 7);
    answers.expectMessageDialog(QStringLiteral("是或取消")).buttons(mbYes | mbCancel).reply(2);
    EXPECT_EQ(ShowMessageBox(QString(), QStringLiteral("是或取消"), mkQuestion, mbYes | mbCancel), 2);
    answers.expectMessageDialog(QStringLiteral("警告")).icon(mkWarning).reply(1);
    EXPECT_EQ(ShowMessageBox(QString(), QStringLiteral("警告"), mkWarning, mbOK), 1);

    main.informationShown = true;
    answers.expectMessageDialog(QStringLiteral("已完成")).caption(QStringLiteral("标题")).reply(1);
    EXPECT_EQ(ShowMessageBox(QStringLiteral("标题"), QStringLiteral("已完成"), mkInformation, mbOK), 1);
    // With no main window registered, the switch cannot be read, so the next question is shown.
    ProgramGlobals::setFormMain(nullptr);

    // Before the main window exists every box is shown.
    answers.expectMessageDialog(QStringLiteral("早")).reply(6);
    EXPECT_EQ(ShowMessageBox(QString(), QStringLiteral("早"), mkQuestion, mbYes | mbNo), 6);
}

TEST(InputQueryDlg, ConfirmedOrCancelled) {
    ScriptedAnswerer answers;
    QString value = QStringLiteral("旧值");
    // Cancelling must leave the caller's value untouched.
    answers.expectInputQuery(QStringLiteral("工作表名称")).text(QStringLiteral("请输入名称")).cancel();
    EXPECT_FALSE(InputQueryDlg(QStringLiteral("工作表名称"), QStringLiteral("请输入名称"), value));
    EXPECT_EQ(value, QStringLiteral("旧值"));
    // Confirming an empty text is a valid answer, and it clears the value.
    answers.expectInputQuery(QStringLiteral("工作表名称")).replyText(QString());
    EXPECT_TRUE(InputQueryDlg(QStringLiteral("工作表名称"), QStringLiteral("请输入名称"), value));
    EXPECT_TRUE(value.isEmpty());
    // The dialog is offered the caller's current value as its starting text.
    EXPECT_EQ(answers.questions().first().value, QStringLiteral("旧值"));
}

TEST(TformInputQuery, OkReturnsOneAndCancelTwo) {
    TformInputQuery form;
    form.edtInputString->setText(QStringLiteral(" 带空格 "));
    form.open();
    // Opening selects the whole text, so typing replaces it. OK then keeps the text as entered,
    // spaces included.
    EXPECT_EQ(form.edtInputString->selectedText(), QStringLiteral(" 带空格 "));
    form.OKBtn->click();
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(form.edtInputString->text(), QStringLiteral(" 带空格 "));
    form.open();
    // Unlike the message box, this dialog treats Escape as Cancel and returns 2.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.result(), 2);
    form.open();
    form.CancelBtn->click();
    EXPECT_EQ(form.result(), 2);
}

} // namespace
