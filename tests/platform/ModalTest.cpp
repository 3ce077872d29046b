/*
 * Tests for the Modal seam, which every question the program asks goes through. While a
 * ScriptedAnswerer is alive, each question is checked against its script lines in order, answered
 * without any window coming up, and recorded in questions(). A standing rule from always() answers
 * repeats without using up a script line. An unexpected question, or a line that is never reached,
 * becomes a nonfatal test failure. With no answerer, each question gets its cancel answer and is
 * never shown; further tests cover how pipe filters are converted and that the focus is given back
 * after every question.
 */
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "ScriptedAnswerer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A small form as the program's forms are made: its OK button validates and
// asks through the seam when the name is empty.
class TformName : public QDialog {
    Q_OBJECT
public:
    // Forms are matched by either the class name "TformName" or the object name "formName", so
    // both names are set here and both are used by the tests below.
    TformName() {
        setObjectName("formName");
        setWindowTitle(QStringLiteral("工作表名称"));
        auto *layout = new QVBoxLayout(this);
        edtName = new QLineEdit(this);
        edtName->setObjectName("edtName");
        // The button's text carries a '&' mnemonic; the forms test clicks it by that text with the
        // '&' left out.
        btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
        btnOK->setObjectName("btnOK");
        layout->addWidget(edtName);
        layout->addWidget(btnOK);
        // An empty name does not accept the form; it asks through Modal::messageBox instead. Under
        // a script that box is a nested question, matched while the form's own script line is
        // still running, and the form stays open.
        connect(btnOK, &QPushButton::clicked, this, [this] {
            if (edtName->text().isEmpty())
                Modal::messageBox(this, QStringLiteral("名称不能为空。"), QStringLiteral("错误"), MB_OK | MB_ICONERROR);
            else
                accept();
        });
    }
    // Public so that script callbacks can fill the edit and check the flag directly.
    QLineEdit *edtName;
    QPushButton *btnOK;
    bool shown = false;

protected:
    // Setting shown here lets a script callback prove the form really went through its show event
    // before the script took it over.
    void showEvent(QShowEvent *e) override {
        shown = true;
        QDialog::showEvent(e);
    }
};

} // namespace

