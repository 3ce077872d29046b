// The program entry: the single-copy check (in process and with the real
// program), the fonts and the application set-up.

#include "ShellTestSupport.h"

#include "EKARException.h"
#include "EProjectError.h"
#include "ProgramEntry.h"
#include "ProgramInstances.h"
#include "RegistryKeys.h"
#include "ScriptedAnswerer.h"
#include "TApplication.h"
#include "TestHome.h"
#include "TRegistry.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenu>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <new>
#include <unistd.h>
#include <stdexcept>

using namespace shelltest;

// Refused only when the atom and a window with the long title are both
// there; the atom alone (left by a run that crashed, or held by a copy
// showing the normal title) refuses nothing.
TEST(ProgramEntry, SecondCopyRefusedOnlyWithAtomAndLongTitle) {
    ShellHome home;
    EXPECT_FALSE(ProgramEntry::IsAnotherCopyRunning());
    QWidget window;
    window.setWindowTitle(TformMain::RunningCopyCaption);
    EXPECT_FALSE(ProgramEntry::IsAnotherCopyRunning());
    const quint16 atom = ProgramInstances::GlobalAddAtom(ProgramEntry::HookAtom);
    ASSERT_NE(atom, 0);
    EXPECT_TRUE(ProgramEntry::IsAnotherCopyRunning());
    window.setWindowTitle(TformMain::Caption);
    EXPECT_FALSE(ProgramEntry::IsAnotherCopyRunning());
    ProgramInstances::GlobalDeleteAtom(atom);
}

// An exception that escapes to the application is shown in the clerk's
// words, its own text only in the details: running out of memory, a failure
// the program words itself, an archive failure with or without its cause,
// and anything else.
TEST(ProgramEntry, EscapedExceptionsAreShownInChinese) {
    const std::bad_alloc noMemory;
    const EProjectError project(QStringLiteral("不能写入工程文件：甲.kpj"), QStringLiteral("磁盘空间不足，不能写入“甲.kpj”。"));
    const EKARException full =
        EKARException(46, {}, QString(), QStringLiteral("disk full")).WithCause(QStringLiteral("磁盘空间不足，不能写入“乙”。"));
    const EKARException damaged(8);
    const std::runtime_error other("Field 'Type' not found");
    const struct {
        const std::exception &e;
        QString text;
    } cases[] = {
        {noMemory, QStringLiteral("内存不足，操作没有完成。")},
        {project, QStringLiteral("不能写入工程文件：甲.kpj\n磁盘空间不足，不能写入“甲.kpj”。")},
        {full, QStringLiteral("操作没有完成。\n磁盘空间不足，不能写入“乙”。")},
        {damaged, QStringLiteral("操作没有完成：文件不能读取或写入。")},
        {other, QStringLiteral("操作没有完成：程序出现了意外的错误。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.e.what());
        ScriptedAnswerer answers;
        answers.expectMessageBox(c.text).reply(1);
        TApplication::ShowException(c.e);
        ASSERT_EQ(answers.questions().size(), 1);
        EXPECT_EQ(answers.questions().first().detail, QString::fromUtf8(c.e.what()));
    }
}

namespace {

struct ProgramRun {
    int exitCode = 0;
    QByteArray output;
    QByteArray errors;
};

// The program, with tmpdir as its $TMPDIR when one is given, and arguments.
ProgramRun RunProgram(const QString &tmpdir = QString(), const QStringList &arguments = {}) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PALVEN_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    if (!tmpdir.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tmpdir);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(PALVEN_BINARY_DIR "/bin/palven"), arguments);
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        ADD_FAILURE() << "palven did not end";
    }
    return {program.exitCode(), program.readAllStandardOutput(), program.readAllStandardError()};
}

} // namespace

// The real program: exit code -1 while another copy shows the long title,
// a normal start (to a shown main window) with the atom alone.
TEST(ProgramEntry, RealProgramRefusesASecondCopy) {
    if (!QFileInfo::exists(QStringLiteral(PALVEN_BINARY_DIR "/bin/palven")))
        GTEST_SKIP() << "palven is not built";
    ShellHome home;
    const quint16 atom = ProgramInstances::GlobalAddAtom(ProgramEntry::HookAtom);
    ProgramInstances::PublishWindowCaptions({TformMain::RunningCopyCaption});
    const ProgramRun refused = RunProgram();
    EXPECT_EQ(refused.exitCode, 255);
    EXPECT_FALSE(refused.output.contains("shown"));

    ProgramInstances::PublishWindowCaptions({TformMain::Caption});
    const ProgramRun started = RunProgram();
    EXPECT_EQ(started.exitCode, 0);
    EXPECT_TRUE(started.output.contains("shown"));
    // The program took its own atom away again; ours is still there.
    EXPECT_NE(ProgramInstances::GlobalFindAtom(ProgramEntry::HookAtom), 0);
    ProgramInstances::GlobalDeleteAtom(atom);
    ProgramInstances::PublishWindowCaptions({});
    EXPECT_EQ(ProgramInstances::GlobalFindAtom(ProgramEntry::HookAtom), 0);
}

