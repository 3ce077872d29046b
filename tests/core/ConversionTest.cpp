// Converting a project of the first format: worksheets out of the table into
// workbook files (protected when the project had no password marker), outside
// files, the user's folders, the lists, the replacement of the target, the
// progress and the refusals that leave every file as it was.

#include "CoreTestSupport.h"

#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "Gb18030.h"
#include "KArchiver.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "ReplaceFile.h"
#include "ScriptedAnswerer.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TestHome.h"
#include "Utility.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace coretest;

namespace {

const QString Unreadable = QStringLiteral("工程文件的格式不正确，不能打开工程。");

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildFixtureLibrary(home.path());
        env = std::make_unique<CoreEnvironment>();
    }
    void TearDown() override {
        ReplaceFile::SetSpaceForTests(-1);
        env.reset();
    }

    QString file(const QString &name) const { return files.filePath(name); }

    // Converts source into target as the navigator does; the result of the
    // conversion.
    bool convert(const QString &source, const QString &target) {
        ProjectFile project(nullptr, nullptr);
        project.SetFileName(source);
        project.ReadProperties();
        const bool done = project.ConvertFromVersion1(target);
        if (done)
            EXPECT_EQ(project.GetFileName(), target);
        else
            EXPECT_EQ(project.GetFileName(), source);
        return done;
    }

    // A1 of a workbook file opened with password; null when it does not open.
    static QString cellText(const QString &path, const QString &password) {
        TCell cell;
        if (cell.OpenFile(path, password) != 1)
            return QString();
        return cell.GetCellString(1, 1, 0);
    }

    static QStringList projectFolders() {
        return QDir(GetTempFolder() + QStringLiteral("project")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Changes the tree table inside a project file.
    static void editTable(const FirstFormatProject &made, const std::function<void(TTable &)> &edit) {
        QTemporaryDir dir;
        ASSERT_TRUE(TestHome::writeBytes(dir.filePath(made.tableName), ArchiveBytes(made.path, made.tableName)));
        {
            TTable table;
            table.SetDatabaseName(dir.path());
            table.SetTableName(made.tableName);
            table.SetIndexFieldNames(QStringLiteral("Pt"));
            table.Open();
            edit(table);
            table.Close();
        }
        TKArchiver archive;
        archive.FileName = made.path;
        archive.OpenArchive(KAR::fmOpenReadWrite);
        archive.BeginUpdate();
        archive.AddFromString(made.tableName, TestHome::readBytes(dir.filePath(made.tableName)), 0x20);
        archive.EndUpdate();
        archive.CloseArchive();
    }

    TestHome home;
    QTemporaryDir files;
    std::unique_ptr<CoreEnvironment> env;
};

// The password marker decides whether worksheets are protected; the version
// line ("1", empty or none) does not matter. Without any marker every
// worksheet is stored with the built-in password and keeps its content; a
// workbook that was protected already keeps its bytes. With a marker the
// files are the stored workbooks, and the marker read after the conversion
// is the first one: "HasPassword=n" in "sysProp" stays in force.
TEST_F(ConversionTest, PasswordMarkerAndVersion) {
    const struct {
        const char *name;
        bool hasVersion;
        QString version;
        MarkerPlace marker;
        QString value;
        bool protectedAfter; // plain worksheets are protected afterwards
        QString passwordAfter;
    } cases[] = {
        {"version 1, no marker", true, QStringLiteral("1"), MarkerPlace::None, QString(), true, GetDocumentPassword()},
        {"empty version, no marker", true, QString(), MarkerPlace::None, QString(), true, GetDocumentPassword()},
        {"no version, no marker", false, QString(), MarkerPlace::None, QString(), true, GetDocumentPassword()},
        {"marker in properties", true, QStringLiteral("1"), MarkerPlace::Properties, QStringLiteral("y"), false,
         GetDocumentPassword()},
        {"marker y in sysProp", true, QStringLiteral("0"), MarkerPlace::SysProp, QStringLiteral("y"), false,
         GetDocumentPassword()},
        {"marker n in sysProp", false, QString(), MarkerPlace::SysProp, QStringLiteral("n"), false, QString()},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("old%1.kpj").arg(++n));
        FirstFormatOptions options;
        options.hasVersion = c.hasVersion;
        options.version = c.version;
        options.marker = c.marker;
        options.markerValue = c.value;
        const FirstFormatProject made = WriteFirstFormatProject(path, options);
        ASSERT_TRUE(convert(path, path));

        const QStringList props = ArchiveList(path, QStringLiteral("properties"));
        const QStringList sys = ArchiveList(path, QStringLiteral("sysProp"));
        EXPECT_EQ(NameValueLines::IndexOf(props, QStringLiteral("HasPassword")), -1) << props.join(u'|').toStdString();
        EXPECT_EQ(NameValueLines::Value(props, QStringLiteral("工程名称")), QStringLiteral("第一版工程"));
        EXPECT_EQ(NameValueLines::Value(sys, QStringLiteral("version")), QStringLiteral("2"));
        EXPECT_EQ(sys.last(), QStringLiteral("HasPassword=y"));
        EXPECT_EQ(sys.count(QStringLiteral("version=2")), 1);

        ProjectFile *project = env->OpenProject(path);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->GetWorksheetPassword(), c.passwordAfter);
        for (double pt : made.worksheets) {
            const QString workbook = WorksheetFile(project, pt);
            const QString title = made.titles.value(pt);
            SCOPED_TRACE(title.toStdString());
            if (pt == made.protectedSheet) {
                EXPECT_EQ(TestHome::readBytes(workbook), made.protectedBlob);
                EXPECT_EQ(cellText(workbook, GetDocumentPassword()), title);
                EXPECT_TRUE(cellText(workbook, QString()).isNull());
            } else {
                EXPECT_EQ(cellText(workbook, project->GetWorksheetPassword()), title);
                EXPECT_EQ(cellText(workbook, QString()).isNull(), c.protectedAfter);
            }
        }
        ASSERT_EQ(env->controller->CloseProject(project), 1);
    }
}

