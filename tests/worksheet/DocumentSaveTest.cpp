// Saving and closing worksheet windows: the workbook and its Jj flag, the
// modified mark and the bar picture, the close question with each answer,
// the recent-worksheet list, the preview window, the project's own save and
// close, and the evaluation that follows a save.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DocumentPassword.h"
#include "EvaluationHook.h"
#include "KeyText.h"
#include "ProjectFile.h"
#include "ProjectIdentity.h"
#include "QxSpeedButton.h"
#include "RecentDocuments.h"
#include "RegistryKeys.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TRegistry.h"
#include "TTable.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// One recent-document entry as read back from the registry: the subkey's own name and the four
// string values stored under it.
struct RecentEntry {
    QString name, project, docname, pt, time;
};

// Reads every subkey under the recent-documents key of HKEY_LOCAL_MACHINE into a list. When the
// key cannot be opened it returns an empty list rather than failing, so tests can compare sizes
// before any close has written an entry.
QList<RecentEntry> RecentEntries() {
    QList<RecentEntry> entries;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // OpenKey with false does not create the key, so a list that was never written stays absent
    // here.
    if (!reg.OpenKey(RegistryKeys::RecentDocuments(), false))
        return entries;
    QStringList names;
    reg.GetKeyNames(names);
    for (const QString &name : names) {
        TRegistry sub(HKEY_LOCAL_MACHINE);
        // Each name came from GetKeyNames a moment before, so failing to open it is a test failure
        // rather than a skipped entry.
        EXPECT_TRUE(sub.OpenKey(RegistryKeys::RecentDocuments() + u'\\' + name, false));
        entries.append({name, sub.ReadString(QStringLiteral("project")), sub.ReadString(QStringLiteral("docname")),
                        sub.ReadString(QStringLiteral("pt")), sub.ReadString(QStringLiteral("time"))});
    }
    return entries;
}

// Writes a recent entry straight under the given subkey name, without going through
// RecentDocuments::Add. This lets a test choose names, keys and times the product would not write
// itself, such as a time that is not a number. The docname is the name with a fixed prefix.
void AddRawRecentEntry(const QString &name, const QString &project, const QString &pt, const QString &time) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // Passing true creates the subkey. An ASSERT in a void helper only returns from the helper,
    // not from the calling test.
    ASSERT_TRUE(reg.OpenKey(RegistryKeys::RecentDocuments() + u'\\' + name, true));
    reg.WriteString(QStringLiteral("time"), time);
    reg.WriteString(QStringLiteral("project"), project);
    reg.WriteString(QStringLiteral("docname"), QStringLiteral("表") + name);
    reg.WriteString(QStringLiteral("pt"), pt);
}

// Each test starts from a new project holding one worksheet made from the bound template. The
// fixture's file is that worksheet's workbook on disk.
class DocumentSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        project = env.NewProject(QStringLiteral("滨江花园"));
        worksheet = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖一段"));
        // file is the path the worksheet's saves write to. SavedText reads it back to show what a
        // save really put on disk.
        file = coretest::WorksheetFile(project, worksheet);
    }

    // Gives the project a file of its own (the save asks for it).
    void SaveProjectAs(const QString &name) {
        // The project has no file yet, so its save asks for one through the save-file dialog. The
        // scripted answer supplies a path in the temporary folder.
        answers.expectSaveFile().replyFile(files.filePath(name));
        ASSERT_EQ(project->Save(false), 1);
        ASSERT_TRUE(project->hasFile);
    }

    // A person's change of cell (1, 1) of the first sheet.
    static void Edit(TformDocument *doc, const QString &text) {
        // Sets the text and then calls the change handler, as a person's edit would. The handler
        // is what marks the window and the project modified.
        doc->docCell->SetCellString(1, 1, 0, text);
        doc->docCellChangeCell(doc->docCell, 1, 1, text);
    }

    // Opens the saved workbook with the document password and returns cell (1, 1) of sheet 0. It
    // shows the file's content, not what the open window holds.
    QString SavedText() const { return ReadWorkbook(file, GetDocumentPassword())->GetCellString(1, 1, 0); }

    // answers scripts every modal dialog. pending() counts expectations not yet met, and
    // questions() records those that were asked.
    ScriptedAnswerer answers;
    WorksheetEnvironment env;
    QTemporaryDir files;
    ProjectFile *project = nullptr;
    double worksheet = 0;
    QString file;
};

