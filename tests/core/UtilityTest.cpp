// Program-wide helpers: names, folders, cell-note attributes, settings
// tails, text tests, folder deletion, recent menus, file association and
// printing library templates.

#include "CoreTestSupport.h"

#include "AppFolder.h"
#include "FolderRemoval.h"
#include "PdfInfo.h"
#include "RecentDocItem.h"
#include "RegistryKeys.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TRegistry.h"
#include "TestHome.h"
#include "TestMount.h"
#include "Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace coretest;

namespace {

// Checks that RandomLetters gives exactly the asked number of capital letters, nothing for zero,
// and that a temporary name is an unused path in the temporary folder made of one to five digits
// and the given extension.
TEST(Utility, RandomLettersAndTemporaryNames) {
    const QString a = RandomLetters(8), b = RandomLetters(8);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{8}$")).match(a).hasMatch());
    EXPECT_NE(a, b); // no repeats within a second
    EXPECT_TRUE(RandomLetters(0).isEmpty());

    // The name is only proposed: the test expects no file at that path, so the caller must create
    // it.
    const QString temp = MakeTempFileName(QStringLiteral("cll"));
    EXPECT_TRUE(temp.startsWith(GetTempFolder()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/\\d{1,5}\\.cll$")).match(temp).hasMatch()) << temp.toStdString();
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(GetTempFolder().endsWith(u'/'));
    // The home is set up only after the temporary-folder checks; from then on the free AppFolder()
    // and the static AppFolder::path() must give the same folder.
    TestHome home;
    EXPECT_EQ(AppFolder(), AppFolder::path());
}

// Cell notes hold "Key=value" lines, each ended by CRLF; the helpers match keys without regard to
// case, and a key not yet present is added at the end.
TEST(Utility, CellNoteAttributes) {
    TCell cell;
    cell.SetCellNote(2, 3, 0, QStringLiteral("Type=工程名称"));
    // The helpers take the sheet first and then column and row, while TCell's own note calls put
    // the sheet last, so (0, 2, 3) here means the note set at (2, 3, 0).
    SetCellNoteValue(&cell, 0, 2, 3, QStringLiteral("Locked"), QStringLiteral("true"));
    EXPECT_EQ(cell.GetCellNote(2, 3, 0), QStringLiteral("Type=工程名称\r\nLocked=true\r\n"));
    EXPECT_TRUE(IsCellLocked(&cell, 0, 2, 3));
    EXPECT_EQ(GetCellTypeAttr(&cell, 0, 2, 3), QStringLiteral("工程名称"));

    // An empty value for a key that is present removes its line: "type" takes out "Type=工程名称".
    SetCellNoteValue(&cell, 0, 2, 3, QStringLiteral("type"), QString());
    EXPECT_EQ(cell.GetCellNote(2, 3, 0), QStringLiteral("Locked=true\r\n"));
    // An empty value for a key that is absent adds an empty entry, "SetMax=", instead.
    SetCellNoteValue(&cell, 0, 2, 3, QStringLiteral("SetMax"), QString());
    EXPECT_EQ(cell.GetCellNote(2, 3, 0), QStringLiteral("Locked=true\r\nSetMax=\r\n"));
    // The value keeps everything after the first "=", so an "=" inside the value survives a read
    // through the key in another case.
    SetCellNoteValue(&cell, 0, 2, 3, QStringLiteral("setmax"), QStringLiteral("[$B2+1]=x"));
    EXPECT_EQ(GetCellNoteValue(&cell, 0, 2, 3, QStringLiteral("SETMAX")), QStringLiteral("[$B2+1]=x"));

    // Deleting normalises the line ends even when nothing goes.
    cell.SetCellNote(1, 1, 0, QStringLiteral("a=1\nb\rc=3"));
    DeleteCellNoteValue(&cell, 0, 1, 1, QStringLiteral("x"));
    EXPECT_EQ(cell.GetCellNote(1, 1, 0), QStringLiteral("a=1\r\nb\r\nc=3\r\n"));
    // "A" removes "a=1" because the keys match without regard to case; the other lines are kept.
    DeleteCellNoteValue(&cell, 0, 1, 1, QStringLiteral("A"));
    EXPECT_EQ(cell.GetCellNote(1, 1, 0), QStringLiteral("b\r\nc=3\r\n"));
    // A line without "=" has no value to read, so "b" gives an empty string.
    EXPECT_EQ(GetCellNoteValue(&cell, 0, 1, 1, QStringLiteral("b")), QString());

    // Only "true", in any case, counts as locked; "yes" does not, yet the stored text reads back
    // exactly as written.
    for (const auto &[value, locked] : {std::pair{"True", true}, {"TRUE", true}, {"yes", false}}) {
        SetCellNoteValue(&cell, 0, 4, 4, QStringLiteral("Locked"), QString::fromUtf8(value));
        EXPECT_EQ(IsCellLocked(&cell, 0, 4, 4), locked) << value;
        EXPECT_EQ(GetCellNoteValue(&cell, 0, 4, 4, QStringLiteral("LOCKED")), QString::fromUtf8(value));
    }
    // An input mode of 5 makes the cell read-only; cell (4, 4), with no input mode and a Locked
    // note of "yes", is not.
    cell.SetCellInput(5, 5, 0, 5);
    EXPECT_TRUE(IsCellReadOnly(&cell, 0, 5, 5));
    EXPECT_FALSE(IsCellReadOnly(&cell, 0, 4, 4));
}

// The tail is the text after the first ";" of the key in the SysProperty section of the settings
// file: "abc;def;g" gives "def;g". A value without ";" and a missing key both give an empty
// string.
TEST(Utility, SettingsTail) {
    TestHome home;
    EXPECT_EQ(GetIniSysPropertyTail(QStringLiteral("施工单位")), QString());
    TIniFile ini(AppFolder::settingsFile());
    ini.WriteString("SysProperty", "施工单位", "abc;def;g");
    ini.WriteString("SysProperty", "监理", "abc");
    EXPECT_EQ(GetIniSysPropertyTail(QStringLiteral("施工单位")), QStringLiteral("def;g"));
    EXPECT_EQ(GetIniSysPropertyTail(QStringLiteral("监理")), QString());
    EXPECT_EQ(GetIniSysPropertyTail(QStringLiteral("无")), QString());
}

// Number text is an optional "-", digits and at most one "."; partial entries such as "-", "." and
// "-." pass, while "+", an exponent, spaces and full-width digits fail.
TEST(Utility, TextTests) {
    for (const char *yes : {"12.5", "-3", "-", ".", "-.", "0"})
        EXPECT_TRUE(IsNumberText(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"", "1.2.3", "1-2", "+1", "1e5", " 1", "１"})
        EXPECT_FALSE(IsNumberText(QString::fromUtf8(no))) << no;

    // Integer text may have leading spaces but no trailing ones and may be signed or hex with "$",
    // "0x" or "x". Decimal must fit a signed 32-bit value, and hex may use up to 32 bits, so
    // "$FFFFFFFF" passes and "$1FFFFFFFF" fails.
    for (const char *yes : {"42", "   42", "-7", "+7", "$1F", "0x10", "x1f", "2147483647", "-2147483648", "$FFFFFFFF"})
        EXPECT_TRUE(IsIntegerText(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"42 ", "1.0", "", " ", "2147483648", "-2147483649", "$", "0x", "$1FFFFFFFF", "1a", "0x1G"})
        EXPECT_FALSE(IsIntegerText(QString::fromUtf8(no))) << no;

    // Whitespace at either end is trimmed, and spaces, CR and LF inside are removed; a tab inside
    // stays, as "a\tb" shows.
    EXPECT_EQ(StripLineBreaks(QStringLiteral(" a b\r\nc ")), QStringLiteral("abc"));
    EXPECT_EQ(StripLineBreaks(QStringLiteral("\t甲 乙\n")), QStringLiteral("甲乙"));
    EXPECT_EQ(StripLineBreaks(QStringLiteral("a\tb")), QStringLiteral("a\tb"));
    // Both Windows version checks report false on this platform.
    EXPECT_FALSE(IsWinXPOrLater());
    EXPECT_FALSE(IsXPBeforeSP2());
}

// Only folders inside the program's temporary folder are deleted, and links
// inside them are removed, not followed.
TEST(Utility, DeleteFolderTreeStaysInTheTemporaryFolder) {
    QTemporaryDir outside;
    QFile(outside.filePath("keep.txt")).open(QIODevice::WriteOnly);
    // Refused are the empty path, the root, a double slash, a folder outside, the temporary folder
    // itself, a path that climbs out of it with "../" and a relative path; none may remove
    // anything.
    for (const QString &refused : {QString(), QStringLiteral("/"), QStringLiteral("//"), outside.path(), GetTempFolder(),
                                   GetTempFolder() + QStringLiteral("../"), QStringLiteral("relative")})
        EXPECT_FALSE(DeleteFolderTree(refused)) << refused.toStdString();
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep.txt")));

    // A random name under "project/" keeps each run's folder apart from others.
    const QString folder = GetTempFolder() + QStringLiteral("project/") + RandomLetters(7);
    QDir().mkpath(folder + QStringLiteral("/sub/deeper"));
    QFile(folder + QStringLiteral("/a.cll")).open(QIODevice::WriteOnly);
    QFile(folder + QStringLiteral("/sub/deeper/.hidden")).open(QIODevice::WriteOnly);
    QFile::link(outside.path(), folder + QStringLiteral("/sub/link"));
    // A link to a folder outside is no folder to delete.
    EXPECT_FALSE(DeleteFolderTree(folder + QStringLiteral("/sub/link")));
    // A trailing slash is accepted, and the hidden file deep inside goes with the rest.
    EXPECT_TRUE(DeleteFolderTree(folder + u'/'));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep.txt")));
    // Once the folder is gone, a second removal reports failure.
    EXPECT_FALSE(DeleteFolderTree(folder));
}

// The highest handle open in this process.
int HighestOpenHandle() {
    // Starting at 2 keeps the answer at least the standard error handle. Entries of /proc/self/fd
    // are named by handle number, and QDir::System lets links to sockets or pipes be listed too.
    int highest = 2;
    for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        highest = qMax(highest, name.toInt());
    return highest;
}

// A removal stays on the folder's own mount, on both roads: a file system
// mounted inside (a tmpfs, or an outside folder of the same disk bound
// there, which has the same device) keeps all it holds and its point, links
// are not followed, and all else goes, however deep, with a few handles
// (the immediate road runs with room for two dozen more). A folder that is
// itself mounted on is not touched.
TEST(Utility, RemovalsStayOnTheFoldersOwnMount) {
    QTemporaryDir outside;
    QFile(outside.filePath("kept.txt")).open(QIODevice::WriteOnly);
    const QString parent = GetTempFolder() + QStringLiteral("project");
    // Creates any missing parent folders and writes one byte; true only if the open and the write
    // both succeed.
    const auto make = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    QStringList left;
    // The same tree is removed once by DeleteFolderTree and once by FolderRemoval in the
    // background.
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "in the background" : "at once");
        const QString folder = parent + u'/' + RandomLetters(7);
        QString deep = folder + QStringLiteral("/deep");
        // Three hundred nested folders reach far deeper than the two dozen spare handles allow, so
        // a removal that held one handle per level open would fail there.
        for (int level = 0; level < 300; ++level)
            deep += QStringLiteral("/d");
        ASSERT_TRUE(make(deep + QStringLiteral("/bottom.txt")));
        ASSERT_TRUE(make(folder + QStringLiteral("/a.cll")) && make(folder + QStringLiteral("/sub/.hidden")));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/tmpfs")) && QDir().mkpath(folder + QStringLiteral("/sub/bound")));
        ASSERT_TRUE(QFile::link(outside.path(), folder + QStringLiteral("/link")));
        // If no tmpfs can be mounted, the prepared folder is removed before the test is skipped.
        TestMount tmpfs(folder + QStringLiteral("/tmpfs"));
        if (!tmpfs.IsMounted()) {
            DeleteFolderTree(folder);
            GTEST_SKIP() << "no file system can be mounted here";
        }
        ASSERT_TRUE(make(folder + QStringLiteral("/tmpfs/kept.txt")));
        // Binds the outside folder at sub/bound, so its file must survive the removal.
        TestMount bound(folder + QStringLiteral("/sub/bound"), outside.path());
        ASSERT_TRUE(bound.IsMounted());

        QString rest = folder;
        if (background) {
            // After the removal the folder is found under a hidden ".removing-*" name in its
            // parent, and it holds what stayed behind.
            ASSERT_TRUE(FolderRemoval::Start(folder));
            ASSERT_TRUE(FolderRemoval::Wait(30000));
            const QStringList removing =
                QDir(parent).entryList({QStringLiteral(".removing-*")}, QDir::Dirs | QDir::Hidden);
            ASSERT_EQ(removing.size(), 1);
            rest = parent + u'/' + removing.first();
            // The mounts follow the new name so that their clean-up unmounts the right paths.
            tmpfs.MovedTo(rest + QStringLiteral("/tmpfs"));
            bound.MovedTo(rest + QStringLiteral("/sub/bound"));
        } else {
            // The soft handle limit is lowered to the highest open handle plus 1 plus 24 (a
            // highest handle of 5 gives 30), and the old limit is put back after the removal.
            struct rlimit was {};
            ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
            struct rlimit few = was;
            few.rlim_cur = rlim_t(HighestOpenHandle() + 1 + 24);
            const bool limited = ::setrlimit(RLIMIT_NOFILE, &few) == 0; // not under a tool that keeps handles
            const bool gone = DeleteFolderTree(folder);
            if (limited)
                ::setrlimit(RLIMIT_NOFILE, &was);
            // The removal reports failure because the mounted folders remain.
            EXPECT_FALSE(gone);
        }
        left.append(rest);
        EXPECT_TRUE(QFileInfo::exists(rest + QStringLiteral("/tmpfs/kept.txt")));
        EXPECT_TRUE(QFileInfo::exists(outside.filePath("kept.txt")));
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        // Only "sub" and "tmpfs" are left: the file, the link and the deep chain are gone, and
        // "sub" keeps just its mount point.
        EXPECT_EQ(QDir(rest).entryList(all, QDir::Name), QStringList({"sub", "tmpfs"}));
        EXPECT_EQ(QDir(rest + QStringLiteral("/sub")).entryList(all), QStringList{"bound"});
    }
    // Unmounted, the rest goes.
    for (const QString &folder : left)
        EXPECT_TRUE(DeleteFolderTree(folder)) << folder.toStdString();

    // A folder mounted on.
    const QString mounted = parent + u'/' + RandomLetters(7);
    ASSERT_TRUE(QDir().mkpath(mounted));
    {
        TestMount tmpfs(mounted);
        ASSERT_TRUE(tmpfs.IsMounted());
        ASSERT_TRUE(make(mounted + QStringLiteral("/kept.txt")));
        // A folder that is itself mounted on is refused by both roads, and its file stays.
        EXPECT_FALSE(FolderRemoval::Start(mounted));
        EXPECT_FALSE(DeleteFolderTree(mounted));
        EXPECT_TRUE(QFileInfo::exists(mounted + QStringLiteral("/kept.txt")));
    }
    // Once the mount's scope has ended, the same folder is removed.
    EXPECT_TRUE(DeleteFolderTree(mounted));
}

class RecentMenuTest : public ::testing::Test {
protected:
    TestHome home;
    ScriptedAnswerer answers;
    CoreEnvironment env;
};

// With no recent projects the menu holds a single disabled "无" entry.
TEST_F(RecentMenuTest, RecentProjectsLatestFirst) {
    QMenu menu;
    FillRecentProjectsMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("无"));
    EXPECT_FALSE(menu.actions().first()->isEnabled());

