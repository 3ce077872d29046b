// "工程变量" and "名称定义维护（高级）": values edited one at a time and kept
// in the archive and the open worksheets, the progress over the window bar,
// and the advanced dialog's protected names, checks and Cancel.

#include "WorksheetTestSupport.h"

#include "Modal.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TformAdvancedCommonNames.h"
#include "TformDocument.h"
#include "TformProjectVar.h"

#include <QComboBox>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// Each test gets a fresh environment and a new project that also carries "建设单位" and "监理单位". Later
// checks use "监理甲" to show that a value nobody edited comes through the dialog unchanged.
class ProjectVariablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test is skipped rather than failed when the environment is not ready, so a build
        // without the template library reports no false failures.
        if (!env.ready())
            GTEST_SKIP() << "the build wrote no template library";
        project = env.NewProject(QStringLiteral("变量"));
        project->SetProperty(QStringLiteral("建设单位"), QStringLiteral("甲方"));
        project->SetProperty(QStringLiteral("监理单位"), QStringLiteral("监理甲"));
    }

    // The variables dialog shown as the menu command shows it.
    static int Run(std::function<int(TformProjectVar *)> fill) {
        TformProjectVar dialog;
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformProjectVar")).withForm<TformProjectVar>(std::move(fill));
        return Modal::exec(&dialog);
    }

    // findText gives -1 for an unknown name, and setCurrentIndex(-1) then leaves the combo box
    // with no selection.
    static void Choose(TformProjectVar *d, const QString &name) { d->cbbName->setCurrentIndex(d->cbbName->findText(name)); }

    // Shown finds the cell in the document's workbook that is bound to the given name and returns
    // its text. The "(not bound)" marker cannot equal any expected value, so a lost binding shows
    // up as a mismatch instead of passing as empty text.
    QString Shown(TformDocument *doc, const QString &name) {
        for (const BoundCell &b : BoundCells(doc->docCell))
            if (b.name == name)
                return doc->docCell->GetCellString(b.col, b.row, b.sheet);
        return QStringLiteral("(not bound)");
    }

    WorksheetEnvironment env;
    ProjectFile *project = nullptr;
};

TEST_F(ProjectVariablesTest, ValuesChangedOneAfterAnotherReachTheArchiveAndEveryOpenWorksheet) {
    QList<TformDocument *> docs;
    // The three worksheets come from the bound template, so each one has cells bound to the
    // project variables.
    for (const char *title : {"甲", "乙", "丙"})
        docs.append(env.Open(project, env.AddWorksheet(project, env.boundTemplate, QString::fromUtf8(title))));
    ASSERT_EQ(docs.size(), 3);
    // The first worksheet is the active window while the variables are applied.
    env.main.activeWindow = docs[0];
    // The progress lets messages run: a window closed meanwhile is passed over.
    env.main.onProgress = [&](const QString &text) {
        if (text.endsWith(QStringLiteral("甲")) && docs[1]) {
            docs[1]->CloseWindow();
            docs[1] = nullptr;
            WorksheetEnvironment::FlushDeletes();
        }
    };

    EXPECT_EQ(Run([&](TformProjectVar *d) {
                  // The combo box lists one name for each property line of the project, and the
                  // first one starts selected.
                  EXPECT_EQ(d->cbbName->count(), int(project->properties.size()));
                  EXPECT_EQ(d->cbbName->currentIndex(), 0);
                  Choose(d, QStringLiteral("工程名称"));
                  d->edtName->setText(QStringLiteral("岚衡大厦"));
                  // Switching to another name must keep the value just typed for 工程名称; the next
                  // line shows the stored value of 施工单位 before it is replaced.
                  Choose(d, QStringLiteral("施工单位"));
                  EXPECT_EQ(d->edtName->text(), QStringLiteral("岚衡建设集团"));
                  d->edtName->setText(QStringLiteral("岚衡二建"));
                  return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
              }),
              1);
    EXPECT_EQ(project->GetProperty(QStringLiteral("工程名称")), QStringLiteral("岚衡大厦"));
    EXPECT_EQ(project->GetProperty(QStringLiteral("施工单位")), QStringLiteral("岚衡二建"));
    // The archive's "properties" list is read straight from the project's temporary file. It must
    // hold both edits and the untouched 监理单位 value.
    const QStringList archived = coretest::ArchiveList(project->tempFileName, QStringLiteral("properties"));
    EXPECT_EQ(NameValueLines::Value(archived, QStringLiteral("工程名称")), QStringLiteral("岚衡大厦"));
    EXPECT_EQ(NameValueLines::Value(archived, QStringLiteral("施工单位")), QStringLiteral("岚衡二建"));
    EXPECT_EQ(NameValueLines::Value(archived, QStringLiteral("监理单位")), QStringLiteral("监理甲"));
    // Only the first and third windows are checked, since the second one was closed during the
    // update.
    for (TformDocument *doc : {docs[0], docs[2]}) {
        EXPECT_EQ(Shown(doc, QStringLiteral("工程名称")), QStringLiteral("岚衡大厦"));
        EXPECT_EQ(Shown(doc, QStringLiteral("施工单位")), QStringLiteral("岚衡二建"));
    }
    ASSERT_FALSE(env.main.progress.isEmpty());
    // The progress must include the line reported for 甲 and end with the line reporting
    // completion.
    EXPECT_TRUE(env.main.progress.contains(QStringLiteral("33 正在更新工作表 甲")));
    EXPECT_EQ(env.main.progress.last(), QStringLiteral("0 更新所有工作表完成，共更新3篇工作表。"));
}

