// Creating, saving, opening and closing projects: the archive contents, the
// working copy and folder, the recovery entry, the recent-project list and
// the questions of Close.

#include "CoreTestSupport.h"

#include "AppFolder.h"
#include "ArchivePrompter.h"
#include "ByteReader.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "EProjectError.h"
#include "Gb18030.h"
#include "KArchiver.h"
#include "KARStreamIO.h"
#include "MessageBoxFlags.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "ProjectIdentity.h"
#include "ReplaceFile.h"
#include "SavedFiles.h"
#include "SketchFiles.h"
#include "SketchIndex.h"
#include "SketchNames.h"
#include "RegistryKeys.h"
#include "ScriptedAnswerer.h"
#include "TIniFile.h"
#include "TRegistry.h"
#include "TTable.h"
#include "TestHome.h"
#include "Utility.h"
#include "WorkbookPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace coretest;

namespace {

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildFixtureLibrary(home.path());
        env = std::make_unique<CoreEnvironment>();
    }
    void TearDown() override { env.reset(); }

    QString saveTarget(const QString &name) const { return files.filePath(name); }

    // Saves a new project under name (answering the save dialog).
    void saveAs(ProjectFile *project, const QString &name) {
        answers.expectSaveFile().replyFile(saveTarget(name));
        ASSERT_EQ(project->Save(false), 1);
    }

    // Subkeys of the recovery list.
    static QStringList recoveryKeys() {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        QStringList names;
        if (reg.OpenKey(RegistryKeys::OpenProjects(), false))
            reg.GetKeyNames(names);
        return names;
    }

    static QStringList recentProjects() {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        QStringList names, paths;
        if (reg.OpenKey(RegistryKeys::RecentProjects(), false))
            reg.GetValueNames(names);
        for (const QString &name : names)
            paths.append(reg.ReadString(name));
        return paths;
    }

    static int workFolderCount() {
        return int(QDir(GetTempFolder() + QStringLiteral("project")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }

    static QString tableEntry(const QStringList &entries) {
        for (const QString &e : entries)
            if (e.endsWith(QStringLiteral(".DB")))
                return e;
        return QString();
    }

    static QStringList cllEntries(const QStringList &entries) {
        QStringList out;
        for (const QString &e : entries)
            if (e.endsWith(QStringLiteral(".cll")))
                out.append(e);
        return out;
    }

    TestHome home;
    QTemporaryDir files;
    ScriptedAnswerer answers;
    std::unique_ptr<CoreEnvironment> env;
};

TEST_F(ProjectFileTest, CreateSaveCloseAndReopen) {
    const int foldersBefore = workFolderCount();
    ProjectFile *project = env->NewProject(QStringLiteral("测试工程"));

    // A new project: its file is its working copy, it has no file of its own.
    EXPECT_FALSE(project->hasFile);
    EXPECT_EQ(project->GetFileName(), project->tempFileName);
    EXPECT_TRUE(project->modified);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/project/~[A-Z]{7}\\.kpt$")).match(project->tempFileName).hasMatch())
        << project->tempFileName.toStdString();
    EXPECT_TRUE(QFileInfo(project->tempFileName).isFile());
    EXPECT_TRUE(QFileInfo(project->GetWorkFolder()).isDir());
    EXPECT_FALSE(project->GetWorkFolder().endsWith(u'/'));
    EXPECT_TRUE(project->GetWorkFolder().startsWith(env->temp.path()));
    EXPECT_EQ(workFolderCount(), foldersBefore + 1);
    EXPECT_EQ(project->PageCaption(), QStringLiteral("测试工程"));
    EXPECT_TRUE(env->main.passwordMenu);

    // The recovery entry, without "FileName" for a project without file.
    const QStringList keys = recoveryKeys();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys.first(), project->recoveryKey);
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + project->recoveryKey, false));
        EXPECT_EQ(reg.ReadString("ProjectName"), QStringLiteral("测试工程"));
        EXPECT_FALSE(reg.ValueExists("FileName"));
        EXPECT_EQ(reg.ReadString("TempFileName"), project->tempFileName);
        EXPECT_TRUE(reg.ValueExists("Time"));
    }

    // The tree: the pattern's roots, folders and templates.
    EXPECT_TRUE(TreeOutline(project->treeView).contains(QStringLiteral("    土方开挖检验批")));
    const double ws = AddWorksheet(project, TjTemplateA, QStringLiteral("基槽验收"));
    const double ws2 = AddWorksheet(project, TjTemplateB, QStringLiteral("回填记录"));

    saveAs(project, QStringLiteral("工程一"));
    const QString path = saveTarget(QStringLiteral("工程一.kpj"));
    EXPECT_EQ(project->GetFileName(), path);
    EXPECT_TRUE(project->hasFile);
    EXPECT_FALSE(project->modified);
    EXPECT_EQ(env->navigator.images.value(project->tabSheet), 0);

    // The archive: the two lists, one table and the worksheets; the working
    // copy holds the same lists (the working folder the rest).
    const QStringList entries = ArchiveEntries(path);
    EXPECT_TRUE(entries.contains(QStringLiteral("properties")));
    EXPECT_TRUE(entries.contains(QStringLiteral("sysProp")));
    EXPECT_EQ(tableEntry(entries), QFileInfo(project->table->TableName()).fileName());
    EXPECT_EQ(cllEntries(entries).size(), 2);
    for (const QString list : {QStringLiteral("properties"), QStringLiteral("sysProp")})
        EXPECT_EQ(ArchiveList(project->tempFileName, list), ArchiveList(path, list)) << list.toStdString();
    const QStringList sys = ArchiveList(path, QStringLiteral("sysProp"));
    EXPECT_EQ(NameValueLines::Value(sys, "version"), QStringLiteral("2"));
    EXPECT_EQ(NameValueLines::Value(sys, "HasPassword"), QStringLiteral("y"));
    EXPECT_EQ(NameValueLines::Value(ArchiveList(path, QStringLiteral("properties")), QStringLiteral("工程名称")),
              QStringLiteral("测试工程"));
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + project->recoveryKey, false));
        EXPECT_EQ(reg.ReadString("FileName"), path);
        EXPECT_EQ(reg.ReadString("ProjectName"), QStringLiteral("测试工程"));
    }
    EXPECT_EQ(TIniFile(AppFolder::settingsFile()).ReadString("SysProperty", "LastProjectDir", QString()),
              QFileInfo(path).absolutePath());

    // Saving again without changes writes nothing.
    const QDateTime written = QFileInfo(path).lastModified();
    EXPECT_EQ(project->Save(false), 0);
    EXPECT_EQ(project->LastSaveOutcome(), ProjectFile::SaveOutcome::NotModified);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);

    // Close: working copy, working folder and recovery entry go; the project
    // is listed among the recent ones; the project commands switch off.
    const QString workingCopy = project->tempFileName;
    const QString workFolder = project->GetWorkFolder();
    EXPECT_EQ(env->controller->CloseProject(project), 1);
    EXPECT_TRUE(env->controller->Projects().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(workingCopy));
    EXPECT_FALSE(QFileInfo::exists(workFolder));
    EXPECT_TRUE(recoveryKeys().isEmpty());
    EXPECT_EQ(recentProjects(), QStringList{path});
    EXPECT_EQ(env->navigator.PageCount(), 0);
    EXPECT_FALSE(env->main.projectActions);
    EXPECT_FALSE(env->main.passwordMenu);
    EXPECT_FALSE(env->main.cellToolBars);
    EXPECT_EQ(env->main.recentRebuilds, 1);

    // Reopen into a fresh working folder.
    ProjectFile *reopened = env->OpenProject(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->opened);
    EXPECT_FALSE(reopened->modified);
    EXPECT_NE(reopened->GetWorkFolder(), workFolder);
    EXPECT_NE(reopened->tempFileName, workingCopy);
    EXPECT_EQ(reopened->PageCaption(), QStringLiteral("测试工程"));
    EXPECT_TRUE(QFileInfo(WorksheetFile(reopened, ws)).isFile());
    EXPECT_TRUE(QFileInfo(WorksheetFile(reopened, ws2)).isFile());
    QTreeWidgetItem *node = FindNode(reopened->treeView, ws);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("基槽验收"));
    EXPECT_EQ(GetNodeRec(node->parent())->Pt, TjTemplateA);
    EXPECT_EQ(recoveryKeys(), QStringList{reopened->recoveryKey});
}