    // Values are named by numbers and shown largest first, so "45001.25" comes before "45000.5".
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(RegistryKeys::RecentProjects(), true));
    reg.WriteString(QStringLiteral("45001.25"), QStringLiteral("/p/新.kpj"));
    reg.WriteString(QStringLiteral("45000.5"), QStringLiteral("/p/A&B.kpj"));
    FillRecentProjectsPopup(&menu);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions().at(0)->text(), QStringLiteral("/p/新.kpj"));
    EXPECT_EQ(menu.actions().at(1)->text(), QStringLiteral("/p/A&&B.kpj")); // "&" shown as it stands
    // The triggered action reports the path without the doubled "&".
    menu.actions().at(1)->trigger();
    EXPECT_EQ(env.main.clickedProjects, QStringList{QStringLiteral("/p/A&B.kpj")});
    // A null menu is accepted and does nothing.
    FillRecentProjectsMenu(nullptr);
}

TEST_F(RecentMenuTest, RecentWorksheetsFillTheControllersList) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    const auto add = [&](const QString &key, const QString &doc, const QString &project, const QString &pt,
                         const QString &time) {
        ASSERT_TRUE(reg.OpenKey(RegistryKeys::RecentDocuments() + u'\\' + key, true));
        reg.WriteString(QStringLiteral("time"), time);
        if (!doc.isNull())
            reg.WriteString(QStringLiteral("docname"), doc);
        reg.WriteString(QStringLiteral("project"), project);
        reg.WriteString(QStringLiteral("pt"), pt);
    };
    add(QStringLiteral("BBBB"), QStringLiteral("表乙"), QStringLiteral("/p/b.kpj"), QStringLiteral("3203.5"),
        QStringLiteral("45002"));
    // This entry has no docname, so its menu text is empty while its project and key still reach
    // the controller.
    add(QStringLiteral("AAAA"), QString(), QStringLiteral("/p/a.kpj"), QStringLiteral("12"), QStringLiteral("45003"));
    // Its pt "abc" is not a number, so it is the entry left out even though its time is the
    // newest.
    add(QStringLiteral("CCCC"), QStringLiteral("坏"), QStringLiteral("/p/c.kpj"), QStringLiteral("abc"),
        QStringLiteral("45004"));
    reg.CloseKey();

    QMenu menu;
    // After filling, the controller's list holds only the two registry entries, so this item added
    // beforehand does not survive.
    env.controller->AddRecentDoc(new RecentDocItem{QStringLiteral("old"), 1});
    FillRecentDocumentsMenu(&menu);
    // The newest closed first; an entry whose key is no number is left out.
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions().at(0)->text(), QString());
    EXPECT_TRUE(menu.actions().at(0)->isEnabled());
    EXPECT_EQ(menu.actions().at(1)->text(), QStringLiteral("表乙"));
    ASSERT_EQ(env.controller->recentDocs.size(), 2);
    EXPECT_EQ(env.controller->recentDocs.at(0)->pt, 3203.5);
    EXPECT_EQ(env.controller->recentDocs.at(1)->projectFile, QStringLiteral("/p/a.kpj"));
    // Triggering the first action records 1 in the main window's clicked list.
    menu.actions().at(0)->trigger();
    EXPECT_EQ(env.main.clickedDocuments, QList<int>{1});
}