// What the records become: worksheets keep their columns with the old
// modification time as creation time and a file of their own; the user's
// folder and its worksheet stay, so the tree is complete; outside files keep
// their bytes or path; a record without type is dropped.
TEST_F(ConversionTest, RecordsAndTree) {
    const QString path = file(QStringLiteral("old.kpj"));
    const QString target = file(QStringLiteral("new.kpj"));
    const FirstFormatProject made = WriteFirstFormatProject(path);
    const QByteArray original = TestHome::readBytes(path);
    ASSERT_TRUE(convert(path, target));
    EXPECT_EQ(TestHome::readBytes(path), original);

    ProjectFile *project = env->OpenProject(target);
    ASSERT_NE(project, nullptr);
    TTable *table = project->table.get();
    table->SetFiltered(false);

    QSet<QString> files;
    for (double pt : made.worksheets) {
        ASSERT_TRUE(table->FindKey({pt}));
        EXPECT_EQ(table->FieldByName("Title")->AsString(), made.titles.value(pt));
        EXPECT_EQ(table->FieldByName("CreateTime")->AsDateTime(), QDateTime(QDate(2006, 7, 8), QTime(9, 30)));
        EXPECT_TRUE(table->FieldByName("ModifyTime")->IsNull());
        EXPECT_EQ(table->FieldByName("Type")->AsInteger(), ntWorksheet);
        EXPECT_TRUE(table->FieldByName("Jj")->AsBoolean());
        EXPECT_EQ(table->FieldByName("Deleted")->AsBoolean(), pt == made.recycledSheet);
        files.insert(table->FieldByName("FileName")->AsString());
        EXPECT_TRUE(QFileInfo::exists(WorksheetFile(project, pt)));
    }
    EXPECT_EQ(files.size(), made.worksheets.size());
    ASSERT_TRUE(table->FindKey({made.folderSheet}));
    EXPECT_EQ(table->FieldByName("Fpt")->AsFloat(), made.userFolder);
    EXPECT_EQ(table->FieldByName("OriginPt")->AsFloat(), made.originA);

    ASSERT_TRUE(table->FindKey({made.userFolder}));
    EXPECT_EQ(table->FieldByName("Type")->AsInteger(), ntFolder);
    EXPECT_EQ(table->FieldByName("Fpt")->AsFloat(), made.root);

    ASSERT_TRUE(table->FindKey({made.embeddedFile}));
    EXPECT_EQ(table->FieldByName("Type")->AsInteger(), 53);
    EXPECT_EQ(static_cast<TBlobField *>(table->FieldByName("LinkResource"))->AsBytes(), made.embeddedBytes);
    ASSERT_TRUE(table->FindKey({made.linkedFile}));
    EXPECT_EQ(table->FieldByName("Type")->AsInteger(), 52);
    EXPECT_EQ(Gb18030::decode(static_cast<TBlobField *>(table->FieldByName("LinkResource"))->AsBytes()),
              made.linkedPath);
    EXPECT_FALSE(table->FindKey({made.untypedRecord}));

    // The tree: the user's folder under its root with its worksheet and
    // outside files; no record lacks its parent.
    const QStringList outline = TreeOutline(project->treeView);
    EXPECT_FALSE(outline.join(u'\n').contains(QStringLiteral("数据不完整")));
    QTreeWidgetItem *folder = FindNode(project->treeView, made.userFolder);
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(folder->parent(), nullptr);
    EXPECT_EQ(GetNodeRec(folder->parent())->Pt, made.root);
    QStringList children;
    for (int i = 0; i < folder->childCount(); ++i)
        children.append(folder->child(i)->text(0));
    EXPECT_TRUE(children.contains(QStringLiteral("文件夹中的表"))) << children.join(u'|').toStdString();
    EXPECT_TRUE(children.contains(QStringLiteral("嵌入.xls")));
    EXPECT_TRUE(children.contains(QStringLiteral("链接.doc")));
    ASSERT_NE(FindNode(project->treeView, made.plainSheet), nullptr);
    EXPECT_EQ(GetNodeRec(FindNode(project->treeView, made.plainSheet)->parent())->Pt, made.templateA);
}