TEST_F(ProjectVariablesTest, TheAdvancedDialogProtectsBuiltInNamesAndChecksTheOthers) {
    const QStringList names{QStringLiteral("工程名称"), QStringLiteral("备注"), QStringLiteral("监理单位")};
    const QStringList values{QStringLiteral("大厦"), QString(), QStringLiteral("监理甲")};
    // The constructor takes the values before the names; both lists are given in the same row
    // order.
    TformAdvancedCommonNames form(nullptr, values, names);
    // Row 1, 备注, comes up locked: its name is read-only and Delete is disabled. Row 2, 监理单位, is
    // editable and shows its value.
    form.lstNameItems->setCurrentRow(1);
    EXPECT_EQ(form.lbledtName->text(), QStringLiteral("备注"));
    EXPECT_TRUE(form.lbledtName->isReadOnly());
    EXPECT_FALSE(form.btnDelete->isEnabled());
    form.lstNameItems->setCurrentRow(2);
    EXPECT_FALSE(form.lbledtName->isReadOnly());
    EXPECT_TRUE(form.btnDelete->isEnabled());
    EXPECT_EQ(form.lbledtValue->text(), QStringLiteral("监理甲"));

    // A new entry without a name, then named like another, then with "=".
    form.btnAddClick();
    EXPECT_EQ(form.lstNameItems->currentRow(), 3);
    {
        ScriptedAnswerer answers;
        // Saving with an empty name shows an error that counts entries from 1, so row 3 is
        // reported as entry 4. The result stays 0.
        answers.expectMessageDialog(QStringLiteral("列表中包含空名称！\r\n第4是空名称。")).caption(QStringLiteral("错误")).reply(1);
        form.btnSaveClick();
        EXPECT_EQ(form.result(), 0);
    }
    form.lbledtName->setText(QStringLiteral("监理单位"));
    // The handler is called directly so that the list item takes the new name before saving.
    form.lbledtNameChange();
    EXPECT_EQ(form.lstNameItems->item(3)->text(), QStringLiteral("监理单位"));
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("列表中包含两个相同的名称！")).reply(1);
        form.btnSaveClick();
        // The duplicate message's detail counts from 1 as well, so rows 2 and 3 are reported as
        // entries 3 and 4.
        EXPECT_EQ(answers.questions().value(0).detail, QStringLiteral("相同的项目是第3和第4个，名称是\"监理单位\""));
    }
    // Each of these names is rejected: one holds "=" and the other a line break. Project
    // properties are kept as name=value lines, such as "临时=1".
    for (const char *name : {"质量=优", "两\n行"}) {
        form.lbledtName->setText(QString::fromUtf8(name));
        form.lbledtNameChange();
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::MessageDialog).caption(QStringLiteral("错误")).reply(1);
        form.btnSaveClick();
        EXPECT_EQ(form.result(), 0) << name;
    }

    // Delete asks; Yes removes the entry.
    form.lstNameItems->setCurrentRow(2);
    {
        ScriptedAnswerer answers;
        // Confirming removes 监理单位. Row 2 then holds the added entry, which is renamed and given a
        // value before the save succeeds.
        answers.expectMessageDialog(QStringLiteral("确实要删除 监理单位?")).caption(QStringLiteral("确认")).buttons(0xB).reply(6);
        form.btnDeleteClick();
    }
    form.lstNameItems->setCurrentRow(2);
    form.lbledtName->setText(QStringLiteral("质量等级"));
    form.lbledtNameChange();
    form.lbledtValue->setText(QStringLiteral("优良"));
    form.lbledtValueChange();
    form.btnSaveClick();
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(form.Names(), (QStringList{QStringLiteral("工程名称"), QStringLiteral("备注"), QStringLiteral("质量等级")}));
    EXPECT_EQ(form.Values(), (QStringList{QStringLiteral("大厦"), QString(), QStringLiteral("优良")}));
}