namespace {

// The project files the key store lists as open (for recovery).
QStringList OpenProjectFiles() {
    QStringList files, keys;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(RegistryKeys::OpenProjects()))
        return files;
    reg.GetKeyNames(keys);
    for (const QString &key : std::as_const(keys)) {
        TRegistry entry(HKEY_LOCAL_MACHINE);
        if (entry.OpenKeyReadOnly(RegistryKeys::OpenProjects() + u'\\' + key))
            files << entry.ReadString(QStringLiteral("FileName"));
    }
    return files;
}

} // namespace

// With a project on the command line the real program reports that it is
// shown once the project is open, and ends (the project it leaves open at
// that end stays listed for recovery). It reported before the open was
// done and then never ended.
TEST(ProgramEntry, RealProgramReportsShownWithTheProjectOfItsCommandLine) {
    if (!QFileInfo::exists(QStringLiteral(PALVEN_BINARY_DIR "/bin/palven")))
        GTEST_SKIP() << "palven is not built";
    Workbench bench;
    const QString file = bench.home.file(QStringLiteral("命令行.kpj"));
    bench.SaveAs(bench.NewProject(QStringLiteral("命令行"), 0x1), file);
    bench.CloseWithoutSaving();
    ASSERT_FALSE(OpenProjectFiles().contains(file));
    const ProgramRun run = RunProgram(QString(), {file});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "shown\n") << run.errors.toStdString();
    EXPECT_TRUE(OpenProjectFiles().contains(file));
}

// Without a private temporary folder the real program says why and ends
// before anything else: the folders of other programs in the shared folder
// stay. It used the shared folder and swept leftovers there.
TEST(ProgramEntry, RealProgramStopsWithoutAPrivateTemporaryFolder) {
    if (!QFileInfo::exists(QStringLiteral(PALVEN_BINARY_DIR "/bin/palven")))
        GTEST_SKIP() << "palven is not built";
    ShellHome home;
    QTemporaryDir shared;
    const QString base = shared.filePath(QStringLiteral("palven-%1").arg(::getuid()));
    for (int n = 0; n < 100; ++n)
        ASSERT_TRUE(TestHome::writeBytes(n == 0 ? base : base + u'-' + QString::number(n), "another program's"));
    const QString theirs = shared.filePath(QStringLiteral("print-aB3dE9"));
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_TRUE(TestHome::writeBytes(theirs + QStringLiteral("/.palven.lock"),
                                     "999999\npalven\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
    ASSERT_TRUE(TestHome::writeBytes(theirs + QStringLiteral("/data"), "theirs"));

    const ProgramRun run = RunProgram(shared.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.output.contains("shown"));
    EXPECT_TRUE(QString::fromUtf8(run.errors).contains(QStringLiteral("不能建立程序自己的临时文件夹，程序不能运行。")))
        << run.errors.toStdString();
    EXPECT_EQ(TestHome::readBytes(theirs + QStringLiteral("/data")), "theirs");
}

// "宋体" is not on a Debian machine: an installed family that writes Chinese
// takes its place, for the menus at 10 points.
TEST(ProgramEntry, ChineseFontsForMenus) {
    const QString family = ProgramEntry::CjkFontFamily();
    ASSERT_FALSE(family.isEmpty());
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese)) << family.toStdString();
    const QFont oldFont = QApplication::font();
    const QFont oldMenu = QApplication::font("QMenu");
    const QLocale oldLocale;
    ProgramEntry::SetupApplication(*qApp);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("岚衡施工资料管理系统"));
    const QFont menu = QApplication::font("QMenu");
    EXPECT_EQ(menu.family(), family);
    EXPECT_EQ(menu.pointSize(), 10);
    // Symbols of construction records draw in a window's own texts.
    for (const QString &symbol : {QStringLiteral("℃"), QStringLiteral("㎡"), QStringLiteral("Ⅴ")}) {
        QLabel label(symbol);
        label.setAlignment(Qt::AlignCenter);
        label.resize(40, 30);
        const QImage shot = label.grab().toImage();
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ink += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(ink, 0) << symbol.toStdString() << " in " << family.toStdString();
    }
    QApplication::setFont(oldFont);
    QApplication::setFont(oldMenu, "QMenu");
    QApplication::setFont(oldMenu, "QMenuBar");
    QLocale::setDefault(oldLocale);
}

// Qt's standard buttons and dialogs speak Chinese like the program's own texts.
TEST(ProgramEntry, StandardTextsAreChinese) {
    ASSERT_TRUE(ProgramEntry::LoadQtTranslations());
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_TRUE(box.button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")))
        << box.button(QDialogButtonBox::Cancel)->text().toStdString();
    EXPECT_TRUE(box.button(QDialogButtonBox::Save)->text().contains(QStringLiteral("保存")))
        << box.button(QDialogButtonBox::Save)->text().toStdString();
    EXPECT_TRUE(ProgramEntry::LoadQtTranslations()); // a second call changes nothing
}