// Each call below uses up the next script line in order, so the order of the calls must match the
// order of the expectations.
TEST(ModalScripted, AnswersEveryKindOfQuestionAndRecordsIt) {
    ScriptedAnswerer answers;
    answers.expectMessageBox(QStringLiteral("工程文件格式需要进行转换后才能使用，现在进行格式转换吗？")).reply(IDYES);
    // buttons() and icon() narrow the match to a question that carries exactly these values.
    answers.expectMessageDialog(QStringLiteral("文件还没有保存,是否保存?")).buttons(0xB).icon(0).reply(7);
    answers.expectInputQuery(QStringLiteral("工作表名称")).replyText(QStringLiteral("地基"));
    answers.expectInputQuery(QStringLiteral("输入标题")).cancel();
    answers.expectOpenFile().replyFile("/data/a.dpd");
    answers.expect(Modal::Kind::OpenFiles).replyFiles({"/a.doc", "/b.xls"});
    // The reply has no extension, so getSaveFileName adds the default suffix "kpj" and returns
    // "/data/new.kpj".
    answers.expectSaveFile().replyFile("/data/new"); // typed without extension
    // This reply already ends in ".KPJ", so it comes back unchanged; the suffix check is not
    // case-sensitive.
    answers.expectSaveFile().replyFile("/data/keep.KPJ");
    answers.expectFolder().replyFile("/data/projects");
    answers.expect(Modal::Kind::Color).replyColor(Qt::red);
    answers.expect(Modal::Kind::Font).replyFont(QFont("WenQuanYi Micro Hei", 14));
    answers.expect(Modal::Kind::Custom).named("printer").reply(3);

    EXPECT_EQ(Modal::messageBox(nullptr, QStringLiteral("工程文件格式需要进行转换后才能使用，现在进行格式转换吗？"),
                                QStringLiteral("岚衡施工资料管理系统"), MB_YESNO | MB_ICONQUESTION),
              IDYES);
    // The lambda is what would show the real dialog; a scripted answer must never call it, so
    // shown has to stay 0.
    int shown = 0;
    EXPECT_EQ(Modal::messageDialog(QString(), QStringLiteral("文件还没有保存,是否保存?"), 0, 0xB, QString(),
                                   [&] { return ++shown; }),
              7);
    EXPECT_EQ(shown, 0); // the real dialog never came up

    // The starting value is recorded as the question's value (q[2].value) and is then replaced by
    // the scripted text.
    QString name = QStringLiteral("默认");
    EXPECT_TRUE(Modal::inputQuery(QStringLiteral("工作表名称"), QStringLiteral("请输入工作表的名称"), name));
    EXPECT_EQ(name, QStringLiteral("地基"));
    // A cancelled query returns false and leaves the caller's string unchanged.
    QString title = QStringLiteral("旧标题");
    EXPECT_FALSE(Modal::inputQuery(QStringLiteral("输入标题"), QStringLiteral("请输入新的工作表的标题："), title));
    EXPECT_EQ(title, QStringLiteral("旧标题"));

    // The pipe filter is recorded in Qt form (q[4].filter), and the start folder is recorded as
    // the question's value.
    EXPECT_EQ(Modal::getOpenFileName(nullptr, QStringLiteral("请指定文件名"), "/data",
                                     QStringLiteral("岚衡列表导出文件(*.dpd)|*.dpd|所有文件(*.*)|*.*")),
              "/data/a.dpd");
    EXPECT_EQ(Modal::getOpenFileNames(nullptr, "Attach"), (QStringList{"/a.doc", "/b.xls"}));
    EXPECT_EQ(Modal::getSaveFileName(nullptr, QStringLiteral("请指定文件名:"), "/data/工程.kpj", "", "kpj"),
              "/data/new.kpj");
    EXPECT_EQ(Modal::getSaveFileName(nullptr, "Save", "", "", "kpj"), "/data/keep.KPJ");
    EXPECT_EQ(Modal::getExistingDirectory(nullptr, "Folder", "/data"), "/data/projects");
    EXPECT_EQ(Modal::getColor(Qt::black), QColor(Qt::red));
    QFont font;
    EXPECT_TRUE(Modal::getFont(font));
    EXPECT_EQ(font.pointSize(), 14);
    Modal::Question custom;
    custom.kind = Modal::Kind::Custom;
    custom.name = "printer";
    // Modal::ask is the general entry point; the fallback lambda runs only when there is no
    // answer, so the scripted 3 wins.
    EXPECT_EQ(Modal::ask(custom, [] { return Modal::Answer(); }).result, 3);

    const auto &q = answers.questions();
    // One recorded question per script line gives 12, and pending() being 0 confirms that every
    // line was used.
    ASSERT_EQ(q.size(), 12);
    EXPECT_EQ(q[0].kind, Modal::Kind::SystemMessageBox);
    EXPECT_EQ(q[0].caption, QStringLiteral("岚衡施工资料管理系统"));
    EXPECT_EQ(q[0].buttons, MB_YESNO | MB_ICONQUESTION);
    // Buttons are recorded with the icon bits still included, while icon holds just the icon flag.
    EXPECT_EQ(q[0].icon, int(MB_ICONQUESTION));
    EXPECT_EQ(q[2].text, QStringLiteral("请输入工作表的名称"));
    EXPECT_EQ(q[2].value, QStringLiteral("默认"));
    EXPECT_EQ(q[4].filter, QStringLiteral("岚衡列表导出文件(*.dpd);;所有文件(*.*)"));
    EXPECT_EQ(q[4].value, "/data");
    EXPECT_EQ(q[6].defaultSuffix, "kpj");
    EXPECT_EQ(answers.pending(), 0);
}

TEST(ModalScripted, FormsAreShownFilledAndClosedByTheScriptWithNestedQuestions) {
    ScriptedAnswerer answers;
    // The callback gets the form after it has been shown, and its return value becomes the result
    // of exec.
    answers.expectForm("TformName").withForm([](QDialog *d) {
        auto *form = static_cast<TformName *>(d);
        EXPECT_TRUE(form->shown); // show-time code has run
        // With the name still empty, this click asks the nested question that is answered by the
        // script line registered next.
        EXPECT_TRUE(ScriptedAnswerer::click(d, "btnOK")); // empty name: a nested question
        EXPECT_TRUE(d->isVisible());
        form->edtName->setText(QStringLiteral("地基"));
        // The button is found by its text with the mnemonic '&' left out, and this click accepts
        // the form.
        EXPECT_TRUE(ScriptedAnswerer::click(d, QStringLiteral("确定(O)")));
        return d->result();
    });
    answers.expectMessageBox(QStringLiteral("名称不能为空。")).caption(QStringLiteral("错误")).reply(IDOK);
    // The typed withForm overload hands over a TformName; this line is matched by object name.
    answers.expectForm("formName").withForm<TformName>([](TformName *f) {
        EXPECT_TRUE(f->edtName->text().isEmpty());
        return int(QDialog::Rejected);
    });

    TformName form;
    // Once exec returns, the form is hidden and holds the result.
    EXPECT_EQ(Modal::exec(&form), QDialog::Accepted);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.edtName->text(), QStringLiteral("地基"));

    TformName again; // matched by object name; the script's result is the form's
    EXPECT_EQ(Modal::exec(&again), QDialog::Rejected);
    EXPECT_EQ(again.result(), QDialog::Rejected);

    // Three questions are recorded: the first form, the nested box, and the second form. Each
    // records the form's class name, object name and window title.
    ASSERT_EQ(answers.questions().size(), 3);
    EXPECT_EQ(answers.questions()[0].className, "TformName");
    EXPECT_EQ(answers.questions()[0].objectName, "formName");
    EXPECT_EQ(answers.questions()[0].caption, QStringLiteral("工作表名称"));
}