// Close asks about each changed worksheet and then about the project; every
// answer leads to its own end.
TEST_F(ProjectFileTest, CloseFollowsTheAnswers) {
    struct Case {
        const char *name;
        int worksheetAnswer;
        int projectAnswer;
        bool closed;
        bool worksheetSaved;
        bool projectWritten;
    };
    const Case cases[] = {
        {"yes, yes", mrYes, mrYes, true, true, true},
        {"no, no", mrNo, mrNo, true, false, false},
        {"yes, cancel", mrYes, mrCancel, false, true, false},
        {"no, closed box", mrNo, mrCancel, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFile *project = env->NewProject(QStringLiteral("问答"));
        saveAs(project, QStringLiteral("问答%1").arg(c.name));
        const QString path = project->GetFileName();
        const double ws = AddWorksheet(project, TjTemplateA, QStringLiteral("新表"));
        project->treeView->setCurrentItem(FindNode(project->treeView, ws));
        auto *window = dynamic_cast<FakeDocumentWindow *>(project->OpenDocument(ws, nullptr, 0));
        ASSERT_NE(window, nullptr);
        window->SetDocModified(true);
        const QString workingCopy = project->tempFileName;
        const QString key = project->recoveryKey;
        FakeDocumentWindow::Log().clear();

        answers
            .expectMessageDialog(QStringLiteral("是否保存工作表\"新表\"的改动？\n（土建 > 地基与基础 > 土方开挖检验批）\n") +
                                 ProjectIdentity(project))
            .caption(QStringLiteral("确认"))
            .icon(mkQuestion)
            .buttons(mbYes | mbNo)
            .reply(c.worksheetAnswer);
        answers.expectMessageDialog(ProjectIdentity(project) + QStringLiteral("还没有保存，是否保存？"))
            .caption(QString())
            .icon(mkWarning)
            .buttons(mbYes | mbNo | mbCancel)
            .reply(c.projectAnswer);
        const int result = env->controller->CloseProject(project);
        EXPECT_EQ(result, c.closed ? 1 : 0);
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_EQ(FakeDocumentWindow::Log().contains(QStringLiteral("save 新表")), c.worksheetSaved);
        EXPECT_EQ(cllEntries(ArchiveEntries(path)).size(), c.projectWritten ? 1 : 0);
        if (c.closed) {
            EXPECT_FALSE(QFileInfo::exists(workingCopy));
            EXPECT_FALSE(recoveryKeys().contains(key));
            EXPECT_FALSE(env->controller->Projects().contains(project));
        } else {
            EXPECT_TRUE(QFileInfo::exists(workingCopy));
            EXPECT_TRUE(recoveryKeys().contains(key));
            EXPECT_TRUE(env->controller->Projects().contains(project));
            EXPECT_TRUE(project->modified);
            // The window stays open on Cancel as it was: a saved worksheet
            // without its mark, a worksheet whose changes were to go with
            // them and its mark.
            EXPECT_EQ(project->documents.size(), 1);
            EXPECT_EQ(window->IsDocModified(), !c.worksheetSaved);
            window->SetDocModified(false);
            project->SetModified(false);
            EXPECT_EQ(env->controller->CloseProject(project), 1);
        }
    }
}

// Yes on a project that never had a file asks for one; cancelling that
// dialog keeps the project open (its windows are closed by then).
TEST_F(ProjectFileTest, CloseWithCancelledFirstSaveKeepsTheProject) {
    ProjectFile *project = env->NewProject(QStringLiteral("未命名"));
    answers.expectMessageDialog(ProjectIdentity(project) + QStringLiteral("还没有保存，是否保存？")).reply(mrYes);
    answers.expectSaveFile().cancel();
    EXPECT_EQ(env->controller->CloseProject(project), 0);
    EXPECT_TRUE(project->modified);
    EXPECT_FALSE(project->hasFile);
    EXPECT_EQ(project->LastSaveOutcome(), ProjectFile::SaveOutcome::Cancelled);
    EXPECT_TRUE(QFileInfo::exists(project->tempFileName));
    // No closes a new project without writing anything or listing it.
    answers.expectMessageDialog(ProjectIdentity(project) + QStringLiteral("还没有保存，是否保存？")).reply(mrNo);
    EXPECT_EQ(env->controller->CloseProject(project), 1);
    EXPECT_TRUE(recentProjects().isEmpty());
}

// Auto-save writes the working copy alone: a new project keeps no file and
// stays modified, and worksheets added since the last save are in the copy.
TEST_F(ProjectFileTest, WorkingCopySaveLeavesTheProjectModified) {
    ProjectFile *project = env->NewProject(QStringLiteral("自动保存"));
    AddWorksheet(project, TjTemplateA, QStringLiteral("一"));
    EXPECT_EQ(project->Save(true), 1);
    EXPECT_TRUE(project->modified);
    EXPECT_FALSE(project->hasFile);
    EXPECT_EQ(env->navigator.images.value(project->tabSheet), 1);
    EXPECT_EQ(cllEntries(ArchiveEntries(project->tempFileName)).size(), 1);

    saveAs(project, QStringLiteral("自动保存"));
    const QString path = project->GetFileName();
    AddWorksheet(project, TjTemplateB, QStringLiteral("二"));
    EXPECT_EQ(project->Save(true), 1);
    EXPECT_EQ(cllEntries(ArchiveEntries(project->tempFileName)).size(), 2);
    EXPECT_EQ(cllEntries(ArchiveEntries(path)).size(), 1);
    EXPECT_TRUE(project->modified);
}

TEST_F(ProjectFileTest, FirstSaveGivesTheChosenNameTheProjectExtension) {
    const struct {
        const char *typed;
        const char *saved;
    } cases[] = {{"甲", "甲.kpj"}, {"乙.KPJ", "乙.KPJ"}, {"丙.txt", "丙.kpj"}, {"丁.Kpj", "丁.Kpj"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ProjectFile *project = env->NewProject(QString());
        // Without name or file the page is called after its position.
        EXPECT_EQ(project->PageCaption(), QStringLiteral("新工程%1").arg(env->navigator.PageCount()));
        answers.expectSaveFile().replyFile(saveTarget(QString::fromUtf8(c.typed)));
        ASSERT_EQ(project->Save(false), 1);
        EXPECT_EQ(project->GetFileName(), saveTarget(QString::fromUtf8(c.saved)));
        EXPECT_TRUE(QFileInfo(project->GetFileName()).isFile());
        // Without a name the page shows the file's name.
        EXPECT_EQ(project->PageCaption(), QString::fromUtf8(c.saved));
    }
    // The dialog proposed the project's name in the last folder.
    const auto &asked = answers.questions();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first().caption, QStringLiteral("请指定文件名:"));
    EXPECT_EQ(asked.first().defaultSuffix, QStringLiteral("kpj"));
    EXPECT_EQ(asked.last().value, files.path() + QStringLiteral("/.kpj"));
}

// The first save never replaces the archive or working copy of another
// open project: the user is told and asked again.
TEST_F(ProjectFileTest, FirstSaveRefusesAnotherOpenProjectsFile) {
    ProjectFile *first = env->NewProject(QStringLiteral("一"));
    saveAs(first, QStringLiteral("一"));
    const QString firstPath = first->GetFileName();
    QFile in(firstPath);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray before = in.readAll();
    in.close();

    ProjectFile *second = env->NewProject(QStringLiteral("二"));
    answers.expectSaveFile().replyFile(firstPath);
    answers.expectMessageDialog(QStringLiteral("文件“%1”属于另一个打开的工程，请指定其他文件名。").arg(firstPath))
        .caption(QStringLiteral("错误"))
        .reply(mrOk);
    answers.expectSaveFile().replyFile(saveTarget(QStringLiteral("二.kpj")));
    EXPECT_EQ(second->Save(false), 1);
    EXPECT_EQ(second->GetFileName(), saveTarget(QStringLiteral("二.kpj")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), before);
    EXPECT_EQ(NameValueLines::Value(ArchiveList(firstPath, "properties"), QStringLiteral("工程名称")),
              QStringLiteral("一"));
}

// "sysProp" carries one "version=2" line however often it is written.
TEST_F(ProjectFileTest, SavesKeepOneVersionLine) {
    ProjectFile *project = env->NewProject(QStringLiteral("版本"));
    saveAs(project, QStringLiteral("版本"));
    for (int i = 0; i < 10; ++i) {
        project->SetModified(true);
        ASSERT_EQ(project->Save(i % 2 == 0), 1);
    }
    for (const QString &archive : {project->GetFileName(), project->tempFileName}) {
        const QStringList sys = ArchiveList(archive, QStringLiteral("sysProp"));
        EXPECT_EQ(sys.filter(QRegularExpression(QStringLiteral("^version="))).size(), 1) << sys.join(u'|').toStdString();
        EXPECT_EQ(NameValueLines::Value(sys, "version"), QStringLiteral("2"));
    }
    // A list that grew one line per save in an older copy is healed.
    project->sysProperties << QStringLiteral("version=2") << QStringLiteral("VERSION=2");
    project->WriteProperties(false);
    EXPECT_EQ(ArchiveList(project->GetFileName(), "sysProp").filter(QStringLiteral("ersion=")).size(), 1);
}

TEST_F(ProjectFileTest, PropertyAccessorsFollowTheListRules) {
    ProjectFile project(nullptr, nullptr);
    project.properties = {QStringLiteral("工程名称=甲"), QStringLiteral("公式=a=b"), QStringLiteral("无等号")};
    EXPECT_EQ(project.GetProperty(QStringLiteral("公式")), QStringLiteral("a=b"));
    project.SetProperty(QStringLiteral("备注"), QString());
    EXPECT_EQ(project.properties.last(), QStringLiteral("备注="));
    project.SetProperty(QStringLiteral("备注"), QString());
    EXPECT_FALSE(project.properties.contains(QStringLiteral("备注=")));
    project.SetSysProperty(QStringLiteral("HasPassword"), QStringLiteral("Y"));
    project.SetSysProperty(QStringLiteral("haspassword"), QStringLiteral("n"));
    EXPECT_EQ(project.sysProperties, QStringList{QStringLiteral("haspassword=n")});
    EXPECT_EQ(project.GetSysProperty(QStringLiteral("HASPASSWORD")), QStringLiteral("n"));
    EXPECT_EQ(project.GetProperty(QStringLiteral("无等号")), QString());
}

TEST_F(ProjectFileTest, ReadingTheListsNeverCreatesOrChangesAFile) {
    ProjectFile project(nullptr, nullptr);
    project.SetFileName(files.filePath(QStringLiteral("missing.kpj")));
    EXPECT_THROW(project.ReadProperties(), EKARException);
    EXPECT_FALSE(QFileInfo::exists(project.GetFileName()));
    // A missing file is reported by Open, and nothing is made.
    answers.expectMessageDialog(QStringLiteral("严重错误：没有找到项目文件！")).icon(mkError).buttons(mbOK).reply(mrOk);
    EXPECT_FALSE(project.Open());
    EXPECT_TRUE(recoveryKeys().isEmpty());
}

// A project whose "properties" inflates beyond what is read into memory (4
// KB to 96 MiB) is called damaged, naming the entry, in the clerk's words.
TEST_F(ProjectFileTest, AnOversizedListIsCalledDamaged) {
    const QString file = files.filePath(QStringLiteral("huge.kpj"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PALVEN_SOURCE_DIR "/tests/archive/data/huge-properties.kpj"), file));
    ProjectFile project(nullptr, nullptr);
    project.SetFileName(file);
    try {
        project.ReadProperties();
        ADD_FAILURE() << "the list was read";
    } catch (const EProjectError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("工程文件已损坏：其中的“properties”解开后大于 64 MB，不能读取。"));
    }
    EXPECT_TRUE(project.properties.isEmpty());
}

