// A project file whose tree table has two worksheet records naming one
// workbook: the file is the record's of the lower key; the other is called
// damaged when the project opens, by title and place, and opens no window
// (neither for editing nor as preview) and takes no workbook imported over
// it, while the project and the owner's worksheet open as always.

#include "ShellTestSupport.h"

#include "ExchangeArchive.h"
#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TformContent.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>

using namespace shelltest;

TEST(SharedWorkbook, TheSecondRecordOfAWorkbookIsDamagedAndOpensNoWindow) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("共用"), 0x1);
    ASSERT_NE(project, nullptr);
    const double owner = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("原件"));
    const double second = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("共用"));
    ASSERT_TRUE(owner != 0 && second > owner);
    IDocumentWindow *window = WindowOf(bench, owner);
    ASSERT_NE(window, nullptr);
    window->GetDocCell()->SetCellString(1, 1, 0, QStringLiteral("原件的内容"));
    window->SetDocModified(true);
    ASSERT_EQ(window->SaveDocument(false), 1);
    for (const double pt : {owner, second}) {
        ASSERT_TRUE(bench.Select(pt));
        bench.navigator()->mnuCloseDocClick();
    }

    // The crafted record: the second names the owner's workbook, and its own
    // is gone.
    const QString ownName = RecordField(project, owner, QStringLiteral("FileName")).toString();
    const QString folder = project->GetWorkFolder() + u'/';
    ASSERT_TRUE(QFile::remove(folder + RecordField(project, second, QStringLiteral("FileName")).toString() +
                              QStringLiteral(".cll")));
    TTable *table = project->table.get();
    table->SetFiltered(false);
    ASSERT_TRUE(table->FindKey({second}));
    table->Edit();
    table->FieldByName(QStringLiteral("FileName"))->SetAsString(ownName);
    table->Post();
    const QString file = bench.home.file(QStringLiteral("共用.kpj"));
    bench.SaveAs(project, file);
    bench.CloseWithoutSaving();

    {
        ScriptedAnswerer answers;
        answers.expectOpenFile().replyFile(file);
        answers.expect(Modal::Kind::MessageDialog)
            .caption(QStringLiteral("警告"))
            .textContains(QStringLiteral("工程文件“%1”已损坏：下列1个工作表的文件已经属于另一个工作表，"
                                         "这些工作表不能打开：\n“共用”（")
                              .arg(file))
            .reply(mrOk);
        bench.main->FileOpenAction->trigger();
        EXPECT_EQ(answers.pending(), 0);
    }
    project = bench.active();
    ASSERT_NE(project, nullptr);
    const QString workbook = project->GetWorkFolder() + u'/' + ownName + QStringLiteral(".cll");
    const QByteArray bytes = Bytes(workbook);
    {
        // Selecting previews, the command opens: each is refused.
        ScriptedAnswerer answers;
        answers.always(Modal::Kind::MessageDialog)
            .caption(QStringLiteral("错误"))
            .text(QStringLiteral("不能打开工作表“共用”：它的文件“%1.cll”已经属于工作表“原件”，工程文件已损坏。").arg(ownName))
            .reply(mrOk);
        ASSERT_TRUE(bench.Select(second));
        bench.navigator()->mnuEditDocClick();
        EXPECT_GE(answers.questions().size(), 1);
        EXPECT_EQ(WindowOf(bench, second), nullptr);
    }
    {
        // A worksheet archive imported over it would replace the owner's
        // workbook: refused, naming the owner.
        const QString other = bench.home.file(QStringLiteral("别的.cll"));
        TCell cell;
        cell.SetCellString(1, 1, 0, QStringLiteral("别的内容"));
        cell.SetFilePassword(project->GetWorksheetPassword());
        ASSERT_EQ(cell.SaveFile(other, 0), 1);
        const QString archive = bench.home.file(QStringLiteral("别的.kwt"));
        ExchangeArchive::Write(archive, QStringLiteral("1.cll"), Bytes(other),
                               {ExcavationTemplate, ExcavationTemplate, QStringLiteral("别的")});
        ScriptedAnswerer answers;
        answers.expectOpenFile().replyFile(archive);
        answers.expectMessageDialog(QStringLiteral("确定替换当前工作表内容？")).reply(mrYes);
        answers.expectMessageDialog(QStringLiteral("导入工作表失败。")).reply(mrOk);
        ASSERT_TRUE(bench.Select(second));
        bench.navigator()->mnuImportCellClick();
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_EQ(answers.questions().value(2).detail,
                  QStringLiteral("工作表的文件“%1.cll”已经属于工作表“原件”，工程文件已损坏。").arg(ownName));
        EXPECT_EQ(RecordField(project, second, QStringLiteral("Title")).toString(), QStringLiteral("共用"));
    }
    ASSERT_TRUE(bench.Select(owner));
    bench.navigator()->mnuEditDocClick();
    IDocumentWindow *opened = WindowOf(bench, owner);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetDocCell()->GetCellString(1, 1, 0), QStringLiteral("原件的内容"));
    EXPECT_EQ(Bytes(workbook), bytes);
}
