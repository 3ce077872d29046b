// Cells bound to project properties: binding, locking and unlocking, the
// refresh, and the offer to change a property for every open worksheet.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "ProjectFile.h"
#include "ReadOnlyFolder.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TestHome.h"
#include "TformDocument.h"
#include "TformProjPropList.h"
#include "Utility.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace worksheettest;

namespace {

const QString CompanyName = QStringLiteral("施工单位");
const QString ProjectName = QStringLiteral("工程名称");
// Exact text of the question asked when a bound 施工单位 cell gets a new value.
const QString UpdateQuestion = QStringLiteral("是否修改“工程属性”中\"施工单位\"属性内容？");
// Asked only after the update question is answered No.
const QString LockQuestion = QStringLiteral("是否锁定该单元格？（锁定后禁止依据工程属性内容自动修改）");

class BoundCellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This fixture fails rather than skips, and it also needs a template that binds project
        // properties.
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        ASSERT_NE(env.boundTemplate, 0) << "no template binds the project's name";
        // The project's name, 滨江花园, is the text a cell bound to 工程名称 shows.
        project = env.NewProject(QStringLiteral("滨江花园"));
        worksheet = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖一段"));
        doc = env.Open(project, worksheet);
        cell = doc->docCell;
        // The first cell on the current sheet bound to 施工单位 is kept; an empty name means none has
        // been found yet.
        for (const BoundCell &b : BoundCells(cell))
            if (b.sheet == cell->GetCurSheet() && b.name == CompanyName && company.name.isEmpty())
                company = b;
        ASSERT_FALSE(company.name.isEmpty());
    }

    QString Text(const BoundCell &b) { return cell->GetCellString(b.col, b.row, b.sheet); }
    void MoveTo(const BoundCell &b) { cell->MoveToCell(b.col, b.row); }
    // The number of "properties" lines named name.
    int PropertyLines(const QString &name) {
        int n = 0;
        for (const QString &line : std::as_const(project->properties))
            n += line.startsWith(name + u'=') ? 1 : 0;
        return n;
    }

    WorksheetEnvironment env;
    ScriptedAnswerer answers;
    ProjectFile *project = nullptr;
    double worksheet = 0;
    TformDocument *doc = nullptr;
    TCell *cell = nullptr;
    // An empty name marks that no bound cell has been found.
    BoundCell company{0, 0, 0, QString()};
};

// Accepting the property list with 工程名称 selected rebinds the cell, fills in the project name and
// marks the window modified.
TEST_F(BoundCellsTest, RebindingFollowsTheNewProperty) {
    MoveTo(company);
    doc->SetDocModified(false);
    answers.expectForm(QStringLiteral("TformProjPropList")).withForm<TformProjPropList>([](TformProjPropList *form) {
        // The item is added if the list lacks it, so setCurrentIndex never gets -1.
        if (form->cbbProjPropList->findText(ProjectName) < 0)
            form->cbbProjPropList->addItem(ProjectName);
        form->cbbProjPropList->setCurrentIndex(form->cbbProjPropList->findText(ProjectName));
        return int(QDialog::Accepted);
    });
    doc->actionCellAsProjectProp->trigger();
    EXPECT_EQ(GetCellTypeAttr(cell, company.sheet, company.col, company.row), ProjectName);
    EXPECT_EQ(Text(company), QStringLiteral("滨江花园"));
    EXPECT_TRUE(doc->modified);

    // RefreshPropertyCells rewrites the rebound cell from the changed property.
    project->SetProperty(ProjectName, QStringLiteral("滨江花园二期"));
    doc->RefreshPropertyCells();
    EXPECT_EQ(Text(company), QStringLiteral("滨江花园二期"));

    // Cancel changes nothing.
    answers.expectForm(QStringLiteral("TformProjPropList")).reply(QDialog::Rejected);
    doc->actionCellAsProjectProp->trigger();
    EXPECT_EQ(GetCellTypeAttr(cell, company.sheet, company.col, company.row), ProjectName);
}