// An archive without table is refused with a message and leaves nothing
// behind. (Entries that would leave the working folder, or have no name,
// are left out of a project that opens: ProjectSaveTest.)
TEST_F(ProjectFileTest, UnsoundArchivesAreRefused) {
    const auto makeArchive = [&](const QString &name, const QStringList &extra) {
        const QString path = files.filePath(name);
        TKArchiver archive;
        archive.FileName = path;
        archive.OpenArchive(KAR::fmCreate);
        archive.AddFromString(QStringLiteral("properties"), QByteArray("工程名称=坏\r\n"), 0x20);
        archive.AddFromString(QStringLiteral("sysProp"), QByteArray("version=2\r\n"), 0x20);
        for (const QString &entry : extra)
            archive.AddFromString(entry, QByteArray("x"), 0x20);
        archive.CloseArchive();
        return path;
    };
    const int folders = workFolderCount();
    const QString noTable = makeArchive(QStringLiteral("notable.kpj"), {QStringLiteral("a.cll")});
    answers.expectMessageDialog(QStringLiteral("工程文件的格式不正确，不能打开工程。")).icon(mkError).reply(1);
    EXPECT_EQ(env->OpenProject(noTable), nullptr);
    EXPECT_TRUE(answers.questions().value(0).detail.startsWith(noTable));

    EXPECT_EQ(workFolderCount(), folders);
    EXPECT_TRUE(recoveryKeys().isEmpty());
    EXPECT_TRUE(env->controller->Projects().isEmpty());
    EXPECT_EQ(env->navigator.PageCount(), 0);
}

