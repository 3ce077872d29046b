// A process killed while it posts leaves every table record as it was
// before or after a post, never half-written, and every post it reported
// finished is on disk.

#include "TableTestSupport.h"

#include "TBlobField.h"
#include "TTable.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>

using namespace tabletest;

namespace {

// A child run is told the folder through this variable. When it is missing, the child test skips
// itself.
const char *const FolderVariable = "PALVEN_TABLE_DURABILITY_DIR";

QByteArray ContentOf(int key) {
    // The size is 4096 + key % 7, so key 10 gives 4099 bytes, and byte i is (key * 131 + i) &
    // 0xFF.
    QByteArray bytes(4096 + key % 7, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((key * 131 + i) & 0xFF);
    return bytes;
}

// Runs only as the child of the test below: appends records (and edits the
// one before) until it is killed, reporting each finished post.
TEST(TableDurabilityChild, PostsUntilKilled) {
    const QString folder = qEnvironmentVariable(FolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by TableDurabilityTest only";
    TTable table;
    table.SetDatabaseName(folder);
    table.SetTableName("T.DB");
    table.Open();
    // The child continues from the highest Pt already stored, so the keys stay consecutive across
    // rounds.
    table.Last();
    int key = table.IsEmpty() ? 0 : table.FieldByName("Pt")->AsInteger();
    for (;;) {
        ++key;
        table.Append();
        table.FieldByName("Pt")->SetAsFloat(key);
        table.FieldByName("Title")->SetAsString(QStringLiteral("record %1").arg(key));
        static_cast<TBlobField *>(table.FieldByName("Content"))->SetAsBytes(ContentOf(key));
        table.Post();
        // The line is printed only after Post returns, and stdout is flushed so the parent sees it
        // before a kill.
        std::printf("posted %d\n", key);
        std::fflush(stdout);
        // The previous record's title is edited, so a stored title may read "record n" or "edited
        // n".
        if (key > 1 && table.FindKey({key - 1})) {
            table.Edit();
            table.FieldByName("Title")->SetAsString(QStringLiteral("edited %1").arg(key - 1));
            table.Post();
        }
    }
}

QString IntegrityOf(const QString &path) {
    sqlite3 *db = nullptr;
    QString result;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

TEST(TableDurabilityTest, KilledWhilePostingLosesNoFinishedPost) {
    QTemporaryDir dir;
    CreateTreeTable(dir.path(), "T.DB");
    int reported = 0;
    // In each of six rounds a child is killed 5 to 59 ms after its first report. bounded(5, 60)
    // excludes 60.
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(FolderVariable, dir.path());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=TableDurabilityChild.PostsUntilKilled"});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray output;
        // Each wait for output lasts at most 10 seconds, and the loop stops at the first "posted".
        while (!output.contains("posted") && child.waitForReadyRead(10000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("posted")) << "the child posted nothing";
        QThread::msleep(QRandomGenerator::global()->bounded(5, 60));
        child.kill();
        child.waitForFinished();
        // Output flushed before the kill is read, so reported is the highest key printed in any
        // round.
        output += child.readAllStandardOutput();
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith("posted "))
                reported = qMax(reported, line.mid(7).toInt());
        }

        SCOPED_TRACE(round);
        TTable table;
        table.SetDatabaseName(dir.path());
        table.SetTableName("T.DB");
        table.Open(); // rolls back what the kill interrupted
        EXPECT_EQ(IntegrityOf(dir.filePath("T.DB")), "ok");
        int expected = 1;
        // The stored keys must run 1, 2, 3, … with no gap, and each record's blob must match
        // ContentOf.
        for (table.First(); !table.Eof(); table.Next(), ++expected) {
            ASSERT_EQ(table.FieldByName("Pt")->AsInteger(), expected);
            const QString title = table.FieldByName("Title")->AsString();
            EXPECT_TRUE(title == QStringLiteral("record %1").arg(expected) ||
                        title == QStringLiteral("edited %1").arg(expected))
                << title.toStdString();
            EXPECT_EQ(static_cast<TBlobField *>(table.FieldByName("Content"))->AsBytes(), ContentOf(expected));
        }
        // Every reported post must be stored. One more may be stored, because a post can finish
        // before the kill stops its print.
        const int stored = expected - 1;
        EXPECT_GE(stored, reported);
        EXPECT_LE(stored, reported + 1);
        table.Close();
        // No journal or other side file may stay beside the table after a kill and reopen.
        EXPECT_EQ(FilesIn(dir.path()), QStringList({"T.DB"}));
    }
}

} // namespace
