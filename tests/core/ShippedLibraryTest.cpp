// The project core against the template library the build ships (lib/ and
// img/ beside the executables): a project made from its pattern table,
// worksheets copied from its templates, saved, closed and opened again.

#include "CoreTestSupport.h"

#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "RegistryKeys.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TRegistry.h"
#include "TTable.h"
#include "TestHome.h"
#include "Utility.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace coretest;

namespace {

class ShippedLibraryTest : public ::testing::Test {
protected:
    // The installed library must exist before the environment is created. Template rows with an
    // empty FileName have no workbook and are skipped; the Pt values of the others are kept in
    // table order.
    void SetUp() override {
        ASSERT_TRUE(home.installLibrary()) << "the build wrote no template library";
        env = std::make_unique<CoreEnvironment>();
        // The library's templates (key, title, workbook), in table order.
        TTable library;
        library.SetDatabaseName(AppFolder() + LibFolderName);
        library.SetTableName(SysTemplateTable);
        library.Open();
        for (library.First(); !library.Eof(); library.Next())
            if (!library.FieldByName("FileName")->AsString().isEmpty())
                templates.append(library.FieldByName("Pt")->AsFloat());
        library.Close();
        ASSERT_GE(templates.size(), 10);
    }
    void TearDown() override { env.reset(); }

    // Reports whether a recovery entry under the open-projects key exists for the project. It is
    // false when that key cannot be opened.
    static bool recoveryEntryExists(const QString &key) {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        return reg.OpenKey(RegistryKeys::OpenProjects(), false) && reg.KeyExists(key);
    }

    TestHome home;
    QTemporaryDir files;
    ScriptedAnswerer answers;
    std::unique_ptr<CoreEnvironment> env;
    QList<double> templates;
};

TEST_F(ShippedLibraryTest, CreateSaveCloseAndReopenAProject) {
    ProjectFile *project = env->NewProject(QStringLiteral("住宅楼工程"));
    // Every speciality root of the library, with its folders and templates.
    EXPECT_EQ(project->treeView->topLevelItemCount(), 18);
    EXPECT_EQ(project->treeView->topLevelItem(0)->text(0), QStringLiteral("土建"));
    for (const double pt : templates)
        EXPECT_NE(FindNode(project->treeView, pt), nullptr) << pt;

    QList<double> worksheets;
    // i * 7 % size spreads the choices over the table and repeats them when there are fewer than
    // 12. With 10 templates the indexes are 0, 7, 4, 1, 8, 5, 2, 9, 6, 3, 0, 7.
    for (int i = 0; i < 12; ++i)
        worksheets.append(AddWorksheet(project, templates.at(i * 7 % templates.size()), QStringLiteral("表%1").arg(i)));
    // Both are captured now because, after closing, only these values can show that the working
    // copy and the recovery entry are gone.
    const QString workingCopy = project->tempFileName;
    const QString key = project->recoveryKey;
    EXPECT_TRUE(QFileInfo::exists(workingCopy));
    EXPECT_TRUE(recoveryEntryExists(key));

    answers.expectSaveFile().replyFile(files.filePath(QStringLiteral("住宅楼")));
    ASSERT_EQ(project->Save(false), 1);
    // The saved path is taken from the project rather than from the scripted reply.
    const QString path = project->GetFileName();
    const QStringList entries = ArchiveEntries(path);
    EXPECT_TRUE(entries.contains(QStringLiteral("properties")));
    EXPECT_TRUE(entries.contains(QStringLiteral("sysProp")));
    EXPECT_EQ(entries.filter(QStringLiteral(".DB")).size(), 1);
    // The archive holds one .cll entry per added worksheet and exactly one .DB entry.
    EXPECT_EQ(entries.filter(QStringLiteral(".cll")).size(), worksheets.size());
    EXPECT_EQ(NameValueLines::Value(ArchiveList(path, QStringLiteral("sysProp")), "version"), QStringLiteral("2"));

    ASSERT_EQ(env->controller->CloseProject(project), 1);
    EXPECT_FALSE(QFileInfo::exists(workingCopy));
    EXPECT_FALSE(recoveryEntryExists(key));

    // Reopening makes a new working copy and a new recovery entry, which are checked under the
    // reopened project's own names.
    ProjectFile *reopened = env->OpenProject(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(QFileInfo::exists(reopened->tempFileName));
    EXPECT_TRUE(recoveryEntryExists(reopened->recoveryKey));
    // The worksheets open with the project's own worksheet password.
    for (const double pt : worksheets) {
        ASSERT_NE(FindNode(reopened->treeView, pt), nullptr);
        TCell cell;
        // OpenFile returns a positive value on success.
        EXPECT_GT(cell.OpenFile(WorksheetFile(reopened, pt), reopened->GetWorksheetPassword()), 0) << pt;
        EXPECT_GT(cell.GetTotalSheets(), 0);
    }
    EXPECT_EQ(reopened->GetWorksheetPassword(), GetDocumentPassword());
    const QString secondCopy = reopened->tempFileName;
    ASSERT_EQ(env->controller->CloseProject(reopened), 1);
    EXPECT_FALSE(QFileInfo::exists(secondCopy));
}

TEST_F(ShippedLibraryTest, TheSpecialityMaskPicksLibraryRoots) {
    // This mask selects exactly two library roots, in the order checked below.
    ProjectFile *project = env->NewProject(QStringLiteral("电气工程"), 0x2 | 0x80000);
    QStringList roots;
    for (int i = 0; i < project->treeView->topLevelItemCount(); ++i)
        roots.append(project->treeView->topLevelItem(i)->text(0));
    EXPECT_EQ(roots, (QStringList{QStringLiteral("电气"), QStringLiteral("通病防治")}));
}

TEST_F(ShippedLibraryTest, LibraryTemplatesPrintWithoutAWindow) {
    QTemporaryDir printed;
    // The old value is kept so that it can be restored afterwards. A null value means the variable
    // was unset and is unset again; otherwise the old value is put back.
    const QByteArray oldTarget = qgetenv("PALVEN_PRINT_TO");
    qputenv("PALVEN_PRINT_TO", printed.path().toUtf8());
    // With the print target set, printing writes exactly one file into that folder and opens no
    // window.
    PrintLibraryTemplate(templates.first(), true);
    EXPECT_EQ(QDir(printed.path()).entryList(QDir::Files).size(), 1);
    if (oldTarget.isNull())
        qunsetenv("PALVEN_PRINT_TO");
    else
        qputenv("PALVEN_PRINT_TO", oldTarget);
}

} // namespace