// The closing question names each unsaved worksheet as its record is now
// (the second was renamed while open) with its place; two of one title
// under one template are told apart by their rank.
TEST_F(ProjectFileTest, CloseQuestionsTellWorksheetsOfOneTitleApart) {
    ProjectFile *project = env->NewProject(QStringLiteral("同名"));
    QStringList asked;
    for (int i = 0; i < 2; ++i) {
        const double ws = AddWorksheet(project, TjTemplateA, i == 0 ? QStringLiteral("新表") : QStringLiteral("旧表"));
        auto *window = dynamic_cast<FakeDocumentWindow *>(project->OpenDocument(ws, nullptr, 0));
        ASSERT_NE(window, nullptr);
        window->SetDocModified(true);
        if (i == 1)
            project->RenameDocument(ws, QStringLiteral("新表"));
        answers.expect(Modal::Kind::MessageDialog)
            .textContains(QStringLiteral("是否保存工作表\"新表\"的改动？"))
            .handle([&asked](const Modal::Question &q) {
                asked.append(q.text);
                Modal::Answer a;
                a.result = mrNo;
                return a;
            });
    }
    const QString identity = ProjectIdentity(project);
    answers.expectMessageDialog(identity + QStringLiteral("还没有保存，是否保存？")).reply(mrNo);
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    const QString place = QStringLiteral("土建 > 地基与基础 > 土方开挖检验批，同名的第%1张");
    asked.sort();
    const QString question = QStringLiteral("是否保存工作表\"新表\"的改动？\n（%1）\n%2");
    EXPECT_EQ(asked, (QStringList{question.arg(place.arg(1), identity), question.arg(place.arg(2), identity)}));
}

// One damaged worksheet entry is the user's choice, asked with its name:
// 忽略 opens the project without that file (its node stays), 重试 asks
// again, 中止 opens nothing. No open writes the project file.
TEST_F(ProjectFileTest, DamagedWorksheetEntryIsTheUsersChoice) {
    TKARPrompter::SetDefault(&ArchivePrompter::Instance());
    struct Restore {
        ~Restore() { TKARPrompter::SetDefault(nullptr); }
    } restore;
    ProjectFile *project = env->NewProject(QStringLiteral("损坏"));
    const double good = AddWorksheet(project, TjTemplateA, QStringLiteral("完好"));
    const double bad = AddWorksheet(project, TjTemplateB, QStringLiteral("损坏"));
    saveAs(project, QStringLiteral("损坏"));
    const QString path = saveTarget(QStringLiteral("损坏.kpj"));
    const QString badEntry = QFileInfo(WorksheetFile(project, bad)).fileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    {
        // A byte in the middle of the entry's data flipped.
        TKArchiver reader;
        reader.FileName = path;
        reader.OpenArchive(KAR::fmOpenRead);
        int index = -1;
        ASSERT_TRUE(reader.DirManager()->Items.FileExists(badEntry, index));
        const TDirItem item = reader.DirManager()->Items.GetItem(index);
        reader.CloseArchive();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype local = qsizetype(item.localHeaderOffset());
        ByteReader lengths(bytes);
        lengths.seek(local + 26);
        const qsizetype data = local + 30 + lengths.u16() + lengths.u16();
        bytes[data + qsizetype(item.compressedSize()) / 2] ^= 0x5A;
        file.seek(0);
        file.write(bytes);
    }
    const QByteArray damaged = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Named by its title and place, in Chinese; the entry and the archive's
    // words in the details.
    auto question = [&]() -> ScriptedAnswerer::Expectation & {
        return answers.expect(Modal::Kind::SystemMessageBox)
            .textContains(QStringLiteral("工作表“损坏”已损坏，不能读取。"))
            .buttons(MB_ABORTRETRYIGNORE | MB_ICONERROR);
    };

    question().reply(IDRETRY);
    question().reply(IDIGNORE);
    ProjectFile *opened = env->OpenProject(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(answers.pending(), 0);
    const ScriptedAnswerer::Recorded asked = answers.questions().value(answers.questions().size() - 1);
    EXPECT_FALSE(asked.text.contains(badEntry)) << asked.text.toStdString();
    const QString templateTitle = FindNode(opened->treeView, TjTemplateB)->text(0);
    EXPECT_TRUE(asked.text.contains(QStringLiteral("位置：")) && asked.text.contains(templateTitle))
        << asked.text.toStdString();
    EXPECT_TRUE(asked.detail.contains(badEntry)) << asked.detail.toStdString();
    EXPECT_TRUE(asked.detail.contains(QStringLiteral("（错误代码 ")) && !asked.detail.contains(QStringLiteral("Native")))
        << asked.detail.toStdString();
    EXPECT_TRUE(QFileInfo(WorksheetFile(opened, good)).isFile());
    EXPECT_FALSE(QFileInfo::exists(WorksheetFile(opened, bad)));
    EXPECT_NE(FindNode(opened->treeView, bad), nullptr);
    EXPECT_EQ(env->controller->CloseProject(opened), 1);

    question().reply(IDABORT);
    const int folders = workFolderCount();
    EXPECT_THROW(env->OpenProject(path), EProjectError);
    EXPECT_EQ(workFolderCount(), folders);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), damaged);
}