// Typing writes into the selected entry whatever the name reads in between:
// "备注A" backspaced to "备注" and continued as "备注B" is renamed, stays
// editable when selected again, and can be deleted; the built-in "备注"
// stays locked.
TEST_F(ProjectVariablesTest, AnEntryTypedThroughABuiltInNameStaysEditable) {
    const QStringList names{QStringLiteral("备注"), QStringLiteral("备注A"), QStringLiteral("监理单位")};
    TformAdvancedCommonNames form(nullptr, {QString(), QStringLiteral("甲"), QString()}, names);
    form.lstNameItems->setCurrentRow(1);
    // End then Backspace turns 备注A into 备注 inside the selected entry. The entry itself is renamed,
    // not matched against the built-in 备注.
    QTest::keyClick(form.lbledtName, Qt::Key_End);
    QTest::keyClick(form.lbledtName, Qt::Key_Backspace);
    EXPECT_EQ(form.Names().at(1), QStringLiteral("备注"));
    // Selecting the entry again must not lock it, even though its name now reads like the built-in
    // one.
    form.lstNameItems->setCurrentRow(2);
    form.lstNameItems->setCurrentRow(1);
    EXPECT_FALSE(form.lbledtName->isReadOnly());
    EXPECT_TRUE(form.btnDelete->isEnabled());
    QTest::keyClick(form.lbledtName, Qt::Key_End);
    QTest::keyClicks(form.lbledtName, QStringLiteral("B"));
    EXPECT_EQ(form.Names().at(1), QStringLiteral("备注B"));
    EXPECT_EQ(form.lstNameItems->item(1)->text(), QStringLiteral("备注B"));
    // Row 0 is the built-in 备注 and stays locked.
    form.lstNameItems->setCurrentRow(0);
    EXPECT_TRUE(form.lbledtName->isReadOnly());
    EXPECT_FALSE(form.btnDelete->isEnabled());
    form.btnSaveClick();
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(form.Names(), (QStringList{QStringLiteral("备注"), QStringLiteral("备注B"), QStringLiteral("监理单位")}));

    // Left at "备注" it can still be deleted.
    TformAdvancedCommonNames again(nullptr, {QString(), QStringLiteral("甲")}, {QStringLiteral("备注"), QStringLiteral("备注A")});
    again.lstNameItems->setCurrentRow(1);
    QTest::keyClick(again.lbledtName, Qt::Key_End);
    QTest::keyClick(again.lbledtName, Qt::Key_Backspace);
    again.lstNameItems->setCurrentRow(0);
    again.lstNameItems->setCurrentRow(1);
    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("确实要删除 备注?")).reply(6);
    again.btnDeleteClick();
    EXPECT_EQ(again.Names(), QStringList{QStringLiteral("备注")});
}