TEST_F(BoundCellsTest, LockingAndUnlockingTheCurrentCell) {
    MoveTo(company);
    doc->SetDocModified(false);
    // While the cell is unlocked, the menu item carries the lock action's text; after locking it
    // shows the unlock text.
    EXPECT_EQ(doc->mnuLockCell->text(), doc->actionCellLock->text());
    doc->mnuLockCell->trigger();
    EXPECT_TRUE(IsCellLocked(cell, company.sheet, company.col, company.row));
    EXPECT_EQ(doc->mnuLockCell->text(), QStringLiteral("解除单元格锁定(&U)"));
    EXPECT_TRUE(doc->modified);

    // Only the unlock action applies now; locking again is refused.
    EXPECT_FALSE(doc->actionCellLock->isEnabled());
    // Locking a locked cell through the execute slot reports it, with an empty caption.
    answers.expectMessageDialog(QStringLiteral("该单元格已经被锁定，不必再次锁定。")).caption(QString()).reply(mrOk);
    doc->actionCellLockExecute(nullptr);

    // A locked cell keeps its text through a refresh; unlocking shows the
    // settings' text for the property, "" without one.
    cell->SetCellString(company.col, company.row, company.sheet, QStringLiteral("自填"));
    // The locked cell keeps 自填 through the refresh.
    doc->RefreshPropertyCells();
    EXPECT_EQ(Text(company), QStringLiteral("自填"));
    // Unlocking stores Locked=false and shows "", because the settings hold no text for 施工单位 yet.
    doc->mnuLockCell->trigger();
    EXPECT_FALSE(IsCellLocked(cell, company.sheet, company.col, company.row));
    EXPECT_EQ(GetCellNoteValue(cell, company.sheet, company.col, company.row, QStringLiteral("Locked")),
              QStringLiteral("false"));
    EXPECT_EQ(Text(company), QString());
    EXPECT_EQ(doc->mnuLockCell->text(), QStringLiteral("单元格锁定(&K)"));

    // Unlocking a cell that is not locked is refused with a message.
    answers.expectMessageDialog(QStringLiteral("该单元格没有被锁定，不能解锁。")).reply(mrOk);
    doc->actionCellUnlockExecute(nullptr);

    // With the settings holding "甲;乙单位", unlocking shows the text after the semicolon, 乙单位.
    TIniFile(AppFolder::settingsFile()).WriteString(QStringLiteral("SysProperty"), CompanyName, QStringLiteral("甲;乙单位"));
    doc->LockCell(company.sheet, company.col, company.row);
    doc->actionCellUnlockExecute(nullptr);
    EXPECT_EQ(Text(company), QStringLiteral("乙单位"));

    // An unbound cell keeps its text when unlocked.
    cell->MoveToCell(1, 1);
    // Sheet 0, cell (1,1) has no binding, so lock and unlock must leave its text as it is.
    cell->SetCellString(1, 1, 0, QStringLiteral("备注"));
    doc->actionCellLock->trigger();
    doc->actionCellUnlock->trigger();
    EXPECT_EQ(cell->GetCellString(1, 1, 0), QStringLiteral("备注"));
}

// The refresh changes neither the locked cell nor the unbound one, and it does not mark the window
// modified.
TEST_F(BoundCellsTest, RefreshSkipsLockedAndUnboundCellsAndKeepsTheWindowUnmodified) {
    doc->LockCell(company.sheet, company.col, company.row);
    cell->SetCellString(company.col, company.row, company.sheet, QStringLiteral("自填"));
    cell->SetCellString(1, 1, 0, QStringLiteral("备注"));
    doc->SetDocModified(false);
    project->SetProperty(CompanyName, QStringLiteral("新单位"));
    doc->RefreshPropertyCells();
    EXPECT_EQ(Text(company), QStringLiteral("自填"));
    EXPECT_EQ(cell->GetCellString(1, 1, 0), QStringLiteral("备注"));
    EXPECT_FALSE(doc->modified);
    // Every unlocked 施工单位 cell must take the new value, and the template must have at least one
    // besides the locked cell.
    int refreshed = 0;
    for (const BoundCell &b : BoundCells(cell))
        if (!IsCellLocked(cell, b.sheet, b.col, b.row) && b.name == CompanyName) {
            EXPECT_EQ(Text(b), QStringLiteral("新单位"));
            ++refreshed;
        }
    EXPECT_GT(refreshed, 0);
}