TEST_F(DocumentSaveTest, AnEditMarksTheWindowAndTheProjectAndASaveClearsBoth) {
    TformDocument *doc = env.Open(project, worksheet);
    // The project's mark is cleared first, so the test shows that the edit alone sets it again.
    project->SetModified(false);
    Edit(doc, QStringLiteral("开挖深度2.5米"));
    EXPECT_TRUE(doc->modified);
    EXPECT_TRUE(ShowsIcon(doc->windowButton, QStringLiteral(":/UnSaveIcon")));
    EXPECT_TRUE(project->modified);
    // On the project's navigator tab, image index 1 is the picture these tests expect for a
    // modified project.
    EXPECT_EQ(env.navigator.images.value(project->tabSheet), 1);
    // qualified is set false before the save, and the record's Jj field read after the save is
    // false.
    doc->qualified = false;

    // Triggering the action is a person's save. Unlike the handler called with a null sender in
    // the next test, it clears the mark and restores the saved picture.
    doc->docSaveAction->trigger();
    EXPECT_EQ(SavedText(), QStringLiteral("开挖深度2.5米"));
    EXPECT_FALSE(RecordField(project, worksheet, QStringLiteral("Jj")).toBool());
    EXPECT_FALSE(doc->modified);
    EXPECT_FALSE(doc->saving);
    EXPECT_TRUE(ShowsIcon(doc->windowButton, QStringLiteral(":/SaveIcon")));
    // The worksheet stays open on its file; the project still has to be saved.
    EXPECT_EQ(doc->docCell->GetFileName(), file);
    // The worksheet's save writes only its workbook, so the project itself stays modified.
    EXPECT_TRUE(project->modified);
}

TEST_F(DocumentSaveTest, TheAutoSavePathWritesButKeepsTheMark) {
    TformDocument *doc = env.Open(project, worksheet);
    Edit(doc, QStringLiteral("自动保存"));
    // Called with a null sender, this is the automatic-save path. The text reaches the file, but
    // the window keeps its mark and the unsaved picture, so a later close still asks.
    doc->docSaveActionExecute(nullptr);
    EXPECT_EQ(SavedText(), QStringLiteral("自动保存"));
    EXPECT_TRUE(doc->modified);
    EXPECT_TRUE(ShowsIcon(doc->windowButton, QStringLiteral(":/UnSaveIcon")));
}

TEST_F(DocumentSaveTest, AnUnchangedWorksheetIsNotWritten) {
    TformDocument *doc = env.Open(project, worksheet);
    // With Jj false in the record and no edit in the window, the save has nothing to write.
    SetRecordField(project, worksheet, QStringLiteral("Jj"), false);
    const QDateTime written = QFileInfo(file).lastModified();
    // With the file read-only, a returned 1 together with an unchanged timestamp shows that no
    // write was attempted.
    QFile::setPermissions(file, QFileDevice::ReadOwner); // any write would fail
    EXPECT_EQ(doc->SaveDocument(false), 1);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    EXPECT_FALSE(RecordField(project, worksheet, QStringLiteral("Jj")).toBool());
    // The skipped save asks no question either.
    EXPECT_TRUE(answers.questions().isEmpty());
}