TEST_F(ProjectVariablesTest, CancelInTheAdvancedDialogChangesNothingAndOkTakesItsLists) {
    // The property lines are copied before the run so the final list can be compared with them.
    const QStringList before = project->properties;
    EXPECT_EQ(Run([&](TformProjectVar *d) {
                  ScriptedAnswerer answers;
                  answers.expectForm(QStringLiteral("TformAdvancedCommonNames"))
                      .withForm<TformAdvancedCommonNames>([](TformAdvancedCommonNames *a) {
                          // The first advanced session renames, adds and then cancels, so the
                          // names seen afterwards must be exactly as before.
                          a->lstNameItems->setCurrentRow(a->lstNameItems->count() - 1); // 监理单位
                          a->lbledtName->setText(QStringLiteral("改名"));
                          a->lbledtNameChange();
                          a->btnAddClick();
                          return ScriptedAnswerer::click(a, QStringLiteral("btnCancel")) ? a->result() : -1;
                      });
                  answers.expectForm(QStringLiteral("TformAdvancedCommonNames"))
                      .withForm<TformAdvancedCommonNames>([](TformAdvancedCommonNames *a) {
                          // The second session deletes the last entry and saves. The variables
                          // dialog then has one name fewer and reselects index 0.
                          a->lstNameItems->setCurrentRow(a->lstNameItems->count() - 1);
                          ScriptedAnswerer inner;
                          inner.expect(Modal::Kind::MessageDialog).reply(6);
                          a->btnDeleteClick();
                          return ScriptedAnswerer::click(a, QStringLiteral("btnSave")) ? a->result() : -1;
                      });
                  ScriptedAnswerer::click(d, QStringLiteral("btnAdvanced"));
                  EXPECT_EQ(d->Names().last(), QStringLiteral("监理单位"));
                  EXPECT_EQ(d->Names().size(), before.size());
                  ScriptedAnswerer::click(d, QStringLiteral("btnAdvanced"));
                  EXPECT_EQ(d->Names().size(), before.size() - 1);
                  EXPECT_EQ(d->CurrentIndex(), 0);
                  return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
              }),
              1);
    // OK writes the shortened list back, and the removed name then reads as an empty value.
    EXPECT_EQ(project->properties, before.mid(0, before.size() - 1));
    EXPECT_EQ(project->GetProperty(QStringLiteral("监理单位")), QString());
}

TEST_F(ProjectVariablesTest, AProjectWithoutVariablesStoresNoValue) {
    // The project starts with a single property line, so deleting it in the advanced dialog leaves
    // no variables at all.
    project->properties = {QStringLiteral("临时=1")};
    EXPECT_EQ(Run([](TformProjectVar *d) {
                  ScriptedAnswerer answers;
                  answers.expectForm(QStringLiteral("TformAdvancedCommonNames"))
                      .withForm<TformAdvancedCommonNames>([](TformAdvancedCommonNames *a) {
                          a->lstNameItems->setCurrentRow(0);
                          ScriptedAnswerer inner;
                          inner.expect(Modal::Kind::MessageDialog).reply(6);
                          a->btnDeleteClick();
                          return ScriptedAnswerer::click(a, QStringLiteral("btnSave")) ? a->result() : -1;
                      });
                  ScriptedAnswerer::click(d, QStringLiteral("btnAdvanced"));
                  // With no names the combo box has nothing selected. Text typed into the value
                  // field has no name to be stored under, and OK still returns 1 with the property
                  // list empty.
                  EXPECT_EQ(d->CurrentIndex(), -1);
                  EXPECT_EQ(d->cbbName->count(), 0);
                  d->edtName->setText(QStringLiteral("无处存放"));
                  return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
              }),
              1);
    EXPECT_TRUE(project->properties.isEmpty());
}

} // namespace