TEST(ModalScripted, StandingRulesAnswerRepeatedQuestionsBetweenScriptLines) {
    ScriptedAnswerer answers;
    // A standing rule matches any message dialog whose text contains "正在", answers 1, and uses up
    // no script line.
    answers.always(Modal::Kind::MessageDialog).textContains(QStringLiteral("正在")).reply(1);
    // expectMessage matches either a system message box or a message dialog, and times(2) lets
    // this one line answer both of the calls below.
    answers.expectMessage(QStringLiteral("成功导出文件。")).times(2).reply(1);
    for (int i = 0; i < 3; ++i)
        Modal::messageDialog("", QStringLiteral("正在保存"), 2, 0x4, "", [] { return 0; });
    EXPECT_EQ(Modal::messageBox(nullptr, QStringLiteral("成功导出文件。"), "", MB_OK), 1);
    EXPECT_EQ(Modal::messageDialog("", QStringLiteral("成功导出文件。"), 2, 0x4, "", [] { return 0; }), 1);
    // Three answers come from the rule and two from the line; answers given by the rule are
    // recorded too.
    EXPECT_EQ(answers.questions().size(), 5);
}

TEST(ModalScripted, UnexpectedAndMissingQuestionsFailTheTest) {
    // EXPECT_NONFATAL_FAILURE requires a failure whose message contains the given text.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedAnswerer answers;
            EXPECT_EQ(Modal::messageBox(nullptr, "surprise", "x", MB_YESNOCANCEL), IDCANCEL);
        },
        "Unexpected modal question: system message box caption=\"x\" text=\"surprise\"");
    // The first call asks "second" while "first" is still the next line, and the failure names
    // that next expectation.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedAnswerer answers;
            answers.expectMessage("first").reply(IDOK);
            answers.expectMessage("second").reply(IDOK);
            Modal::messageBox(nullptr, "second", "x", MB_OK); // out of order
            Modal::messageBox(nullptr, "first", "x", MB_OK);
            Modal::messageBox(nullptr, "second", "x", MB_OK);
        },
        "next expected: system message box or message dialog text=\"first\"");
    // An unmet line is reported when the answerer goes out of scope at the end of the block.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedAnswerer answers;
            answers.expectInputQuery(QStringLiteral("列表名称")).replyText("x");
        },
        "Expected modal question never came: input query caption=\"列表名称\"");
}

// While the inner answerer is alive it takes every question; once it is gone, the outer one
// answers again and has recorded only its own question.
TEST(ModalScripted, AnswerersNestAndTheOuterOneComesBack) {
    ScriptedAnswerer outer;
    outer.expectMessage("outer").reply(IDOK);
    {
        ScriptedAnswerer inner;
        inner.expectMessage("inner").reply(IDRETRY);
        EXPECT_EQ(Modal::messageBox(nullptr, "inner", "", MB_RETRYCANCEL), IDRETRY);
    }
    EXPECT_EQ(Modal::messageBox(nullptr, "outer", "", MB_OK), IDOK);
    EXPECT_EQ(outer.questions().size(), 1);
}

TEST(ModalHeadless, WithoutAnAnswererQuestionsAreCancelledNeverShown) {
    ASSERT_FALSE(Modal::hasAnswerer());
    struct Case {
        unsigned flags;
        int result;
    } boxes[] = {{MB_OK, IDOK},           {MB_OKCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT},
                 {MB_YESNOCANCEL, IDCANCEL}, {MB_YESNO, IDNO},     {MB_RETRYCANCEL, IDCANCEL}};
    for (const auto &c : boxes)
        EXPECT_EQ(Modal::messageBox(nullptr, "t", "c", c.flags | MB_ICONWARNING), c.result) << c.flags;
    bool shown = false;
    // The show function must not run; this case is answered with 2 instead.
    EXPECT_EQ(Modal::messageDialog("", "t", 3, 0x3, "", [&] { shown = true; return 6; }), 2);
    EXPECT_FALSE(shown);
    QString value = "kept";
    EXPECT_FALSE(Modal::inputQuery("c", "p", value));
    EXPECT_EQ(value, "kept");
    EXPECT_TRUE(Modal::getSaveFileName(nullptr, "c").isEmpty());
    EXPECT_FALSE(Modal::getColor(Qt::red).isValid());
    TformName form;
    // A form is never shown and exec returns 0.
    EXPECT_EQ(Modal::exec(&form), 0);
    EXPECT_FALSE(form.isVisible());
}

