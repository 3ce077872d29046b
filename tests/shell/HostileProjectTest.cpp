// Project files made to reach outside the project or cut about: a worksheet
// record whose file name leads out of the working folder, and a tree table
// that cannot carry the project. The project opens as far as is safe, the
// clerk is told why in Chinese, nothing outside the project is read or
// written, and a project that does not open leaves nothing behind.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "DocumentPassword.h"
#include "IDocumentWindow.h"
#include "KArchiver.h"
#include "MessageDialogTypes.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TformContent.h"
#include "TformMain.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <tuple>

using namespace shelltest;

namespace {

// A project whose tree table names three worksheets under the template
// "01010101": “越界” with the file "../../victim/evil", “反斜杠” with
// "..\..\victim\evil" and “完好” with a workbook of its own.
const QString OutsideFixture = QStringLiteral(PALVEN_SOURCE_DIR "/tests/shell/data/outside-worksheet.kpj");

double KeyOfTitle(ProjectFile *project, const QString &title) {
    TTable *table = project->lookupTable.get();
    if (!table->Active())
        table->Open();
    table->SetFiltered(false);
    table->Refresh();
    for (table->First(); !table->Eof(); table->Next())
        if (table->FieldByName(QStringLiteral("Title"))->AsString() == title)
            return table->FieldByName(QStringLiteral("Pt"))->AsFloat();
    return 0;
}

// Double-clicks a node of the active tree as a person does (its first click
// previews it).
void DoubleClick(Workbench &bench, double pt) {
    QTreeWidgetItem *node = NodeOf(bench.tree(), pt);
    ASSERT_NE(node, nullptr);
    bench.tree()->expandAll();
    bench.tree()->scrollToItem(node);
    QCoreApplication::processEvents();
    const QPoint at = bench.tree()->visualItemRect(node).center();
    QTest::mouseClick(bench.tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(bench.tree()->viewport(), Qt::LeftButton, {}, at);
}


} // namespace

// The worksheets whose file name leads outside are named when the project
// opens; they open no window (neither as preview nor for editing), and the
// project's save writes nothing outside. An absolute name set later is
// refused the same way. The project's own worksheet opens and saves.
TEST(HostileProject, AWorksheetFileOutsideTheProjectIsNeverReadOrWritten) {
    Workbench bench;
    // The file the crafted names lead to, a workbook the project could open.
    const QString victimFolder = GetTempFolder() + QStringLiteral("victim");
    ASSERT_TRUE(QDir().mkpath(victimFolder));
    const QString victim = victimFolder + QStringLiteral("/evil.cll");
    {
        TCell cell;
        cell.SetCellString(1, 1, 0, QStringLiteral("工程之外"));
        cell.SetFilePassword(GetDocumentPassword());
        ASSERT_EQ(cell.SaveFile(victim, 0), 1);
    }
    const QByteArray victimBytes = TestHome::readBytes(victim);
    const QString file = bench.home.file(QStringLiteral("越界.kpj"));
    ASSERT_TRUE(QFile::copy(OutsideFixture, file));
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);

    ProjectFile *project = nullptr;
    {
        ScriptedAnswerer answers;
        answers.expectOpenFile().replyFile(file);
        answers.expect(Modal::Kind::MessageDialog)
            .caption(QStringLiteral("警告"))
            .textContains(QStringLiteral("工程文件“%1”已损坏：下列2个工作表的文件名不能使用（会指向工程的工作文件夹之外、"
                                         "含有控制字符或者太长），这些工作表不能打开：\n“越界”（")
                              .arg(file))
            .textContains(QStringLiteral("\n“反斜杠”（"))
            .reply(mrOk);
        bench.main->FileOpenAction->trigger();
        project = bench.active();
        ASSERT_NE(project, nullptr);
    }
    const double outside = KeyOfTitle(project, QStringLiteral("越界"));
    const double backslash = KeyOfTitle(project, QStringLiteral("反斜杠"));
    const double good = KeyOfTitle(project, QStringLiteral("完好"));
    ASSERT_NE(outside, 0);
    ASSERT_NE(backslash, 0);
    ASSERT_NE(good, 0);

    const struct {
        double pt;
        QString title, name;
    } refused[] = {
        {outside, QStringLiteral("越界"), QStringLiteral("../../victim/evil")},
        {backslash, QStringLiteral("反斜杠"), QStringLiteral("..\\..\\victim\\evil")},
        {outside, QStringLiteral("越界"), victimFolder + QStringLiteral("/evil")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name.toStdString());
        if (RecordField(project, c.pt, QStringLiteral("FileName")).toString() != c.name) {
            // The absolute name, as a crafted file would hold it.
            TTable *table = project->table.get();
            ASSERT_TRUE(table->FindKey({c.pt}));
            table->Edit();
            table->FieldByName(QStringLiteral("FileName"))->SetAsString(c.name);
            table->Post();
        }
        ScriptedAnswerer answers;
        answers.always(Modal::Kind::MessageDialog)
            .caption(QStringLiteral("错误"))
            .text(QStringLiteral("不能打开工作表“%1”：工作表记录的文件名“%2”会指向工作文件夹之外，工程文件已损坏。")
                      .arg(c.title, c.name))
            .reply(mrOk);
        DoubleClick(bench, c.pt);
        EXPECT_GE(answers.questions().size(), 1);
        EXPECT_EQ(WindowOf(bench, c.pt), nullptr);
    }