// Answering Yes sets the property and refreshes every open worksheet of the project.
TEST_F(BoundCellsTest, YesUpdatesEveryOpenWorksheetOfTheProject) {
    const double second = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖二段"));
    TformDocument *other = env.Open(project, second);
    ASSERT_EQ(project->documents.size(), 2);
    env.main.progress.clear();
    answers.expectMessageDialog(UpdateQuestion).caption(QStringLiteral("确认")).reply(mrYes);
    doc->OfferPropertyUpdate(company.sheet, company.col, company.row, CompanyName, QStringLiteral("新单位"));
    EXPECT_EQ(project->GetProperty(CompanyName), QStringLiteral("新单位"));
    for (const BoundCell &b : BoundCells(other->docCell))
        if (b.name == CompanyName) {
            EXPECT_EQ(other->docCell->GetCellString(b.col, b.row, b.sheet), QStringLiteral("新单位"));
        }
    EXPECT_EQ(Text(company), QStringLiteral("新单位"));
    // One progress line per window in the order they were opened, 50 then 100, then a closing 0
    // line that counts 2 worksheets.
    ASSERT_EQ(env.main.progress.size(), 3);
    EXPECT_EQ(env.main.progress.at(0), QStringLiteral("50 正在更新工作表 土方开挖一段"));
    EXPECT_EQ(env.main.progress.at(1), QStringLiteral("100 正在更新工作表 土方开挖二段"));
    EXPECT_EQ(env.main.progress.at(2), QStringLiteral("0 更新所有工作表完成，共更新2篇工作表。"));
}

// No to the update keeps the value the new project gave the property, and Yes to the next question
// locks the cell.
TEST_F(BoundCellsTest, NoOffersTheLock) {
    answers.expectMessageDialog(UpdateQuestion).reply(mrNo);
    answers.expectMessageDialog(LockQuestion).caption(QStringLiteral("确认")).reply(mrYes);
    doc->OfferPropertyUpdate(company.sheet, company.col, company.row, CompanyName, QStringLiteral("新单位"));
    EXPECT_EQ(project->GetProperty(CompanyName), QStringLiteral("岚衡建设集团"));
    EXPECT_TRUE(IsCellLocked(cell, company.sheet, company.col, company.row));

    // The cell is unlocked first, so that answering No to both questions shows it stays unlocked.
    answers.expectMessageDialog(UpdateQuestion).reply(mrNo);
    answers.expectMessageDialog(LockQuestion).reply(mrNo);
    doc->UnlockCell(company.sheet, company.col, company.row);
    doc->OfferPropertyUpdate(company.sheet, company.col, company.row, CompanyName, QStringLiteral("新单位"));
    EXPECT_FALSE(IsCellLocked(cell, company.sheet, company.col, company.row));
}

// With information dialogs off, no question is asked and the property changes at once.
TEST_F(BoundCellsTest, WithInformationDialogsOffThePropertyChangesWithoutAWindow) {
    env.main.informationShown = false;
    doc->OfferPropertyUpdate(company.sheet, company.col, company.row, CompanyName, QStringLiteral("新单位"));
    EXPECT_EQ(project->GetProperty(CompanyName), QStringLiteral("新单位"));
    EXPECT_EQ(answers.questions().size(), 0);
}