// Description and pattern pairs are joined with ";;". When a description does not already end in
// its own patterns, " (patterns)" is added with the ';' separators turned into spaces, as in the
// Office case. Text already in Qt form, and the empty string, pass through unchanged.
TEST(ModalFilter, ConvertsPipeFiltersToQtFilters) {
    struct Case {
        QString in, out;
    } cases[] = {
        {QStringLiteral("资料管理工程文件(*.kpj)|*.kpj|所有文件(*.*)|*.*"),
         QStringLiteral("资料管理工程文件(*.kpj);;所有文件(*.*)")},
        {"Text|*.txt", "Text (*.txt)"},
        {"Office (*.doc)|*.doc;*.xls", "Office (*.doc) (*.doc *.xls)"},
        {"Pictures (*.bmp;*.jpg)|*.bmp;*.jpg", "Pictures (*.bmp;*.jpg)"},
        {"Images (*.png *.jpg);;All (*)", "Images (*.png *.jpg);;All (*)"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Modal::qtFilter(c.in), c.out) << c.in.toStdString();
}

#include "ModalTest.moc"

// Each question gives the focus back to the widget that had it, wherever
// the dialog left it; a widget gone meanwhile is left alone.
TEST(ModalFocus, EveryQuestionGivesTheFocusBack) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *sheet = new QLineEdit(&window);
    auto *elsewhere = new QLineEdit(&window);
    layout->addWidget(sheet);
    layout->addWidget(elsewhere);
    window.show();
    // The window must be active, otherwise setFocus does not make sheet the application's focus
    // widget.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ScriptedAnswerer answers;
    // A closing dialog lands the focus on another widget.
    const auto strayFocus = [elsewhere](int result) {
        return [elsewhere, result](const Modal::Question &) {
            elsewhere->setFocus(Qt::OtherFocusReason);
            Modal::Answer a;
            a.result = result;
            a.accepted = true;
            a.text = QStringLiteral("地基");
            return a;
        };
    };
    answers.expect(Modal::Kind::SystemMessageBox).handle(strayFocus(IDYES));
    answers.expect(Modal::Kind::MessageDialog).handle(strayFocus(6));
    answers.expect(Modal::Kind::InputQuery).handle(strayFocus(1));
    // The form makes itself active and focuses its own edit, so the window is made active again
    // below before the focus can be checked.
    answers.expectForm(QStringLiteral("formName")).withForm([](QDialog *d) {
        d->activateWindow();
        d->findChild<QLineEdit *>(QStringLiteral("edtName"))->setFocus();
        return int(QDialog::Accepted);
    });

    sheet->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), sheet);
    EXPECT_EQ(Modal::messageBox(&window, QStringLiteral("是否锁定该单元格？"), QString(), MB_YESNO), IDYES);
    EXPECT_EQ(QApplication::focusWidget(), sheet);
    EXPECT_EQ(Modal::messageDialog(QStringLiteral("确认"), QStringLiteral("是否修改？"), 3, 0x3, QString(), [] { return 0; }), 6);
    EXPECT_EQ(QApplication::focusWidget(), sheet);
    QString name;
    EXPECT_TRUE(Modal::inputQuery(QStringLiteral("工作表名称"), QStringLiteral("名称"), name));
    EXPECT_EQ(QApplication::focusWidget(), sheet);
    TformName form;
    EXPECT_EQ(Modal::exec(&form), int(QDialog::Accepted));
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(QApplication::focusWidget(), sheet);

    // The widget that had the focus goes while the question is open.
    auto *gone = new QLineEdit(&window);
    layout->addWidget(gone);
    gone->show();
    gone->setFocus();
    // The widget that had the focus is deleted while the question is open, so nothing is given
    // back to it and the focus stays on elsewhere.
    answers.expect(Modal::Kind::SystemMessageBox).handle([gone, elsewhere](const Modal::Question &) {
        delete gone;
        elsewhere->setFocus();
        Modal::Answer a;
        a.result = IDOK;
        return a;
    });
    EXPECT_EQ(Modal::messageBox(&window, QStringLiteral("已删除。"), QString(), MB_OK), IDOK);
    EXPECT_EQ(QApplication::focusWidget(), elsewhere);
}
