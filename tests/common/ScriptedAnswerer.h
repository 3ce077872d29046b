#pragma once
// Answers the program's modal questions in tests (see platform/Modal.h).
//
// While a ScriptedAnswerer lives it is the installed answerer: every message
// box, input query, file, folder, colour or font dialog and modal form the
// code under test opens reaches it instead of a person. It records every
// question and answers from a script written before the code runs:
//
//   ScriptedAnswerer answers;
//   answers.expectMessageDialog("文件还没有保存,是否保存?").reply(6);
//   answers.expectInputQuery("工作表名称").replyText("地基");
//   answers.expectSaveFile().replyFile(dir.filePath("a.kpj"));
//   answers.expectForm("TformOption").withForm([](QDialog *d) {
//       d->findChild<QLineEdit *>("edtPath")->setText("/tmp/p");
//       return ScriptedAnswerer::click(d, "btnOK") ? d->result() : -1;
//   });
//   answers.always(Modal::Kind::MessageDialog).text("已保存。").reply(1);
//   ... run the code ...
//   EXPECT_EQ(answers.questions().size(), 4);
//
// The expect...() lines form an ordered script: each question must match the
// next expectation (which answers times(n) questions, one by default), else
// it may match a standing always() rule; a question that matches neither
// fails the test (ADD_FAILURE) and is answered as cancelled
// (Modal::cancelled). Expectations still open when the answerer is destroyed
// fail the test too. An expectation is taken off the script before its answer
// is worked out, so questions asked while a form is being handled (a
// validation message of its OK button) match the following lines.

#include "Modal.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

class ScriptedAnswerer {
public:
    // One question as it was asked (the dialog pointer is not kept).
    struct Recorded {
        Modal::Kind kind;
        QString caption, text, detail, value, filter, defaultSuffix, objectName, className, name;
        int icon = 0;
        unsigned buttons = 0;
        unsigned defaultButton = 0;
    };

    class Expectation {
    public:
        // Conditions beyond the kind (all optional).
        Expectation &caption(const QString &caption);
        Expectation &text(const QString &text);
        Expectation &textContains(const QString &part);
        Expectation &buttons(unsigned buttons);
        Expectation &icon(int icon);
        Expectation &named(const QString &name); // Custom questions
        // Number of questions this line answers (default 1).
        Expectation &times(int count);

        // Answers.
        Expectation &reply(int result);
        Expectation &replyText(const QString &text);      // input query, confirmed
        Expectation &replyFile(const QString &file);      // file or folder dialog, confirmed
        Expectation &replyFiles(const QStringList &files);
        Expectation &replyColor(const QColor &color);
        Expectation &replyFont(const QFont &font);
        Expectation &cancel();
        // A form: fill receives the dialog and returns the exec() result.
        Expectation &withForm(std::function<int(QDialog *)> fill);
        // The same with the form's own class: withForm<TformOption>(...);
        // a form of another class fails the test.
        template <class Form>
        Expectation &withForm(std::function<int(Form *)> fill) {
            return withForm([fill](QDialog *d) {
                Form *form = dynamic_cast<Form *>(d);
                if (!form) {
                    ADD_FAILURE() << "Form " << d->metaObject()->className() << " is not the expected class";
                    return 0;
                }
                return fill(form);
            });
        }
        // Any question: a hand-made answer.
        Expectation &handle(std::function<Modal::Answer(const Modal::Question &)> answer);

        bool matches(const Modal::Question &q) const;
        Modal::Answer answer(const Modal::Question &q) const;
        QString describe() const;

    private:
        friend class ScriptedAnswerer;
        std::vector<Modal::Kind> kinds_;
        std::optional<QString> caption_, text_, textPart_, name_, form_;
        std::optional<unsigned> buttons_;
        std::optional<int> icon_;
        int remaining_ = 1;
        std::function<Modal::Answer(const Modal::Question &)> answer_;
    };

    ScriptedAnswerer();
    ~ScriptedAnswerer();
    ScriptedAnswerer(const ScriptedAnswerer &) = delete;
    ScriptedAnswerer &operator=(const ScriptedAnswerer &) = delete;

    // Script lines, answered in order.
    Expectation &expect(Modal::Kind kind);
    Expectation &expectMessageBox(const QString &text);    // the system message box
    Expectation &expectMessageDialog(const QString &text); // the program's message dialog
    Expectation &expectMessage(const QString &text);       // either of the two
    Expectation &expectInputQuery(const QString &caption);
    Expectation &expectOpenFile();
    Expectation &expectSaveFile();
    Expectation &expectFolder();
    // A form whose class name or object name is formName.
    Expectation &expectForm(const QString &formName);

    // A standing rule: answers any number of matching questions, in any order.
    Expectation &always(Modal::Kind kind);

    // Every question asked so far, in order.
    const QList<Recorded> &questions() const { return asked_; }
    // Script lines not yet used up.
    int pending() const { return int(script_.size()); }

    // Clicks the button (QAbstractButton) under root whose object name or
    // text (without "&") is name; false when there is none.
    static bool click(QWidget *root, const QString &name);

private:
    Modal::Answer answer(const Modal::Question &q);

    std::vector<std::shared_ptr<Expectation>> script_;
    std::vector<std::shared_ptr<Expectation>> rules_;
    QList<Recorded> asked_;
    Modal::Answerer previous_;
};