// A converted worksheet takes its workbook's verdict, protected or not,
// whatever its old record claimed: record Jj and tree node.
TEST_F(ConversionTest, WorksheetsTakeTheirWorkbooksVerdict) {
    const QString path = file(QStringLiteral("old.kpj"));
    const QString target = file(QStringLiteral("new.kpj"));
    FirstFormatOptions options;
    options.failedValues = true;
    const FirstFormatProject made = WriteFirstFormatProject(path, options);
    ASSERT_TRUE(convert(path, target));
    ProjectFile *project = env->OpenProject(target);
    ASSERT_NE(project, nullptr);
    TTable *table = project->table.get();
    table->SetFiltered(false);
    for (const double pt : {made.plainSheet, made.protectedSheet, made.folderSheet}) {
        const bool failed = pt != made.folderSheet;
        SCOPED_TRACE(made.titles.value(pt).toStdString());
        ASSERT_TRUE(table->FindKey({pt}));
        EXPECT_EQ(table->FieldByName("Jj")->AsBoolean(), !failed);
        QTreeWidgetItem *node = FindNode(project->treeView, pt);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(NodeImageIndex(node), failed ? 11 : 2);
    }
}

// The converted archive replaces the target whole: a full disk (none at
// all, or room for part of the archive) leaves the original (in place) or
// the existing target (new file) byte-identical, and nothing beside it.
TEST_F(ConversionTest, FailureBeforeReplacementKeepsTheTarget) {
    const QString path = file(QStringLiteral("old.kpj"));
    WriteFirstFormatProject(path);
    const QByteArray original = TestHome::readBytes(path);
    const QString other = file(QStringLiteral("other.kpj"));
    ASSERT_TRUE(TestHome::writeBytes(other, "an earlier file"));

    for (const qint64 space : {qint64(0), qint64(2000)})
        for (const QString &target : {path, other}) {
            SCOPED_TRACE(target.toStdString() + " space " + std::to_string(space));
            const QByteArray before = TestHome::readBytes(target);
            ReplaceFile::SetSpaceForTests(space, files.path());
            ScriptedAnswerer answers;
            answers.expectMessageDialog(QStringLiteral("工程文件格式转换失败，原来的文件没有改变。\n磁盘空间不足，不能写入“%1”。")
                                            .arg(target));
            EXPECT_FALSE(convert(path, target));
            ReplaceFile::SetSpaceForTests(-1);
            EXPECT_TRUE(answers.questions().value(0).detail.contains(target));
            EXPECT_EQ(TestHome::readBytes(target), before);
            EXPECT_EQ(TestHome::readBytes(path), original);
            EXPECT_TRUE(projectFolders().isEmpty());
            EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
        }

    // With room, in place: the file is the converted project.
    ASSERT_TRUE(convert(path, path));
    EXPECT_NE(TestHome::readBytes(path), original);
    EXPECT_EQ(NameValueLines::Value(ArchiveList(path, QStringLiteral("sysProp")), QStringLiteral("version")),
              QStringLiteral("2"));
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

// Files that cannot be converted: a table our table layer cannot read, a
// worksheet whose key is one of the pattern's, and a record whose parent is
// missing. Each gives the message with the file's name, converts nothing,
// and leaves the file and the temporary folder as they were.
TEST_F(ConversionTest, UnconvertibleFilesAreRefused) {
    const struct {
        const char *name;
        std::function<void(const FirstFormatProject &)> spoil;
        QString detail;
    } cases[] = {
        {"unreadable table",
         [](const FirstFormatProject &made) {
             TKArchiver archive;
             archive.FileName = made.path;
             archive.OpenArchive(KAR::fmOpenReadWrite);
             archive.BeginUpdate();
             archive.AddFromString(made.tableName, QByteArray("Paradox table of another program"), 0x20);
             archive.EndUpdate();
             archive.CloseArchive();
         },
         QString()},
        {"key of the pattern",
         [](const FirstFormatProject &made) {
             // The template's record of the old table made a worksheet.
             editTable(made, [&](TTable &table) {
                 ASSERT_TRUE(table.FindKey({made.templateB}));
                 table.Edit();
                 table.FieldByName("Type")->SetAsInteger(ntWorksheet);
                 table.Post();
             });
         },
         QString()},
        {"missing parent",
         [](const FirstFormatProject &made) {
             editTable(made, [&](TTable &table) {
                 ASSERT_TRUE(table.FindKey({made.plainSheet}));
                 table.Edit();
                 table.FieldByName("Fpt")->SetAsFloat(777777);
                 table.Post();
             });
         },
         QStringLiteral("普通工作表")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("bad%1.kpj").arg(++n));
        const FirstFormatProject made = WriteFirstFormatProject(path);
        c.spoil(made);
        const QByteArray before = TestHome::readBytes(path);
        ScriptedAnswerer answers;
        answers.expectMessageDialog(Unreadable);
        EXPECT_FALSE(convert(path, path));
        const QString detail = answers.questions().value(0).detail;
        EXPECT_TRUE(detail.contains(path)) << detail.toStdString();
        if (!c.detail.isEmpty()) {
            EXPECT_TRUE(detail.contains(c.detail)) << detail.toStdString();
        }
        EXPECT_EQ(TestHome::readBytes(path), before);
        EXPECT_TRUE(projectFolders().isEmpty());
        EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), n);
    }
}