TEST_F(RecentMenuTest, FileAssociation) {
    QTemporaryDir data;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME points into a temporary folder so that the desktop entry and MIME package are
    // written there; the old value is restored at the end.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // An empty extension is refused.
    EXPECT_FALSE(RegisterFileAssociation(QString(), QStringLiteral("类型"), QStringLiteral("/bin/p")));
    EXPECT_TRUE(RegisterFileAssociation(QStringLiteral(".kpj"), QStringLiteral("岚衡施工资料存档文件"),
                                        QStringLiteral("/opt/岚衡/palven")));
    // The extension maps to the type name, whose icon is the program path with ",0" and whose open
    // command is the path with "%1".
    TRegistry reg(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\.kpj"), false));
    EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("岚衡施工资料存档文件"));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\岚衡施工资料存档文件\\DefaultIcon"), false));
    EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("/opt/岚衡/palven,0"));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\岚衡施工资料存档文件\\Shell\\Open\\Command"), false));
    EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("/opt/岚衡/palven %1"));
    QFile entry(data.filePath(QStringLiteral("applications/palven-kpj.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains(QStringLiteral("Exec=\"/opt/岚衡/palven\" %f")));
    EXPECT_TRUE(QFileInfo::exists(data.filePath(QStringLiteral("mime/packages/palven-kpj.xml"))));
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}

