// The replaceable dialogs of the worksheet window: what they answer built
// in, answers installed in their place, and the window's commands that run
// them.

#include "WorksheetTestSupport.h"

#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TFormCellAlign.h"
#include "TFormShowSysDoc.h"
#include "TformDocument.h"
#include "TformFrequentWords.h"
#include "TformSpecialChar.h"
#include "WorksheetDialogs.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// Resets the dialog entries and the drawing-editor flag when the test ends, even when an ASSERT
// returns early. It is declared first so it is destroyed after the test's other locals.
struct ResetDialogs {
    ~ResetDialogs() { WorksheetDialogs::Reset(); }
};

// With nothing installed, the three later commands run with a null parent and raise no modal
// question, and the drawing editor counts as present until it is set otherwise.
TEST(WorksheetDialogs, LaterDialogsAnswerCancelWithoutShowingAnything) {
    ResetDialogs reset;
    ScriptedAnswerer answers; // no question may come
    WorksheetDialogs::RunRemarks(nullptr);
    WorksheetDialogs::RunSpecRemarks(nullptr);
    WorksheetDialogs::RunCellSample(nullptr);
    EXPECT_TRUE(WorksheetDialogs::DrawingEditorPresent());
    EXPECT_TRUE(answers.questions().isEmpty());
}

TEST(WorksheetDialogs, PhrasesAndSpecialCharactersShowTheirDialogs) {
    ResetDialogs reset;
    TestHome home;
    ScriptedAnswerer answers;
    // Both scripted TformSpecialChar answers are used in call order: the first ExecSpecialChar
    // meets the clicking script, and the second meets the plain reply 2.
    answers.expectForm(QStringLiteral("TformFrequentWords")).withForm<TformFrequentWords>([](TformFrequentWords *d) {
        d->lstWords->addItem(QStringLiteral("符合要求"));
        d->lstWords->setCurrentRow(0);
        ScriptedAnswerer::click(d, QStringLiteral("btnOK"));
        return d->result();
    });
    answers.expectForm(QStringLiteral("TformSpecialChar")).withForm<TformSpecialChar>([](TformSpecialChar *d) {
        d->pgc1->setCurrentIndex(1);
        // Picking cell (1, 1) of page 1 is what makes "☆" the chosen character, as the expectation
        // further down shows.
        d->strgridDanweiSelectCell(1, 1);
        ScriptedAnswerer::click(d, QStringLiteral("btnOK"));
        return d->result();
    });
    // This reply gives 2 without touching the dialog, so ExecSpecialChar returns 2 and leaves its
    // string unchanged.
    answers.expectForm(QStringLiteral("TformSpecialChar")).reply(2);
    QString word, character, untouched = QStringLiteral("不变");
    EXPECT_EQ(WorksheetDialogs::ExecFrequentWords(nullptr, word), 1);
    EXPECT_EQ(word, QStringLiteral("符合要求"));
    EXPECT_EQ(WorksheetDialogs::ExecSpecialChar(nullptr, character), 1);
    EXPECT_EQ(character, QStringLiteral("☆"));
    EXPECT_EQ(WorksheetDialogs::ExecSpecialChar(nullptr, untouched), 2);
    EXPECT_EQ(untouched, QStringLiteral("不变"));
}

// The alignment dialog shows the four indexes it is given and hands back the
// chosen ones on OK only; the reference texts hand back chosenText on OK.
TEST(WorksheetDialogs, AlignmentAndReferenceTextsShowTheirDialogs) {
    ResetDialogs reset;
    TestHome home;
    ASSERT_TRUE(home.installLibrary());
    ScriptedAnswerer answers;
    // The script first checks that the combos opened at the indexes of the choice {1, 2, 3, 0},
    // then changes horizontal to 3 and direction to 2 before clicking OK.
    answers.expectForm(QStringLiteral("FormCellAlign")).withForm<TFormCellAlign>([](TFormCellAlign *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("设置对齐方式"));
        EXPECT_EQ(d->comboHorizontalAlign->currentIndex(), 1);
        EXPECT_EQ(d->comboVerticalAlign->currentIndex(), 2);
        EXPECT_EQ(d->comboWordWrap->currentIndex(), 3);
        EXPECT_EQ(d->comboWordDirection->currentIndex(), 0);
        EXPECT_EQ(d->comboWordWrap->itemText(3), QStringLiteral("地方不够显示..."));
        d->comboHorizontalAlign->setCurrentIndex(3);
        d->comboWordDirection->setCurrentIndex(2);
        ScriptedAnswerer::click(d, QStringLiteral("OKBtn"));
        return d->result();
    });
    answers.expectForm(QStringLiteral("FormCellAlign")).withForm<TFormCellAlign>([](TFormCellAlign *d) {
        d->comboVerticalAlign->setCurrentIndex(0);
        ScriptedAnswerer::click(d, QStringLiteral("CancelBtn"));
        return d->result();
    });
    // The fields follow the combo order checked in the script: horizontal, vertical, word wrap,
    // word direction.
    WorksheetDialogs::CellAlignChoice choice{1, 2, 3, 0};
    EXPECT_EQ(WorksheetDialogs::ExecCellAlign(nullptr, choice), 1);
    EXPECT_EQ(choice.horizontal, 3);
    EXPECT_EQ(choice.vertical, 2);
    EXPECT_EQ(choice.wordWrap, 3);
    EXPECT_EQ(choice.wordDirection, 2);
    // This time the script sets vertical to 0 but clicks Cancel, so the result is 2 and vertical
    // keeps its old 2.
    EXPECT_EQ(WorksheetDialogs::ExecCellAlign(nullptr, choice), 2);
    EXPECT_EQ(choice.vertical, 2);

    // The text typed into the dialog comes back on OK. The later reply 2 leaves the caller's "原文"
    // as it was.
    answers.expectForm(QStringLiteral("FormShowSysDoc")).withForm<TFormShowSysDoc>([](TFormShowSysDoc *d) {
        d->redt1->setPlainText(QStringLiteral("资料"));
        ScriptedAnswerer::click(d, QStringLiteral("OKBtn"));
        return d->result();
    });
    answers.expectForm(QStringLiteral("FormShowSysDoc")).reply(2);
    QString text;
    EXPECT_EQ(WorksheetDialogs::ExecShowSysDoc(nullptr, text), 1);
    EXPECT_EQ(text, QStringLiteral("资料"));
    text = QStringLiteral("原文");
    EXPECT_EQ(WorksheetDialogs::ExecShowSysDoc(nullptr, text), 2);
    EXPECT_EQ(text, QStringLiteral("原文"));
}