// CR LF, a lone CR and a lone LF each become a space; the '=' stays inside the value, so no line
// named b appears.
TEST_F(BoundCellsTest, ALineBreakInTheValueAddsNoPropertyLine) {
    env.main.informationShown = false;
    const qsizetype lines = project->properties.size();
    doc->OfferPropertyUpdate(company.sheet, company.col, company.row, CompanyName, QStringLiteral("a\r\nb=c\rd\ne"));
    EXPECT_EQ(project->properties.size(), lines);
    EXPECT_EQ(project->GetProperty(CompanyName), QStringLiteral("a b=c d e"));
    EXPECT_EQ(PropertyLines(CompanyName), 1);
    EXPECT_EQ(PropertyLines(QStringLiteral("b")), 0);
}

// Each progress step closes or destroys windows while the update loops over them.
TEST_F(BoundCellsTest, WindowsClosedDuringTheProgressDoNotBreakTheLoop) {
    const double second = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖二段"));
    const double third = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖三段"));
    QPointer<TformDocument> other = env.Open(project, second);
    QPointer<TformDocument> last = env.Open(project, third);
    QPointer<TformDocument> self = doc;
    env.main.informationShown = false;
    env.main.onProgress = [&](const QString &) {
        if (other)
            other->CloseWindow();
        if (last)
            last->DestroyWindow();
        // The calling window stays until its offer is done.
        EXPECT_FALSE(self->CloseWindow());
        self->DestroyWindow();
    };
    doc->OfferPropertyUpdate(company.sheet, company.col, company.row, CompanyName, QStringLiteral("新单位"));
    env.main.onProgress = nullptr;
    // Deferred deletions run here, after which the QPointers of the destroyed windows are null.
    WorksheetEnvironment::FlushDeletes();
    EXPECT_TRUE(other.isNull());
    EXPECT_TRUE(last.isNull());
    EXPECT_TRUE(self.isNull()) << "destroyed once the offer was done";
    EXPECT_EQ(project->GetProperty(CompanyName), QStringLiteral("新单位"));
}

TEST_F(BoundCellsTest, AnArchiveWriteFailureIsReportedAndTheProjectStaysModified) {
    const QString workingCopy = project->tempFileName;
    // A working copy in a folder that takes no new file.
    QTemporaryDir folder;
    // The working copy is moved into a temporary folder, which is then made read-only.
    project->tempFileName = folder.filePath(QStringLiteral("locked.kpt"));
    ASSERT_TRUE(QFile::copy(workingCopy, project->tempFileName));
    ReadOnlyFolder locked(folder.path());
    // Some systems let a folder take files whatever its permissions, so the test cannot run there.
    if (!locked.refuses())
        GTEST_SKIP() << "a folder here takes files whatever its permissions";
    // Cleared first, so the expectation below shows that the failure is what marks the project
    // modified.
    project->SetModified(false);
    const double second = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖二段"));
    TformDocument *other = env.Open(project, second);
    env.main.informationShown = false;
    // The write failure is reported by one error message.
    answers.expectMessageDialog(QStringLiteral("工程属性没有写入工程文件，将在下次保存工程时写入。"))
        .caption(QStringLiteral("错误"))
        .reply(mrOk);
    doc->OfferPropertyUpdate(company.sheet, company.col, company.row, CompanyName, QStringLiteral("新单位"));
    // The copy is deleted and the original working copy path is put back.
    QFile::remove(project->tempFileName);
    project->tempFileName = workingCopy;
    EXPECT_TRUE(project->modified);
    EXPECT_EQ(project->GetProperty(CompanyName), QStringLiteral("新单位"));
    // The other window is still refreshed even though the write failed.
    for (const BoundCell &b : BoundCells(other->docCell))
        if (b.name == CompanyName && !IsCellLocked(other->docCell, b.sheet, b.col, b.row)) {
            EXPECT_EQ(other->docCell->GetCellString(b.col, b.row, b.sheet), QStringLiteral("新单位"));
        }
}

} // namespace
