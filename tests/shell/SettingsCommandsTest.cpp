// The "设置" commands around the evaluation settings, the project variables,
// the phrases and the reference contents: reachable, and what they store.

#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TIniFile.h"
#include "TformAutoEvaluateSetup.h"
#include "TformCellRefFields.h"
#include "TformFrequentWordsSetup.h"
#include "TformMain.h"
#include "TformProjectVar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>

using namespace shelltest;

namespace {

// Name of the settings-file section that holds the phrases; the first block checks that the
// section is absent, the later blocks read its entries.
const QString Phrases = QStringLiteral("常用短语");


// Reads the phrases section from the settings file on every call, so a check sees what reached the
// file rather than what the dialog still holds.
QStringList StoredPhrases() {
    QStringList words;
    TIniFile(AppFolder::settingsFile()).ReadSection(Phrases, words);
    return words;
}

// The phrase editor with its rows set to texts, then the button clicked.
void EditPhrases(ScriptedAnswerer &answers, const QStringList &rows, const QString &button) {
    // Empties the grid, then adds each row through the form's own add button so rows are built as
    // the form builds them. The lambda returns the dialog's result if the named button was found
    // and clicked, or -1 if it was not.
    answers.expectForm(QStringLiteral("TformFrequentWordsSetup"))
        .withForm<TformFrequentWordsSetup>([rows, button](TformFrequentWordsSetup *d) {
            d->strgridWords->setRowCount(0);
            for (const QString &row : rows) {
                d->btnAddClick();
                // The row just added is the last one, so rowCount() - 1 addresses it.
                d->strgridWords->item(d->strgridWords->rowCount() - 1, 0)->setText(row);
            }
            return ScriptedAnswerer::click(d, button) ? d->result() : -1;
        });
}

TEST(SettingsCommands, PhrasesAreStoredWholeOrNotAtAll) {
    Workbench bench;
    {
        // No section, one empty row: still no section.
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformFrequentWordsSetup"))
            .withForm<TformFrequentWordsSetup>([](TformFrequentWordsSetup *d) {
                // With nothing stored yet the editor opens with one row, and that row is empty;
                // pressing OK on it must not create the section.
                EXPECT_EQ(d->strgridWords->rowCount(), 1);
                return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
            });
        bench.main->mnuFrequentWords->trigger();
        QStringList sections;
        TIniFile(AppFolder::settingsFile()).ReadSections(sections);
        EXPECT_FALSE(sections.contains(Phrases));
    }
    {
        // Blank rows are dropped; blanks around a phrase do not reach the file.
        ScriptedAnswerer answers;
        // Three rows go in: the whitespace-only row is dropped and " 合格 " is trimmed, so exactly
        // two entries reach the file.
        EditPhrases(answers, {QStringLiteral("符合要求"), QStringLiteral("   "), QStringLiteral(" 合格 ")},
                    QStringLiteral("btnOK"));
        bench.main->mnuFrequentWords->trigger();
        EXPECT_EQ(StoredPhrases(), (QStringList{QStringLiteral("符合要求"), QStringLiteral("合格")}));
    }
    {
        // A phrase the file cannot hold is refused; cancelling then leaves the
        // file as it was.
        const QByteArray before = Bytes(AppFolder::settingsFile());
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformFrequentWordsSetup"))
            .withForm<TformFrequentWordsSetup>([](TformFrequentWordsSetup *d) {
                // The editor opens with the two phrases stored by the block before, so these
                // blocks must run in this order.
                EXPECT_EQ(d->Words(), (QStringList{QStringLiteral("符合要求"), QStringLiteral("合格")}));
                d->btnAddClick();
                // After the add there are rows 0 to 2. Row 1 gets the phrase the file cannot hold
                // and row 2 keeps 合格, so that row is the only one at fault.
                d->strgridWords->item(1, 0)->setText(QStringLiteral("偏差≤5mm=合格"));
                d->strgridWords->item(2, 0)->setText(QStringLiteral("合格"));
                // A nested answerer scripts the refusal message, which appears while the form is
                // still open; the reply of 1 dismisses it.
                ScriptedAnswerer inner;
                inner.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("偏差≤5mm=合格")).reply(1);
                ScriptedAnswerer::click(d, QStringLiteral("btnOK"));
                // A refused OK leaves the dialog open with result 0, so Cancel can still close it.
                EXPECT_EQ(d->result(), 0);
                return ScriptedAnswerer::click(d, QStringLiteral("btnCancel")) ? d->result() : -1;
            });
        bench.main->mnuFrequentWords->trigger();
        // A byte-for-byte comparison shows the file was not rewritten, even in part.
        EXPECT_EQ(Bytes(AppFolder::settingsFile()), before);
    }
}