TEST(WorksheetDialogs, InstalledEntriesAnswerUntilReset) {
    ResetDialogs reset;
    TestHome home;
    ASSERT_TRUE(home.installLibrary());
    ScriptedAnswerer answers;
    // Any built-in form that does show answers 2, so a result of 1 below shows that the installed
    // entry answered instead.
    answers.always(Modal::Kind::Form).reply(2);
    // The installed entry gets the parent and the choice by reference, and its return value
    // becomes ExecCellAlign's result.
    WorksheetDialogs::SetCellAlign([](QWidget *, WorksheetDialogs::CellAlignChoice &c) {
        c.horizontal = 3;
        return 1;
    });
    WorksheetDialogs::SetShowSysDoc([](QWidget *, QString &t) {
        t = QStringLiteral("资料");
        return 1;
    });
    WorksheetDialogs::CellAlignChoice choice;
    EXPECT_EQ(WorksheetDialogs::ExecCellAlign(nullptr, choice), 1);
    EXPECT_EQ(choice.horizontal, 3);
    QString text;
    EXPECT_EQ(WorksheetDialogs::ExecShowSysDoc(nullptr, text), 1);
    EXPECT_EQ(text, QStringLiteral("资料"));
    // The setter gives back what it replaces; empty puts the built-in back.
    EXPECT_TRUE(bool(WorksheetDialogs::SetShowSysDoc({})));
    // With the entry cleared, the built-in dialog runs again and meets the standing reply 2.
    EXPECT_EQ(WorksheetDialogs::ExecShowSysDoc(nullptr, text), 2);
    WorksheetDialogs::Reset();
    // Reset also put back the built-in alignment dialog, so it answers 2 as well.
    EXPECT_EQ(WorksheetDialogs::ExecCellAlign(nullptr, choice), 2);
}

TEST(WorksheetDialogs, RemarkAndSampleCommandsReachTheirEntries) {
    ResetDialogs reset;
    WorksheetEnvironment env;
    ASSERT_TRUE(env.ready()) << "the build wrote no template library";
    BlankWorksheet w = OpenBlankWorksheet(env);
    QList<QString> ran;
    // Each recorded entry checks that it was given a window and appends its name. Because ran is
    // captured by reference, it keeps the order in which the commands reached the entries.
    const auto record = [&ran](const QString &name) {
        return [&ran, name](TformDocument *window) {
            EXPECT_NE(window, nullptr);
            ran << name;
        };
    };
    WorksheetDialogs::SetRemarks(record(QStringLiteral("remarks")));
    WorksheetDialogs::SetSpecRemarks(record(QStringLiteral("spec")));
    WorksheetDialogs::SetCellSample(record(QStringLiteral("sample")));
    // The button and the action both reach the remarks entry, and both cell-sample paths reach the
    // sample entry, which gives the five names expected below.
    w.doc->btnRemarks->click();
    w.doc->actInsertCommentExecute(nullptr);
    w.doc->actSetSpecRemarksExecute(nullptr);
    w.doc->btnCellSample->click();
    w.doc->actCellSampleExecute(nullptr);
    EXPECT_EQ(ran, (QList<QString>{QStringLiteral("remarks"), QStringLiteral("remarks"), QStringLiteral("spec"),
                                   QStringLiteral("sample"), QStringLiteral("sample")}));
}

TEST(WorksheetDialogs, WithoutTheDrawingEditorTheSketchCommandIsNeitherOfferedNorRun) {
    ResetDialogs reset;
    WorksheetEnvironment env;
    ASSERT_TRUE(env.ready()) << "the build wrote no template library";
    BlankWorksheet w = OpenBlankWorksheet(env);
    WorksheetDialogs::SetDrawingEditorPresent(false);
    // The document starts unmodified so the last check can show that the command changed nothing.
    w.doc->SetDocModified(false);
    int shown = 0;
    WorksheetDialogs::SetDraw([&shown](QWidget *, const QString &, const QString &, quint32 &) {
        ++shown;
        return 1;
    });
    w.cell->MoveToCell(2, 2);
    EXPECT_FALSE(w.doc->actCellDraw->isVisible());
    EXPECT_FALSE(w.doc->actCellDraw->isEnabled());
    // Calling the slot directly skips the hidden, disabled action, so a count of 0 shows that the
    // command itself refuses to run.
    w.doc->actCellDrawExecute(nullptr);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(w.doc->IsDocModified());
}

} // namespace