// The progress runs from "正在转换" to "转换完成" with the percentage of the
// records passed, as "正在转换..." + "45.00" + "%"; both folders of project
// data are gone afterwards; the project is busy meanwhile.
TEST_F(ConversionTest, ProgressAndTemporaryFolders) {
    const QString path = file(QStringLiteral("old.kpj"));
    const FirstFormatProject made = WriteFirstFormatProject(path);
    // Forty records, so that the eighteenth passed is 45 %.
    editTable(made, [](TTable &table) {
        ASSERT_LE(table.RecordCount(), 40);
        for (double pt = 990001; table.RecordCount() < 40; ++pt) {
            table.Append();
            table.FieldByName("Pt")->SetAsFloat(pt);
            table.Post();
        }
    });
    ProjectFile project(nullptr, nullptr);
    project.SetFileName(path);
    bool busy = true;
    QStringList foldersDuring;
    env->main.onProgress = [&](const QString &) {
        busy = busy && project.IsBusy();
        if (foldersDuring.isEmpty())
            foldersDuring = projectFolders();
    };
    ASSERT_TRUE(project.ConvertFromVersion1(file(QStringLiteral("new.kpj"))));
    EXPECT_TRUE(busy);
    EXPECT_FALSE(project.IsBusy());
    EXPECT_EQ(foldersDuring.size(), 2); // the unpacked project and the conversion folder
    EXPECT_TRUE(projectFolders().isEmpty());
    EXPECT_EQ(env->main.busy, (QStringList{QStringLiteral("+正在转换"), QStringLiteral("-转换完成")}));

    ASSERT_FALSE(env->main.progress.isEmpty());
    const QRegularExpression entry(QStringLiteral("^(\\d+) 正在转换\\.\\.\\.(\\d+)\\.00%$"));
    int last = 0;
    for (const QString &line : std::as_const(env->main.progress)) {
        const QRegularExpressionMatch m = entry.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(1), m.captured(2));
        EXPECT_GE(m.captured(1).toInt(), last);
        last = m.captured(1).toInt();
    }
    EXPECT_EQ(last, 100);
    EXPECT_TRUE(env->main.progress.contains(QStringLiteral("45 正在转换...45.00%")));
}

} // namespace
