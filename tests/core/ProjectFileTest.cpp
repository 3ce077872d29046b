// Creating, saving, opening and closing projects: the archive contents, the
// working copy and folder, the recovery entry, the recent-project list and
// the questions of Close.

#include "CoreTestSupport.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "KArchiver.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "RegistryKeys.h"
#include "ScriptedAnswerer.h"
#include "TIniFile.h"
#include "TRegistry.h"
#include "TTable.h"
#include "TestHome.h"
#include "Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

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
    // copy holds the same entries.
    const QStringList entries = ArchiveEntries(path);
    EXPECT_TRUE(entries.contains(QStringLiteral("properties")));
    EXPECT_TRUE(entries.contains(QStringLiteral("sysProp")));
    EXPECT_EQ(tableEntry(entries), QFileInfo(project->table->TableName()).fileName());
    EXPECT_EQ(cllEntries(entries).size(), 2);
    QStringList sortedEntries = entries, sortedCopy = ArchiveEntries(project->tempFileName);
    sortedEntries.sort();
    sortedCopy.sort();
    EXPECT_EQ(sortedCopy, sortedEntries);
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
    EXPECT_EQ(project->Close(), 1);
    EXPECT_TRUE(env->controller->projects.isEmpty());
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

} // namespace