    // Every window open on the project is edited (the project's own
    // worksheet has one), and the project saved.
    DoubleClick(bench, good);
    ASSERT_NE(WindowOf(bench, good), nullptr);
    for (IEditWindow *open : project->documents)
        if (IDocumentWindow *window = open->AsDocument()) {
            window->GetDocCell()->SetCellString(1, 1, 0, QStringLiteral("改过"));
            window->SetDocModified(true);
        }
    {
        ScriptedAnswerer answers;
        bench.main->FileSaveAction->trigger();
    }
    EXPECT_FALSE(project->modified);
    EXPECT_EQ(TestHome::readBytes(victim), victimBytes);
    EXPECT_EQ(QDir(victimFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("evil.cll")});
    for (const QString &entry : ArchiveEntries(file))
        EXPECT_FALSE(entry.contains(QStringLiteral("..")) || entry.contains(u'\\')) << entry.toStdString();
}

// A sound archive whose tree table cannot carry the project (it lacks
// columns the program reads, or a record holds what its column cannot be
// read as) opens nothing: the clerk is told the file is damaged and why, and
// no page, working folder, working copy or recovery entry stays behind.
TEST(HostileProject, ATreeTableThatCannotCarryTheProjectOpensNothing) {
    Workbench bench;
    const QStringList before = ProjectLeftovers();
    const struct {
        QStringList dropped;
        QString type; // the worksheet's "Type", in a text column when set
        QString reason;
    } cases[] = {
        {{QStringLiteral("Type")}, QString(), QStringLiteral("工程的表缺少“Type”列。")},
        {{QStringLiteral("Jj"), QStringLiteral("FileName")}, QString(), QStringLiteral("工程的表缺少“Jj”、“FileName”列。")},
        {{}, QStringLiteral("甲"), QStringLiteral("工程的表有记录不能读取。")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        // The table of a project with one speciality root and one worksheet.
        QTemporaryDir folder;
        const QString tableName = QStringLiteral("COLUMNS%1.DB").arg(++n);
        {
            TTable table;
            table.SetDatabaseName(folder.path());
            table.SetTableName(tableName);
            table.FieldDefs().Clear();
            const struct {
                const char *name;
                TFieldType type;
            } columns[] = {{"Pt", ftFloat},         {"Fpt", ftFloat},         {"Title", ftString},
                           {"Type", ftSmallint},    {"Jj", ftBoolean},        {"Deleted", ftBoolean},
                           {"OriginPt", ftFloat},   {"FileName", ftString},   {"CreateTime", ftDateTime},
                           {"ModifyTime", ftDateTime}};
            for (const auto &column : columns) {
                const TFieldType type = qstrcmp(column.name, "Type") == 0 && !c.type.isEmpty() ? ftString : column.type;
                if (!c.dropped.contains(QLatin1String(column.name)))
                    table.FieldDefs().Add(QLatin1String(column.name), type, type == ftString ? 64 : 0,
                                          qstrcmp(column.name, "Pt") == 0);
            }
            table.CreateTable();
            table.SetIndexFieldNames(QStringLiteral("Pt"));
            table.Open();
            for (const auto &[pt, fpt, title] : {std::tuple{1.0, 0.0, "土建"}, std::tuple{2000.0, 1.0, "一层"}}) {
                table.Append();
                table.FieldByName(QStringLiteral("Pt"))->SetAsFloat(pt);
                table.FieldByName(QStringLiteral("Fpt"))->SetAsFloat(fpt);
                table.FieldByName(QStringLiteral("Title"))->SetAsString(QString::fromUtf8(title));
                if (!c.type.isEmpty())
                    table.FieldByName(QStringLiteral("Type"))->SetAsString(pt == 1.0 ? QStringLiteral("1") : c.type);
                table.Post();
            }
            table.Close();
        }
        const QString file = bench.home.file(QStringLiteral("缺列%1.kpj").arg(n));
        {
            TKArchiver archive;
            archive.FileName = file;
            archive.BaseDir = folder.path() + u'/';
            archive.OpenArchive(KAR::fmCreate);
            archive.BeginUpdate();
            archive.AddFiles(tableName.left(tableName.size() - 3) + QStringLiteral(".*"), KAR::AllFilesAttr, QString());
            archive.AddFromString(QStringLiteral("properties"),
                                  NameValueLines::ToBytes({QStringLiteral("工程名称=缺列")}), 0x20);
            archive.AddFromString(QStringLiteral("sysProp"), QByteArray("version=2\r\nCheckStatus=1\r\n"), 0x20);
            archive.EndUpdate();
            archive.CloseArchive();
        }
        const QByteArray bytes = TestHome::readBytes(file);
        ScriptedAnswerer answers;
        answers.expectOpenFile().replyFile(file);
        answers.expectMessageDialog(QStringLiteral("工程文件已损坏，不能打开工程。\n") + c.reason).icon(mkError).reply(mrOk);
        bench.main->FileOpenAction->trigger();
        EXPECT_TRUE(answers.questions().value(1).detail.startsWith(file));
        EXPECT_EQ(bench.navigator()->PageCount(), 0);
        EXPECT_TRUE(bench.main->centerController->Projects().isEmpty());
        EXPECT_EQ(ProjectLeftovers(), before);
        EXPECT_EQ(TestHome::readBytes(file), bytes);
    }
}