// Disabling reaches both the bar's actions and buttons nested inside a widget added to the bar; a
// null bar is ignored.
TEST(Utility, EnableToolBarControls) {
    QToolBar bar;
    QAction *action = bar.addAction(QStringLiteral("a"));
    auto *box = new QWidget;
    auto *inner = new QToolButton(box);
    bar.addWidget(box);
    EnableToolBarControls(&bar, false);
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    EnableToolBarControls(&bar, true);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(inner->isEnabled());
    EnableToolBarControls(nullptr, true);
}

// A template prints once; a folder prints the templates below it, entering
// sub-folders only when asked.
TEST(Utility, PrintLibraryTemplate) {
    TestHome home;
    BuildFixtureLibrary(home.path());
    QTemporaryDir printed;
    const QByteArray oldTarget = qgetenv("PALVEN_PRINT_TO");
    // PALVEN_PRINT_TO sends each print job to a file in this folder, so counting files counts
    // jobs.
    qputenv("PALVEN_PRINT_TO", printed.path().toUtf8());
    const auto jobs = [&] { return QDir(printed.path()).entryList(QDir::Files).size(); };

    PrintLibraryTemplate(TjTemplateA, true);
    ASSERT_EQ(jobs(), 1);
    EXPECT_EQ(ReadPdfInfo(QDir(printed.path()).filePath(QDir(printed.path()).entryList(QDir::Files).first())).title,
              QStringLiteral("土方开挖检验批"));
    // The folder holds two templates, so two more jobs; without recursion its sub-folders are
    // skipped.
    PrintLibraryTemplate(TjFolder, false);
    EXPECT_EQ(jobs(), 3);
    PrintLibraryTemplate(TjRoot, false); // only a folder below: nothing
    EXPECT_EQ(jobs(), 3);
    // Recursing from the root reaches the two templates of its sub-folder.
    PrintLibraryTemplate(TjRoot, true);
    EXPECT_EQ(jobs(), 5);
    // An unknown template number prints nothing.
    PrintLibraryTemplate(424242, true);
    EXPECT_EQ(jobs(), 5);
    // Printing leaves no .cll files in the temporary folder.
    EXPECT_TRUE(QDir(GetTempFolder()).entryList({QStringLiteral("*.cll")}, QDir::Files).isEmpty());
    if (oldTarget.isNull())
        qunsetenv("PALVEN_PRINT_TO");
    else
        qputenv("PALVEN_PRINT_TO", oldTarget);
}

} // namespace