TEST(SettingsCommands, ReferenceContentsAreTakenOnOkOnly) {
    Workbench bench;
    CenterController *controller = bench.main->centerController;
    // The contents are preset on the controller so that both Cancel and OK can be checked against
    // a known entry.
    controller->cellRefContents = {QStringLiteral("工程地点=岚衡市")};
    const QByteArray before = Bytes(AppFolder::settingsFile());
    {
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformCellRefFields")).withForm<TformCellRefFields>([](TformCellRefFields *d) {
            // Cancel after appending a row and clearing the save box must change neither the
            // contents nor the settings file.
            d->mnuAppendRowClick();
            d->chkSaveWhenExit->setChecked(false);
            return ScriptedAnswerer::click(d, QStringLiteral("btnCancel")) ? d->result() : -1;
        });
        bench.main->mnuCellRefFields->trigger();
    }
    EXPECT_EQ(controller->cellRefContents, QStringList{QStringLiteral("工程地点=岚衡市")});
    EXPECT_EQ(Bytes(AppFolder::settingsFile()), before);
    {
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformCellRefFields")).withForm<TformCellRefFields>([](TformCellRefFields *d) {
            d->mnuAppendRowClick();
            // The appended row is row 1, after the preset entry in row 0. Column 0 is the name and
            // column 1 the value, and they are stored as "监理=张工".
            d->vleCellRefFields->setItem(1, 0, new QTableWidgetItem(QStringLiteral("监理")));
            d->vleCellRefFields->setItem(1, 1, new QTableWidgetItem(QStringLiteral("张工")));
            d->chkSaveWhenExit->setChecked(false);
            return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
        });
        bench.main->mnuCellRefFields->trigger();
    }
    EXPECT_EQ(controller->cellRefContents,
              (QStringList{QStringLiteral("工程地点=岚衡市"), QStringLiteral("监理=张工")}));
    // OK also stores the cleared box, as "0" under SysProperty.
    EXPECT_EQ(bench.home.setting(QStringLiteral("SysProperty"), QStringLiteral("SaveCellRefFields")),
              QStringLiteral("0"));
}

TEST(SettingsCommands, EvaluationSettingsAndProjectVariablesAreReachable) {
    Workbench bench;
    ASSERT_TRUE(bench.main->mnuAutoEvaluateSetup->isEnabled());
    ASSERT_TRUE(bench.main->mnuAutoEvaluateSetup->isVisible());
    {
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformAutoEvaluateSetup"))
            .withForm<TformAutoEvaluateSetup>([](TformAutoEvaluateSetup *d) {
                // The text "2.5" is stored as typed under the 自动评估 section.
                d->edtTimes->setText(QStringLiteral("2.5"));
                return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
            });
        bench.main->mnuAutoEvaluateSetup->trigger();
    }
    EXPECT_EQ(bench.home.setting(QStringLiteral("自动评估"), QStringLiteral("警告倍数限制")), QStringLiteral("2.5"));

    // "工程自定义变量(&C)..." stays hidden; without a project it does nothing.
    EXPECT_FALSE(bench.main->mnuProjectVariant->isVisible());
    // Triggered before any project exists; the steps that follow rely on it having opened nothing.
    bench.main->mnuProjectVariant->trigger();
    ProjectFile *project = bench.NewProject(QStringLiteral("变量工程"));
    ASSERT_NE(project, nullptr);
    // A hidden action cannot be chosen; shown, it opens the dialog.
    bench.main->mnuProjectVariant->setVisible(true);
    bench.main->SetProjectVariantMenuEnabled(true);
    ASSERT_TRUE(bench.main->mnuProjectVariant->isEnabled());
    {
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformProjectVar")).withForm<TformProjectVar>([](TformProjectVar *d) {
            // Picks the variable by its shown text; OK then writes the edit field's text to that
            // property of the project.
            d->cbbName->setCurrentIndex(d->cbbName->findText(QStringLiteral("工程名称")));
            d->edtName->setText(QStringLiteral("新的名称"));
            return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
        });
        bench.main->mnuProjectVariant->trigger();
    }
    EXPECT_EQ(project->GetProperty(QStringLiteral("工程名称")), QStringLiteral("新的名称"));
}

} // namespace