// At most three recent projects; the oldest gives way, and closing a
// listed project only renews its entry.
TEST_F(ProjectFileTest, RecentProjectListKeepsTheLatestThree) {
    QStringList paths;
    for (int i = 1; i <= 4; ++i) {
        ProjectFile *project = env->NewProject(QStringLiteral("近%1").arg(i));
        saveAs(project, QStringLiteral("近%1").arg(i));
        paths.append(project->GetFileName());
        QThread::msleep(2);
        ASSERT_EQ(env->controller->CloseProject(project), 1);
    }
    QStringList listed = recentProjects();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{paths[1], paths[2], paths[3]}));

    ProjectFile *again = env->OpenProject(paths[1]);
    ASSERT_NE(again, nullptr);
    QThread::msleep(2);
    ASSERT_EQ(env->controller->CloseProject(again), 1);
    listed = recentProjects();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{paths[1], paths[2], paths[3]}));
    // The renewed entry is now the latest: its value name is the largest.
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(RegistryKeys::RecentProjects(), false));
    QStringList names;
    reg.GetValueNames(names);
    QString latest = names.first();
    for (const QString &name : names)
        if (name.toDouble() > latest.toDouble())
            latest = name;
    EXPECT_EQ(reg.ReadString(latest), paths[1]);
}

// The workbook password follows the project that owns the workbook.
TEST_F(ProjectFileTest, WorksheetPasswordFollowsTheOwningProject) {
    ProjectFile *marked = env->NewProject(QStringLiteral("有密码"));
    ProjectFile *plain = env->NewProject(QStringLiteral("无密码"));
    plain->SetSysProperty(QStringLiteral("HasPassword"), QString());
    ASSERT_EQ(env->navigator.ActivePageIndex(), 1);
    EXPECT_EQ(GetActiveDocumentPassword(), QString());
    EXPECT_EQ(marked->GetWorksheetPassword(), GetDocumentPassword());
    EXPECT_EQ(plain->GetWorksheetPassword(), QString());

    env->navigator.pages->setCurrentIndex(0);
    EXPECT_EQ(GetActiveDocumentPassword(), GetDocumentPassword());
    // "properties" is asked when "sysProp" does not say yes; any case.
    plain->SetSysProperty(QStringLiteral("HasPassword"), QStringLiteral("n"));
    plain->SetProperty(QStringLiteral("HasPassword"), QStringLiteral("Y"));
    EXPECT_EQ(plain->GetWorksheetPassword(), GetDocumentPassword());
    env->navigator.pages->setCurrentIndex(-1);
}

TEST_F(ProjectFileTest, NoOpenProjectMeansNoActivePassword) {
    EXPECT_EQ(GetActiveDocumentPassword(), QString());
}

// The attachment folder (named like the table) travels with the project,
// sub-folders included; other files of the working folder (cell sketches)
// do not.
// The system's temporary-file cleaner, run with an age of nothing over the
// working folders, passes over an open project's working folder, new or
// opened, and its attachments are there for the next save, while a folder
// no project holds goes; the close lets the folder go.
TEST_F(ProjectFileTest, TheTemporaryFileCleanerPassesOverAnOpenProjectsWorkingFolder) {
    const QString cleaner = QStandardPaths::findExecutable(QStringLiteral("systemd-tmpfiles"));
    if (cleaner.isEmpty())
        GTEST_SKIP() << "systemd-tmpfiles is not installed";
    const QString config = files.filePath(QStringLiteral("clean-now.conf"));
    {
        QFile out(config);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("d " + QFile::encodeName(ProjectFile::WorkFoldersFolder()) + " - - - 0\n");
    }
    const auto writeOld = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("drawing");
        out.close();
        const QDateTime weekAgo = QDateTime::currentDateTime().addDays(-7);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        out.setFileTime(weekAgo, QFileDevice::FileModificationTime);
        out.setFileTime(weekAgo, QFileDevice::FileAccessTime);
    };

    ProjectFile *created = env->NewProject(QStringLiteral("清理"));
    saveAs(created, QStringLiteral("清理"));
    const QString path = created->GetFileName();
    ProjectFile *opened = nullptr;
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "opened" : "new");
        if (open) {
            ASSERT_EQ(env->controller->CloseProject(created), 1);
            opened = env->OpenProject(path);
            ASSERT_NE(opened, nullptr);
        }
        ProjectFile *project = open ? opened : created;
        const QString folder = project->GetWorkFolder();
        const QString attachment = folder + u'/' + QFileInfo(project->table->TableName()).completeBaseName() +
                                   QStringLiteral("/图纸/一层.dwg");
        writeOld(attachment);
        const QString unheld = ProjectFile::WorkFoldersFolder() + QStringLiteral("/UNHELD/old.txt");
        writeOld(unheld);

        QProcess run;
        run.start(cleaner, {QStringLiteral("--clean"), config});
        ASSERT_TRUE(run.waitForFinished(60000));
        if (QFileInfo::exists(unheld))
            GTEST_SKIP() << "systemd-tmpfiles cleaned nothing here: " << run.readAllStandardError().toStdString();
        EXPECT_TRUE(QFileInfo::exists(attachment));

        const int held = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        EXPECT_NE(::flock(held, LOCK_EX | LOCK_NB), 0);
        if (open) {
            ASSERT_EQ(env->controller->CloseProject(project), 1);
            EXPECT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0) << "the close kept the folder locked";
        }
        ::close(held);
    }
}