TEST_F(DocumentSaveTest, ASaveAskedForDuringASaveRunsAfterItInsteadOfWaiting) {
    TformDocument *doc = env.Open(project, worksheet);
    const QString before = SavedText();
    Edit(doc, QStringLiteral("第一次"));
    // Without its record the save stops at a message, with the save under way.
    project->table->SetFiltered(false);
    ASSERT_TRUE(project->table->FindKey({worksheet}));
    project->table->Delete();

    const QString noRecord =
        QStringLiteral("保存工作表“土方开挖一段”没有完成。\n工程里没有这个工作表的记录，不能记下它的评定结果。");
    int nested = -1;
    bool savingInside = false;
    // The handler plays a person: while the outer save's message is shown, with saving still true,
    // it edits again and asks for a save. That nested call returns 1 at once, and its save runs
    // only after the outer one ends. This is why a second, identical message is expected next.
    answers.expectMessageDialog(noRecord).handle([&](const Modal::Question &) {
        savingInside = doc->saving;
        Edit(doc, QStringLiteral("第二次"));
        nested = doc->SaveDocument(false); // a save command while the message is shown
        Modal::Answer answer;
        answer.result = mrOk;
        return answer;
    });
    answers.expectMessageDialog(noRecord).reply(mrOk);
    // The outer save returns 0 because the worksheet's record is gone.
    EXPECT_EQ(doc->SaveDocument(true), 0);
    EXPECT_TRUE(savingInside);
    EXPECT_EQ(nested, 1);
    // The deferred save ran (its own message); without its verdict stored,
    // like the first, it put back the workbook it found, and the mark stays.
    EXPECT_EQ(SavedText(), before);
    EXPECT_TRUE(doc->modified);
    EXPECT_FALSE(doc->saving);
    // Exactly two messages were asked: the outer save's and the deferred save's. A third would
    // mean the nested call had also run on its own.
    EXPECT_EQ(answers.questions().size(), 2);
}

// A verdict the project's table cannot take: the person's save says so,
// with the reason, and is no save: the mark and the bar picture stay, and
// the project's own save stops at the worksheet.
TEST_F(DocumentSaveTest, AVerdictTheTableCannotTakeLeavesTheWorksheetUnsaved) {
    TformDocument *doc = env.Open(project, worksheet);
    TTable *table = project->table.get();
    const QString tableName = table->TableName();
    // Each case breaks the table in one way and mends it after the save. reason is the second line
    // of the expected message, and detailed says whether the message carries a detail text.
    const struct {
        const char *what;
        std::function<void()> breakIt, mendIt;
        QString reason;
        bool detailed;
    } cases[] = {
        {"the table cannot be read",
         [&] {
             // The table is closed and pointed at another name; mendIt restores the old name and
             // reopens it.
             table->Close();
             table->SetTableName(QStringLiteral("没有的表.DB"));
         },
         [&] {
             table->SetTableName(tableName);
             table->Open();
         },
         QStringLiteral("工程的工作表记录不能写入，不能记下它的评定结果。"), true},
        {"the record is gone",
         [&] {
             // The record is removed as in the earlier test. Nothing mends it, so it stays gone
             // for the project save at the end.
             table->SetFiltered(false);
             ASSERT_TRUE(table->FindKey({worksheet}));
             table->Delete();
         },
         [] {}, QStringLiteral("工程里没有这个工作表的记录，不能记下它的评定结果。"), false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // Each case writes its own description as the cell text, so every pass is a real change.
        Edit(doc, QString::fromUtf8(k.what));
        k.breakIt();
        answers.expectMessageDialog(QStringLiteral("保存工作表“土方开挖一段”没有完成。\n") + k.reason)
            .caption(QStringLiteral("错误"))
            .icon(mkError)
            .reply(mrOk);
        // mendIt runs after the trigger, so the table is back in order before the next case and
        // before the project save below.
        doc->docSaveAction->trigger();
        k.mendIt();
        EXPECT_EQ(answers.pending(), 0);
        // The detail is empty exactly when the case is not marked detailed.
        EXPECT_EQ(answers.questions().last().detail.isEmpty(), !k.detailed);
        EXPECT_TRUE(doc->modified);
        EXPECT_TRUE(ShowsIcon(doc->windowButton, QStringLiteral(":/UnSaveIcon")));
    }

    // The record is still missing, so the project's save stops at this modified worksheet with the
    // same reason. It reports Failed, and both marks stay.
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("工程里没有这个工作表的记录")).reply(mrOk);
    EXPECT_EQ(project->Save(false), 0);
    EXPECT_EQ(project->LastSaveOutcome(), ProjectFile::SaveOutcome::Failed);
    EXPECT_TRUE(doc->modified);
    EXPECT_TRUE(project->modified);
}

