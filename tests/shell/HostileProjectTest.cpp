// Project files cut about: a tree table that cannot carry the project. The
// clerk is told why in Chinese, and a project that does not open leaves
// nothing behind.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "KArchiver.h"
#include "MessageDialogTypes.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TField.h"
#include "TTable.h"
#include "TformContent.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <tuple>

using namespace shelltest;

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