TEST_F(ProjectFileTest, TheAttachmentFolderAndSketchesTravelOtherFilesStay) {
    ProjectFile *project = env->NewProject(QStringLiteral("附件"));
    const QString base = QFileInfo(project->table->TableName()).completeBaseName();
    const QString attachments = project->GetWorkFolder() + u'/' + base;
    QDir().mkpath(attachments + QStringLiteral("/子目录"));
    const QString sketch = QStringLiteral("3203.25!0!B2"), second = QStringLiteral("12!1!AA10!2");
    for (const QString &file : {attachments + QStringLiteral("/说明.doc"), attachments + QStringLiteral("/子目录/图.txt"),
                                project->GetWorkFolder() + u'/' + sketch, project->GetWorkFolder() + u'/' + second,
                                project->GetWorkFolder() + QStringLiteral("/其他.txt"),
                                project->GetWorkFolder() + QStringLiteral("/x!0!B2")}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.toUtf8());
    }
    saveAs(project, QStringLiteral("附件"));
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);

    ProjectFile *reopened = env->OpenProject(path);
    ASSERT_NE(reopened, nullptr);
    const QString again = reopened->GetWorkFolder() + u'/' + base;
    EXPECT_TRUE(QFileInfo::exists(again + QStringLiteral("/说明.doc")));
    EXPECT_TRUE(QFileInfo::exists(again + QStringLiteral("/子目录/图.txt")));
    EXPECT_TRUE(QFileInfo::exists(reopened->GetWorkFolder() + u'/' + sketch));
    EXPECT_TRUE(QFileInfo::exists(reopened->GetWorkFolder() + u'/' + second));
    EXPECT_FALSE(QFileInfo::exists(reopened->GetWorkFolder() + QStringLiteral("/其他.txt")));
    EXPECT_FALSE(QFileInfo::exists(reopened->GetWorkFolder() + QStringLiteral("/x!0!B2")));

    // A file taken out of the folder leaves the archive at the next save.
    QFile::remove(again + QStringLiteral("/说明.doc"));
    QFile::remove(reopened->GetWorkFolder() + u'/' + sketch);
    reopened->SetModified(true);
    ASSERT_EQ(reopened->Save(false), 1);
    const QStringList entries = ArchiveEntries(path);
    EXPECT_FALSE(entries.contains(base + QStringLiteral("/说明.doc")));
    EXPECT_TRUE(entries.contains(base + QStringLiteral("/子目录/图.txt"))) << entries.join(u' ').toStdString();
    EXPECT_FALSE(entries.contains(sketch));
    EXPECT_TRUE(entries.contains(second)) << entries.join(u' ').toStdString();
}

// The recovery packs a dead run's working folder with its sketches.
TEST_F(ProjectFileTest, APackedWorkFolderKeepsItsSketches) {
    ProjectFile *project = env->NewProject(QStringLiteral("恢复"));
    const QString folder = project->GetWorkFolder();
    for (const QString &name : {QStringLiteral("12!0!B2"), QStringLiteral("其他.txt")}) {
        QFile out(folder + u'/' + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("packed.kpt"));
    ASSERT_TRUE(QFile::copy(project->tempFileName, archive));
    ASSERT_TRUE(QFile(archive).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(ProjectFile::PackWorkFolder(folder, archive));
    const QStringList entries = ArchiveEntries(archive);
    EXPECT_TRUE(entries.contains(QStringLiteral("12!0!B2"))) << entries.join(u' ').toStdString();
    EXPECT_FALSE(entries.contains(QStringLiteral("其他.txt")));
}

TEST(SketchNames, NamesAndTheirRecognition) {
    EXPECT_EQ(SketchNames::FileName(3203.25, SketchNames::CellPart(0, QStringLiteral("B2"))),
              QStringLiteral("3203.25!0!B2"));
    EXPECT_EQ(SketchNames::CellPart(2, QStringLiteral("C7"), 3), QStringLiteral("2!C7!3"));
    EXPECT_NE(SketchNames::FileName(1234567890123456.0, QStringLiteral("0!A1")),
              SketchNames::FileName(1234567890123457.0, QStringLiteral("0!A1")));
    const struct {
        const char *name;
        bool sketch;
    } cases[] = {{"3203.25!0!B2", true}, {"12!1!AA10!2", true}, {"12!1!AA10!1", false}, {"x!0!B2", false},
                 {"12!0!b2", false},     {"12!0!B2.emf", false}, {"sub/12!0!B2", false}, {"12.50!0!B2", false},
                 {"12!-1!B2", false},    {"12!0!B0", false},     {"12!0!B2\n", false}};
    for (const auto &c : cases)
        EXPECT_EQ(SketchNames::IsSketchName(QString::fromUtf8(c.name)), c.sketch) << c.name;
}

// A worksheet's file name joins the working folder only when it is a plain
// name; the refusal says why.
TEST(WorkbookPath, OnlyAPlainNameJoinsTheFolder) {
    const QString folder = QStringLiteral("/w/project/ABCDEFG");
    const struct {
        QString name;
        const char *refusal; // a part of the reason; null: joined
    } cases[] = {
        {QStringLiteral("QWERTYUI"), nullptr},
        {QStringLiteral("工作表.一"), nullptr},
        {QStringLiteral("..a"), nullptr},
        {QStringLiteral("a..b"), nullptr},
        {QString(), "没有文件名"},
        {QStringLiteral("."), "会指向工作文件夹之外"},
        {QStringLiteral(".."), "会指向工作文件夹之外"},
        {QStringLiteral("../../victim/evil"), "“../../victim/evil”会指向工作文件夹之外"},
        {QStringLiteral("..\\x"), "会指向工作文件夹之外"},
        {QStringLiteral("sub/x"), "会指向工作文件夹之外"},
        {QStringLiteral("/etc/evil"), "会指向工作文件夹之外"},
        {QStringLiteral("C:evil"), "会指向工作文件夹之外"},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "控制字符"},
        {QStringLiteral("a\nb"), "控制字符"},
        // Room for ".<name>.cll.~xxxxxxxx" in 255 bytes on disk.
        {QString(240, u'a'), nullptr},
        {QString(80, u'工'), nullptr}, // 240 bytes in UTF-8
        {QString(241, u'a'), "太长（241 字节，最多 240 字节）"},
        {QString(81, u'工'), "太长（243 字节"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString why = QStringLiteral("<unset>");
        const QString path = WorkbookPath::In(folder, c.name, &why);
        if (!c.refusal) {
            EXPECT_EQ(path, folder + u'/' + c.name + QStringLiteral(".cll"));
            EXPECT_TRUE(why.isEmpty());
        } else {
            EXPECT_TRUE(path.isEmpty());
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.refusal))) << why.toStdString();
            EXPECT_EQ(WorkbookPath::Refusal(c.name), why);
        }
    }
}