// A save whose verdict the table cannot take changes nothing: the workbook
// file is at once as it was before the save (the last save, or what an
// automatic save wrote since), nothing is left beside it, and a close
// without saving leaves the last save, which the worksheet opens with again.
TEST_F(DocumentSaveTest, ASaveWhoseVerdictCannotBeStoredLeavesTheLastSave) {
    TTable *table = project->table.get();
    const QString tableName = table->TableName();
    // The files kept aside beside others: hidden, with a random ending.
    const auto aside = [folder = QFileInfo(file).absolutePath()] {
        return QDir(folder).entryList({QStringLiteral(".*.~*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    };
    // The loop runs once after a person's save and once after an automatic save has written over
    // it. The file the failed save must restore differs between the two: the first text or the
    // auto-saved text.
    for (const bool autoSaved : {false, true}) {
        SCOPED_TRACE(autoSaved ? "after an automatic save" : "after a save");
        QPointer<TformDocument> doc = env.Open(project, worksheet);
        Edit(doc, QStringLiteral("上次保存"));
        // A person's save of the first text. This is what a close without saving falls back to,
        // even when an automatic save came after it.
        ASSERT_EQ(doc->SaveDocument(false), 1);
        QString before = QStringLiteral("上次保存");
        if (autoSaved) {
            Edit(doc, QStringLiteral("自动保存的"));
            doc->docSaveActionExecute(nullptr);
            before = QStringLiteral("自动保存的");
            ASSERT_EQ(SavedText(), before);
        }
        // What already lies beside the file is recorded first, so the check below compares the two
        // lists rather than expecting none.
        const QStringList keptAside = aside();

        Edit(doc, QStringLiteral("不要的修改"));
        // The table is broken as in the "cannot be read" case, so the verdict cannot be stored.
        table->Close();
        table->SetTableName(QStringLiteral("没有的表.DB"));
        answers.expectMessageDialog(
                   QStringLiteral("保存工作表“土方开挖一段”没有完成。\n工程的工作表记录不能写入，不能记下它的评定结果。"))
            .reply(mrOk);
        doc->docSaveAction->trigger();
        table->SetTableName(tableName);
        table->Open();
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_TRUE(doc->modified);
        // The file is back to the last write of either kind, not the rejected edit.
        EXPECT_EQ(SavedText(), before);
        EXPECT_EQ(aside(), keptAside);

        answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrNo);
        ASSERT_TRUE(doc->CloseWindow());
        // FlushDeletes runs the closed window's deferred deletion, so the QPointer becomes null
        // and the next Open builds a new window.
        WorksheetEnvironment::FlushDeletes();
        // In both passes, the close without saving leaves the person's save text, even when the
        // file held the auto-saved text just before.
        EXPECT_EQ(SavedText(), QStringLiteral("上次保存"));
        TformDocument *reopened = env.Open(project, worksheet);
        EXPECT_EQ(reopened->docCell->GetCellString(1, 1, 0), QStringLiteral("上次保存"));
        EXPECT_FALSE(reopened->modified);
        ASSERT_TRUE(reopened->CloseWindow());
        WorksheetEnvironment::FlushDeletes();
    }
}

TEST_F(DocumentSaveTest, AFailedWriteIsReportedAndKeepsTheChanges) {
    TformDocument *doc = env.Open(project, worksheet);
    Edit(doc, QStringLiteral("写不进去"));
    // Pointing documentPath into a folder that is not there makes the write itself fail.
    doc->documentPath = files.filePath(QStringLiteral("没有的文件夹/x.cll"));
    // The message names the worksheet's place in the project, from WorksheetPlace, not the file
    // path.
    answers.expectMessageDialog(QStringLiteral("保存工作表“土方开挖一段”发生错误。\n（%1）\n文件夹不存在。")
                                    .arg(project->WorksheetPlace(worksheet)))
        .caption(QStringLiteral("错误"))
        .icon(mkError)
        .buttons(mbOK)
        .reply(mrOk);
    EXPECT_EQ(doc->SaveDocument(false), 0);
    EXPECT_TRUE(doc->modified);
    EXPECT_FALSE(doc->saving);
    // The working copy's file is for the detail only.
    const QString detail = answers.questions().value(0).detail;
    // The detail starts with the folder error naming the path, followed by an errorcode line with
    // a negative code, and ends with the filename line. Its lines are separated by CR LF.
    EXPECT_TRUE(detail.startsWith(QStringLiteral("文件夹不存在，不能写入“%1”。\r\nerrorcode=-").arg(doc->documentPath)))
        << detail.toStdString();
    EXPECT_TRUE(detail.endsWith(QStringLiteral("\r\nfilename=") + doc->documentPath)) << detail.toStdString();
}

TEST_F(DocumentSaveTest, PreviewsCannotBeSaved) {
    // Kind 2 previews the bound template and kind 3 the worksheet; neither can be saved.
    for (const quint8 kind : {quint8(2), quint8(3)}) {
        TformDocument *preview = env.Preview(project, kind, kind == 2 ? env.boundTemplate : worksheet);
        answers.expectMessageDialog(QStringLiteral("本操作不被支持。")).icon(mkError).buttons(mbOK).reply(mrOk);
        // Calling the handler directly, with the action as sender, shows the refusal once per
        // kind.
        preview->docSaveActionExecute(preview->docSaveAction);
        // The disabled action does nothing at all.
        preview->docSaveAction->trigger();
    }
    // Nothing expected is left over: each kind showed exactly one refusal, and the triggers showed
    // none.
    EXPECT_EQ(answers.pending(), 0);
}

TEST_F(DocumentSaveTest, ClosingAModifiedWorksheetFollowsTheAnswer) {
    // The project has a file, so the close does not first ask for the project's file, unlike the
    // never-saved case below.
    SaveProjectAs(QStringLiteral("滨江花园.kpj"));
    struct Case {
        int answer;
        bool closes, saved;
    };
    // Yes saves and closes, No closes without saving, and Cancel keeps the window; saved says
    // whether the edit reaches the file.
    for (const Case &c : {Case{mrYes, true, true}, Case{mrNo, true, false}, Case{mrCancel, false, false}}) {
        SCOPED_TRACE(c.answer);
        const QString before = SavedText();
        QPointer<TformDocument> doc = env.Open(project, worksheet);
        Edit(doc, QStringLiteral("答案%1").arg(c.answer));
        // The number of entries before the close, to show that a cancelled close adds none.
        const int entries = int(RecentEntries().size());
        answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？"))
            .caption(QStringLiteral("确认保存"))
            .icon(mkQuestion)
            .buttons(mbYes | mbNo | mbCancel)
            .reply(c.answer);
        EXPECT_EQ(doc->CloseWindow(), c.closes);
        WorksheetEnvironment::FlushDeletes();
        EXPECT_EQ(doc.isNull(), c.closes);
        EXPECT_EQ(SavedText(), c.saved ? QStringLiteral("答案%1").arg(c.answer) : before);
        // The worksheet's own workbook is never deleted by closing.
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(project->documents.isEmpty(), c.closes);
        // The worksheet is listed once however often it closes.
        EXPECT_EQ(RecentEntries().size(), c.closes ? 1 : entries);
        // A cancelled close leaves the window modified, with its button still on the bar. The mark
        // is cleared by hand, so the window closes without a question before the next case.
        if (!c.closes) {
            EXPECT_TRUE(doc->modified);
            EXPECT_TRUE(env.controller->windowButtons.contains(doc->windowButton));
            doc->SetDocModified(false);
            EXPECT_TRUE(doc->CloseWindow());
            WorksheetEnvironment::FlushDeletes();
        }
    }
    // The single entry names the project's file, the worksheet's name and the worksheet's key as
    // text from KeyText::FromDouble.
    const QList<RecentEntry> recent = RecentEntries();
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.first().project, project->GetFileName());
    EXPECT_EQ(recent.first().docname, QStringLiteral("土方开挖一段"));
    EXPECT_EQ(recent.first().pt, KeyText::FromDouble(worksheet));
    EXPECT_TRUE(env.controller->windowButtons.isEmpty());
}

TEST_F(DocumentSaveTest, ACloseWhoseSaveFailsKeepsTheWindowWithItsChanges) {
    SaveProjectAs(QStringLiteral("滨江花园.kpj"));
    QPointer<TformDocument> doc = env.Open(project, worksheet);
    Edit(doc, QStringLiteral("保留"));
    doc->documentPath = files.filePath(QStringLiteral("没有的文件夹/x.cll"));
    answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("保存工作表“土方开挖一段”发生错误。\n（%1）\n文件夹不存在。")
                                    .arg(project->WorksheetPlace(worksheet)))
        .reply(mrOk);
    // Yes followed by a failed write: CloseWindow returns false, and the window keeps its edit and
    // its place in the project. No recent entry is written, because no close happened.
    EXPECT_FALSE(doc->CloseWindow());
    WorksheetEnvironment::FlushDeletes();
    ASSERT_FALSE(doc.isNull());
    EXPECT_TRUE(doc->modified);
    EXPECT_EQ(doc->docCell->GetCellString(1, 1, 0), QStringLiteral("保留"));
    EXPECT_EQ(project->documents.size(), 1);
    EXPECT_TRUE(RecentEntries().isEmpty());
}

TEST_F(DocumentSaveTest, ClosingInANeverSavedProjectSavesTheProjectFirst) {
    QPointer<TformDocument> doc = env.Open(project, worksheet);
    Edit(doc, QStringLiteral("新工程"));
    // Yes, then the project's file dialog is cancelled: the window stays.
    answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrYes);
    // Cancelling the project's file dialog stops the close, since the worksheet's save needs the
    // project to have a file first.
    answers.expectSaveFile().cancel();
    EXPECT_FALSE(doc->CloseWindow());
    WorksheetEnvironment::FlushDeletes();
    ASSERT_FALSE(doc.isNull());
    EXPECT_FALSE(project->hasFile);
    EXPECT_TRUE(RecentEntries().isEmpty());

    // Yes with a file: the project is written and the window closes.
    Edit(doc, QStringLiteral("新工程2"));
    answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrYes);
    // With a file chosen, the project archive is written, the worksheet's workbook holds the
    // second edit, and the close goes through.
    answers.expectSaveFile().replyFile(files.filePath(QStringLiteral("新工程.kpj")));
    EXPECT_TRUE(doc->CloseWindow());
    WorksheetEnvironment::FlushDeletes();
    EXPECT_TRUE(doc.isNull());
    EXPECT_TRUE(project->hasFile);
    EXPECT_TRUE(QFileInfo::exists(files.filePath(QStringLiteral("新工程.kpj"))));
    EXPECT_EQ(SavedText(), QStringLiteral("新工程2"));
    // Only the close that went through adds an entry.
    EXPECT_EQ(RecentEntries().size(), 1);
}

