// The program speaks Chinese whatever the system's locale: started under
// LANG=C.UTF-8, its start-up makes the calendar's month and weekdays, the
// file dialog's types, sizes and dates and the standard buttons Chinese. The check
// runs in a child of this test program started with the C locale, so that
// the locale is the system's from the first moment as in the program.

#include "FileDialogColumns.h"
#include "ProgramEntry.h"

#include "DialogListing.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

const char *const ChildFlag = "PALVEN_LOCALE_CHILD";

// Whether text holds a Chinese character.
bool HasHan(const QString &text) {
    for (const QChar ch : text)
        if (ch.script() == QChar::Script_Han)
            return true;
    return false;
}

// Whether text holds a Latin letter.
bool HasLatin(const QString &text) {
    for (const QChar ch : text)
        if (ch.script() == QChar::Script_Latin)
            return true;
    return false;
}

} // namespace

// The child's part: only run by the test below.
TEST(ChineseLocale, DISABLED_StartedUnderTheCLocale) {
    if (qEnvironmentVariableIsEmpty(ChildFlag))
        GTEST_SKIP() << "runs only as the child of ChineseLocale.CalendarDialogsAndButtonsAreChinese";
    ASSERT_NE(QLocale::system().language(), QLocale::Chinese) << "the child should run under the C locale";
    ProgramEntry::SetupApplication(*qApp);

    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2026, 12, 14));
    calendar.show();
    const auto *month = calendar.findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("十二月"));
    const auto *days = calendar.findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    QStringList weekdays;
    for (int c = 0; c < days->model()->columnCount(); ++c)
        weekdays << days->model()->index(0, c).data().toString();
    EXPECT_TRUE(weekdays.contains(QStringLiteral("周一"))) << weekdays.join(u' ').toStdString();
    EXPECT_FALSE(weekdays.contains(QStringLiteral("Mon"))) << weekdays.join(u' ').toStdString();

    QMessageBox box(QMessageBox::Question, QStringLiteral("确认"), QStringLiteral("是否保存？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("是"))) << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().contains(QStringLiteral("取消")));

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("图纸")));
    QFile file(dir.filePath(QStringLiteral("记录.zzq")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x01\x02\x03");
    file.close();
    // The program's file dialogs, as the modal seam makes them.
    QFileDialog dialog(nullptr, QStringLiteral("选择文件"), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    FileDialogColumns::Install(dialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    const QString folderType = DialogListedText(dialog, dir.filePath(QStringLiteral("图纸")), 2);
    const QString fileSize = DialogListedText(dialog, file.fileName(), 1);
    const QString fileType = DialogListedText(dialog, file.fileName(), 2);
    const QString fileDate = DialogListedText(dialog, file.fileName(), 3);
    EXPECT_TRUE(HasHan(folderType)) << folderType.toStdString();
    EXPECT_TRUE(HasHan(fileType)) << fileType.toStdString();
    EXPECT_TRUE(HasHan(fileSize) && !HasLatin(fileSize)) << fileSize.toStdString();
    EXPECT_TRUE(fileDate.contains(QString::number(QDate::currentDate().year()))) << fileDate.toStdString();
    EXPECT_FALSE(HasLatin(fileDate)) << fileDate.toStdString();
    // A common type and the date are read whole, not cut to "纯…档".
    const auto *files = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr);
    EXPECT_GT(files->header()->sectionSize(2), files->fontMetrics().horizontalAdvance(QStringLiteral("纯文本文档")));
    EXPECT_GT(files->header()->sectionSize(3), files->fontMetrics().horizontalAdvance(fileDate));
    // The room comes from the name: the columns take no more than Qt's.
    QFileDialog plain(nullptr, QStringLiteral("选择文件"), dir.path());
    plain.setOption(QFileDialog::DontUseNativeDialog);
    plain.setViewMode(QFileDialog::Detail);
    plain.show();
    const auto *plainFiles = plain.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(plainFiles, nullptr);
    EXPECT_EQ(files->header()->length(), plainFiles->header()->length());
    plain.close();
    const auto *buttons = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(HasHan(buttons->button(QDialogButtonBox::Cancel)->text()));
    dialog.close();
    // The parent learns that the checks ran to the end.
    QFile done(qEnvironmentVariable(ChildFlag));
    EXPECT_TRUE(done.open(QIODevice::WriteOnly));
}

TEST(ChineseLocale, CalendarDialogsAndButtonsAreChinese) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    QTemporaryDir marks;
    const QString done = marks.filePath(QStringLiteral("done"));
    env.insert(QString::fromLatin1(ChildFlag), done);
    // Qt's own settings (the file dialog's columns) stay out of the real home.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), marks.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=ChineseLocale.DISABLED_StartedUnderTheCLocale")});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the child's checks failed (its output is above)";
    EXPECT_TRUE(QFile::exists(done)) << "the child's checks did not run to the end";
}