// The longest name a record may have still leaves room for the hidden
// names beside its workbook: a save over it, and a copy kept aside.
TEST(WorkbookPath, TheLongestNameLeavesRoomBesideIt) {
    QTemporaryDir dir;
    const QString path = WorkbookPath::In(dir.path(), QString(80, u'工'));
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(ReplaceFile::Write(path, "first"));
    ASSERT_TRUE(ReplaceFile::Write(path, "second"));
    EXPECT_EQ(TestHome::readBytes(path), "second");
    QString why;
    const QString aside = SketchFiles::NameBeside(path, &why);
    EXPECT_FALSE(aside.isEmpty()) << why.toStdString();
    EXPECT_TRUE(ReplaceFile::Copy(path, aside));
}

// Sketch files change keys together; staged sketches replace a key's own
// and nothing hidden is left in the folder either way.
TEST(SketchFiles, ExchangeAndPlace) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto bytesOf = [&](const QString &name) {
        QFile f(folder + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    write(QStringLiteral("1.5!0!B2"), "a-B2");
    write(QStringLiteral("1.5!1!C3!2"), "a-C3");
    write(QStringLiteral("2!0!B2"), "b-B2");
    ASSERT_TRUE(SketchFiles::Exchange(folder, 1.5, 2, nullptr));
    EXPECT_EQ(SketchFiles::CellPartsOf(folder, 2), (QStringList{QStringLiteral("0!B2"), QStringLiteral("1!C3!2")}));
    EXPECT_EQ(SketchFiles::CellPartsOf(folder, 1.5), QStringList{QStringLiteral("0!B2")});
    EXPECT_EQ(bytesOf(QStringLiteral("2!0!B2")), QByteArray("a-B2"));
    EXPECT_EQ(bytesOf(QStringLiteral("1.5!0!B2")), QByteArray("b-B2"));

    {
        SketchFiles::Staged staged(folder);
        ASSERT_TRUE(staged.AddFilesOf(folder, 1.5));
        ASSERT_TRUE(staged.Add(QStringLiteral("0!D4"), "new-D4"));
        EXPECT_FALSE(staged.Add(QStringLiteral("../0!D4"), "x"));
        ASSERT_TRUE(staged.Place(2));
        EXPECT_EQ(staged.Placed().size(), 2);
    }
    EXPECT_EQ(SketchFiles::CellPartsOf(folder, 2), (QStringList{QStringLiteral("0!B2"), QStringLiteral("0!D4")}));
    EXPECT_EQ(bytesOf(QStringLiteral("2!0!B2")), QByteArray("b-B2"));
    {
        SketchFiles::Staged dropped(folder);
        ASSERT_TRUE(dropped.Add(QStringLiteral("0!E5"), "never placed"));
    }
    SketchFiles::Remove(folder, 1.5);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("2!0!B2"), QStringLiteral("2!0!D4")}));
}

// Copies of a worksheet's sketches take each file whole or not at all: one
// larger than a drawing file may be, or one whose reads fail, stops the
// copy with a Chinese reason naming it, and nothing staged stays behind.
TEST(SketchFiles, StagedCopiesReadEachSketchWholeOrStop) {
    const struct {
        const char *what;
        std::function<bool(const QString &)> make;
        QString reason;
    } cases[] = {
        // Sparse: larger than any drawing file without taking the disk.
        {"larger than a drawing file",
         [](const QString &file) {
             QFile out(file);
             return out.open(QIODevice::WriteOnly) && out.resize(SketchFiles::MaxFileSize + 1);
         },
         QStringLiteral("文件大于 16 MB。")},
        // The kernel answers every read of a process's first page with EIO.
        {"whose reads fail", [](const QString &file) { return QFile::link(QStringLiteral("/proc/self/mem"), file); },
         QStringLiteral("磁盘读写出错。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.path();
        {
            QFile sound(folder + QStringLiteral("/3!0!A1"));
            ASSERT_TRUE(sound.open(QIODevice::WriteOnly) && sound.write("sound") == 5);
        }
        const QString broken = folder + QStringLiteral("/3!0!B2");
        ASSERT_TRUE(c.make(broken));
        {
            SketchFiles::Staged staged(folder);
            EXPECT_FALSE(staged.AddFilesOf(folder, 3));
            EXPECT_EQ(staged.Error(),
                      QStringLiteral("不能读取文件“%1”：").arg(QDir::toNativeSeparators(broken)) + c.reason);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden),
                  (QStringList{QStringLiteral("3!0!A1"), QStringLiteral("3!0!B2")}));
    }
}

// A rename that fails midway is undone. On a disk gone bad for the undo
// too, a file that cannot go back stays where it stopped (never over
// another file) and the exchange names it with its place: every sketch's
// bytes are still in the folder, at its own name or at the one named.
TEST(SketchFiles, AFailedExchangeNamesEveryFileItCouldNotPutBack) {
    struct Healed {
        ~Healed() { SketchFiles::FailRenamesForTests(-1); }
    } healed;
    const QMap<QString, QByteArray> files = {{QStringLiteral("1.5!0!B2"), "a-B2"},
                                             {QStringLiteral("1.5!1!C3!2"), "a-C3"},
                                             {QStringLiteral("2!0!B2"), "b-B2"}};
    static const QRegularExpression stray(QStringLiteral("^草图文件“(.+)”没能放回原处，现在是“(.+)”。$"));
    // Five renames exchange these: a failure after each number of them.
    for (int done = 0; done < 5; ++done) {
        SCOPED_TRACE(done);
        QTemporaryDir dir;
        for (auto f = files.begin(); f != files.end(); ++f)
            ASSERT_TRUE(TestHome::writeBytes(dir.filePath(f.key()), f.value()));
        SketchFiles::FailRenamesForTests(done);
        QString why;
        QStringList strays;
        EXPECT_FALSE(SketchFiles::Exchange(dir.path(), 1.5, 2, &why, &strays));
        SketchFiles::FailRenamesForTests(-1);
        EXPECT_TRUE(why.startsWith(QStringLiteral("不能移动草图文件"))) << why.toStdString();
        QMap<QString, QString> now; // name before the exchange -> name now
        for (const QString &line : std::as_const(strays)) {
            const QRegularExpressionMatch m = stray.match(line);
            ASSERT_TRUE(m.hasMatch()) << line.toStdString();
            now.insert(QFileInfo(m.captured(1)).fileName(), QFileInfo(m.captured(2)).fileName());
        }
        EXPECT_EQ(now.isEmpty(), done == 0);
        for (auto f = files.begin(); f != files.end(); ++f)
            EXPECT_EQ(TestHome::readBytes(dir.filePath(now.value(f.key(), f.key()))), f.value()) << f.key().toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), files.size());
    }

    // A failure the undo does not meet: every file as it was, no strays.
    QTemporaryDir dir;
    for (auto f = files.begin(); f != files.end(); ++f)
        ASSERT_TRUE(TestHome::writeBytes(dir.filePath(f.key()), f.value()));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("2!1!C3!2/in the way")));
    QStringList strays;
    EXPECT_FALSE(SketchFiles::Exchange(dir.path(), 1.5, 2, nullptr, &strays));
    EXPECT_TRUE(strays.isEmpty());
    for (auto f = files.begin(); f != files.end(); ++f)
        EXPECT_EQ(TestHome::readBytes(dir.filePath(f.key())), f.value());
}