// A worksheet closed again and again is listed once.
TEST_F(DocumentSaveTest, TheRecentListHoldsAWorksheetOnce) {
    SaveProjectAs(QStringLiteral("滨江花园.kpj"));
    for (int close = 1; close <= 3; ++close) {
        TformDocument *doc = env.Open(project, worksheet);
        ASSERT_TRUE(doc->CloseWindow());
        WorksheetEnvironment::FlushDeletes();
        const QList<RecentEntry> recent = RecentEntries();
        // A repeated close of the same worksheet replaces its entry rather than adding another.
        EXPECT_EQ(recent.size(), 1) << close;
        for (const RecentEntry &e : recent) {
            EXPECT_EQ(e.project, project->GetFileName());
            EXPECT_EQ(e.pt, KeyText::FromDouble(worksheet));
            // Every subkey name is four characters long.
            EXPECT_EQ(e.name.size(), 4);
        }
    }
}

TEST_F(DocumentSaveTest, AFullRecentListGivesUpItsOldestEntry) {
    struct Case {
        const char *name;
        QStringList times; // of the entries AAAA .. FFFF
        QString victim;
    };
    // Worked cases. In the first, 45000.5 is the smallest of the six times, so BBBB goes. In the
    // second, BBBB and DDDD tie at 45000, and the earlier one, BBBB, goes. In the third, DDDD's
    // time cannot be read, and it goes before BBBB's 45000.
    const QList<Case> cases{
        {"oldest", {"45001", "45000.5", "45003", "45002", "45004", "45005"}, "BBBB"},
        {"equal times: the first", {"45001", "45000", "45003", "45000", "45004", "45005"}, "BBBB"},
        {"unreadable time", {"45001", "45000", "45003", "gestern", "45004", "45005"}, "DDDD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.DeleteKey(RegistryKeys::RecentDocuments());
        const QStringList names{"AAAA", "BBBB", "CCCC", "DDDD", "EEEE", "FFFF"};
        for (int i = 0; i < names.size(); ++i)
            AddRawRecentEntry(names.at(i), QStringLiteral("/p/a.kpj"), QString::number(100 + i), c.times.at(i));
        // Adding a seventh worksheet to the six entries drops one of them, leaving six.
        RecentDocuments::Add(QStringLiteral("/p/b.kpj"), QStringLiteral("新表"), 7);
        QStringList left;
        for (const RecentEntry &e : RecentEntries())
            left << e.name;
        EXPECT_EQ(left.size(), 6);
        EXPECT_FALSE(left.contains(c.victim));
    }
    // An entry of the same worksheet goes first, whatever its age.
    RecentDocuments::Add(QStringLiteral("/p/a.kpj"), QStringLiteral("表"), 104);
    for (const RecentEntry &e : RecentEntries())
        EXPECT_NE(e.name, QStringLiteral("EEEE"));
}

TEST_F(DocumentSaveTest, ClosingThePreviewOnlyHidesIt) {
    SaveProjectAs(QStringLiteral("滨江花园.kpj"));
    TformDocument *doc = env.Open(project, worksheet);
    QPointer<TformDocument> preview = env.Preview(project, 3, worksheet);
    // Closing a preview returns false and only hides it. The window still exists, hidden but not
    // minimised, with no recent entry, no bar button and no place in the project's document list.
    EXPECT_FALSE(preview->CloseWindow());
    WorksheetEnvironment::FlushDeletes();
    ASSERT_FALSE(preview.isNull());
    EXPECT_FALSE(preview->SubWindow()->isVisible());
    EXPECT_FALSE(preview->SubWindow()->isMinimized());
    EXPECT_TRUE(RecentEntries().isEmpty());
    EXPECT_EQ(env.controller->windowButtons.size(), 1);
    EXPECT_EQ(env.controller->windowButtons.first(), doc->windowButton);
    EXPECT_EQ(project->documents, QList<IEditWindow *>{doc});
}

TEST_F(DocumentSaveTest, ClosingTakesTheButtonOffTheBarAndTheLastCloseResetsTheMainWindow) {
    QList<QPointer<TformDocument>> docs;
    // Three windows, each on a new worksheet. The last one opened is the one whose save action and
    // menu the main window has attached.
    for (int i = 0; i < 3; ++i)
        docs << env.Open(project, env.AddWorksheet(project, env.boundTemplate, QStringLiteral("表%1").arg(i)));
    EXPECT_TRUE(env.main.docToolBar);
    EXPECT_TRUE(env.main.zoomButtons);
    EXPECT_EQ(env.main.attached.save, docs.last()->docSaveAction);
    EXPECT_EQ(env.main.merged, docs.last()->MainMenu1());
    // popupTag 2 points at the third button. After the first window closes, it moves to 1, and the
    // remaining buttons' Tags are renumbered 0 and 1.
    env.main.popupTag = 2;

    ASSERT_TRUE(docs.first()->CloseWindow());
    WorksheetEnvironment::FlushDeletes();
    ASSERT_EQ(env.controller->windowButtons.size(), 2);
    EXPECT_EQ(env.controller->windowButtons.at(0)->Tag, 0);
    EXPECT_EQ(env.controller->windowButtons.at(1)->Tag, 1);
    EXPECT_EQ(env.main.popupTag, 1);
    EXPECT_EQ(project->documents.size(), 2);
    // Each later window's projectIndex shifts down by one, so it matches its place in
    // project->documents.
    EXPECT_EQ(docs.at(1)->projectIndex, 0);
    EXPECT_EQ(docs.at(2)->projectIndex, 1);
    // The main window is detached only when the last window closes, not before.
    EXPECT_EQ(env.main.detaches, 0);

    // recentRebuilds counted from here: closing the last two windows adds exactly one rebuild.
    const int rebuilds = env.main.recentRebuilds;
    ASSERT_TRUE(docs.at(1)->CloseWindow());
    ASSERT_TRUE(docs.at(2)->CloseWindow());
    WorksheetEnvironment::FlushDeletes();
    EXPECT_TRUE(env.controller->windowButtons.isEmpty());
    EXPECT_EQ(env.main.detaches, 1);
    EXPECT_EQ(env.main.recentRebuilds, rebuilds + 1);
    EXPECT_FALSE(env.main.cellToolBars);
    EXPECT_FALSE(env.main.zoomActions);
    EXPECT_FALSE(env.main.zoomButtons);
    EXPECT_FALSE(env.main.exportExcel);
    EXPECT_TRUE(env.main.merged.isEmpty());
    EXPECT_TRUE(project->documents.isEmpty());
}

TEST_F(DocumentSaveTest, TheProjectsSaveAndCloseSaveAndCloseItsWindows) {
    SaveProjectAs(QStringLiteral("滨江花园.kpj"));
    const QString path = project->GetFileName();
    QPointer<TformDocument> doc = env.Open(project, worksheet);
    Edit(doc, QStringLiteral("随工程保存"));
    // The project's save also saves its modified windows, clearing their marks and writing their
    // workbooks.
    ASSERT_EQ(project->Save(false), 1);
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(SavedText(), QStringLiteral("随工程保存"));

    Edit(doc, QStringLiteral("关闭时保存"));
    // Closing the project asks about each modified worksheet, then about the project itself; Yes
    // to both writes the archive before the windows close.
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("是否保存工作表\"土方开挖一段\"的改动？")).reply(mrYes);
    answers.expectMessageDialog(ProjectIdentity(project) + QStringLiteral("还没有保存，是否保存？")).reply(mrYes);
    ASSERT_EQ(env.controller->CloseProject(project), 1);
    WorksheetEnvironment::FlushDeletes();
    EXPECT_TRUE(doc.isNull());
    EXPECT_TRUE(env.controller->windowButtons.isEmpty());

    // The archive holds the worksheet as it was closed.
    ProjectFile *reopened = env.Reopen(path);
    // The worksheet's file is read again through the reopened project, so the text comes from the
    // archive, not from the earlier working file.
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(ReadWorkbook(coretest::WorksheetFile(reopened, worksheet), GetDocumentPassword())->GetCellString(1, 1, 0),
              QStringLiteral("关闭时保存"));
}

TEST_F(DocumentSaveTest, SavingAnEvaluationWorksheetReEvaluatesAndRefreshesTheScoreSheets) {
    int runs = 0;
    // The hook counts its runs and writes a property that changes with each run (41, then 42), so
    // the score sheet's bound cell shows which run it last took in.
    EvaluationHook::Set([&](ProjectFile *p) {
        ++runs;
        p->SetProperty(QStringLiteral("实测实量得分"), QString::number(40 + runs));
    });
    const double measured = env.AddWorksheet(project, 3204, QStringLiteral("实测实量"));
    const double scores = env.AddWorksheet(project, 3209, QStringLiteral("得分汇总"));
    const double plain = worksheet;

    TformDocument *scoreSheet = env.Open(project, scores);
    EXPECT_EQ(runs, 1); // a score sheet is evaluated when it opens
    // Looks among the score sheet's bound cells for the one named after the property and returns
    // its text, or "(none)" when there is no such cell.
    const auto scoreCell = [&] {
        for (const BoundCell &b : BoundCells(scoreSheet->docCell))
            if (b.name == QStringLiteral("实测实量得分"))
                return scoreSheet->docCell->GetCellString(b.col, b.row, b.sheet);
        return QStringLiteral("(none)");
    };
    EXPECT_EQ(scoreCell(), QStringLiteral("41"));

    TformDocument *other = env.Open(project, plain);
    Edit(other, QStringLiteral("x"));
    // Saving the plain worksheet does not run the evaluation, so runs stays 1.
    other->SaveDocument(false);
    EXPECT_EQ(runs, 1);

    TformDocument *doc = env.Open(project, measured);
    Edit(doc, QStringLiteral("y"));
    // Saving this worksheet runs the evaluation again. Run 2 gives 42, and the open score sheet
    // shows it without being reopened.
    doc->SaveDocument(false);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(scoreCell(), QStringLiteral("42"));
}

TEST_F(DocumentSaveTest, PageSetupMarksTheWorksheetModified) {
    TformDocument *doc = env.Open(project, worksheet);
    // Even a page-setup dialog answered with 0 leaves the worksheet modified, with the unsaved
    // picture on its button.
    answers.expectForm(QStringLiteral("CellPageSetupDialog")).reply(0);
    doc->docPrintSetup->trigger();
    EXPECT_TRUE(doc->modified);
    EXPECT_TRUE(ShowsIcon(doc->windowButton, QStringLiteral(":/UnSaveIcon")));
}

} // namespace