// Work over many worksheets lists the folder once: emptying the files of
// several keys, and an index that follows what is placed through it.
TEST(SketchFiles, ManyKeysOneListing) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    for (const char *name : {"1!0!B2", "1!0!C3", "2!0!B2", "3!1!D4", "3!0!A1"})
        ASSERT_TRUE(TestHome::writeBytes(dir.filePath(QString::fromLatin1(name)), name));
    ASSERT_TRUE(TestHome::writeBytes(dir.filePath(QStringLiteral("W1.cll")), "workbook"));

    const int before = SketchNames::ListingsForTests();
    SketchIndex index(folder);
    EXPECT_EQ(index.CellPartsOf(3), (QStringList{QStringLiteral("0!A1"), QStringLiteral("1!D4")}));
    EXPECT_TRUE(index.CellPartsOf(4).isEmpty());
    for (const double pt : {4.0, 1.0}) {
        SketchFiles::Staged staged(folder);
        ASSERT_TRUE(staged.AddFilesOf(index, 3));
        ASSERT_TRUE(staged.Place(pt, index));
    }
    EXPECT_EQ(index.CellPartsOf(4), (QStringList{QStringLiteral("0!A1"), QStringLiteral("1!D4")}));
    EXPECT_EQ(index.CellPartsOf(1), index.CellPartsOf(4)); // 1's own files replaced
    EXPECT_EQ(SketchNames::ListingsForTests() - before, 1);

    SketchFiles::Remove(folder, QList<double>{1, 3, 5});
    EXPECT_EQ(SketchNames::ListingsForTests() - before, 2);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("2!0!B2"), QStringLiteral("4!0!A1"), QStringLiteral("4!1!D4"),
                           QStringLiteral("W1.cll")}));
    EXPECT_EQ(SketchIndex(folder).CellPartsOf(4), index.CellPartsOf(4));
}

// A file that cannot be put back keeps its saved version aside and is
// named with where that is; the others are put back, a file made after the
// save that cannot go is named too.
TEST(SavedFiles, AFileThatCannotBePutBackIsNamedWithItsSavedVersion) {
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.cll")), sketch = dir.filePath(QStringLiteral("1!0!B2")),
                  later = dir.filePath(QStringLiteral("1!0!C3"));
    ASSERT_TRUE(TestHome::writeBytes(book, "saved book"));
    ASSERT_TRUE(TestHome::writeBytes(sketch, "saved sketch"));
    const QHash<QString, QString> paths = {{"book", book}, {"sketch", sketch}, {"later", later}};
    {
        SavedFiles saved;
        for (auto p = paths.begin(); p != paths.end(); ++p)
            ASSERT_TRUE(saved.Keep(p.key(), p.value(), nullptr));
        ASSERT_TRUE(ReplaceFile::Write(book, "edited book"));
        ASSERT_TRUE(ReplaceFile::Write(sketch, "edited sketch"));
        // The workbook's place and the later file are taken by folders.
        ASSERT_TRUE(QFile::remove(book));
        ASSERT_TRUE(QDir().mkpath(book + QStringLiteral("/in the way")));
        ASSERT_TRUE(QDir().mkpath(later + QStringLiteral("/in the way")));

        const QList<SavedFiles::NotRestored> failed = saved.Restore([&](const QString &id) { return paths.value(id); });
        ASSERT_EQ(failed.size(), 2);
        QHash<QString, QString> text;
        for (const SavedFiles::NotRestored &f : failed)
            text.insert(f.id, f.text);
        static const QRegularExpression kept(QStringLiteral("^不能恢复文件“(.+)”：.+。保存的版本留在“(.+)”。$"));
        const QRegularExpressionMatch m = kept.match(text.value("book"));
        ASSERT_TRUE(m.hasMatch()) << text.value("book").toStdString();
        EXPECT_EQ(m.captured(1), book);
        EXPECT_EQ(TestHome::readBytes(m.captured(2)), QByteArray("saved book"));
        EXPECT_TRUE(text.value("later").startsWith(QStringLiteral("不能删除保存以后才有的文件“%1”").arg(later)));
        EXPECT_EQ(TestHome::readBytes(sketch), QByteArray("saved sketch"));
        EXPECT_TRUE(saved.IsEmpty());
    }
    // Nothing of the saved versions went with the object.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The lists are GB18030 text with CR LF after every line, the form every
// copy of the program reads.
TEST_F(ProjectFileTest, ListsAreStoredAsGb18030Lines) {
    ProjectFile *project = env->NewProject(QStringLiteral("岚衡工程"));
    project->SetProperty(QStringLiteral("建设单位"), QStringLiteral("甲=乙"));
    project->WriteProperties(true);
    TKArchiver reader;
    reader.FileName = project->tempFileName;
    reader.OpenArchive(KAR::fmOpenRead);
    QByteArray bytes;
    reader.ExtractToString(QStringLiteral("properties"), bytes);
    reader.CloseArchive();
    EXPECT_EQ(bytes, Gb18030::encode(QStringLiteral("工程名称=岚衡工程\r\n建设单位=甲=乙\r\n")));

    // Read back, lines split at CR, LF or both.
    const QByteArray mixed = Gb18030::encode(QStringLiteral("a=1\rb=2\nc=3\r\n\r\nd=4"));
    EXPECT_EQ(NameValueLines::FromBytes(mixed), (QStringList{"a=1", "b=2", "c=3", "", "d=4"}));
    EXPECT_TRUE(NameValueLines::Split(QString()).isEmpty());
}

} // namespace
