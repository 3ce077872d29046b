// Finding, copying and deleting table files.

#include "TableTestSupport.h"

#include "TableFiles.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tabletest;

namespace {

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(TableFilesTest, ResolvesNamesWithoutRegardToCase) {
    QTemporaryDir dir;
    WriteAll(dir.filePath("vivo.DB"), "x");
    EXPECT_EQ(TableFiles::Resolve(dir.path(), "vivo.db"), dir.filePath("vivo.DB"));
    EXPECT_EQ(TableFiles::Resolve(dir.path() + "\\", "VIVO.DB"), dir.filePath("vivo.DB"));
    EXPECT_TRUE(TableFiles::Resolve(dir.path(), "tarvelin.DB").isEmpty());
    EXPECT_TRUE(TableFiles::Resolve(dir.path(), "../vivo.DB").isEmpty());
}

TEST(TableFilesTest, CopyNeverReplacesAFileAndKeepsTheTable) {
    QTemporaryDir dir;
    CreateTreeTable(dir.path(), "vivo.DB");
    {
        TTable pattern;
        pattern.SetDatabaseName(dir.path());
        pattern.SetTableName("vivo.DB");
        pattern.Open();
        for (const Node &node : SampleNodes())
            AppendNode(pattern, node);
    }
    const QString copy = dir.filePath("ABCDEFGH.DB");
    ASSERT_TRUE(TableFiles::CopyTableFile(dir.filePath("vivo.DB"), copy));
    TTable project;
    project.SetDatabaseName(dir.path());
    project.SetTableName("ABCDEFGH.DB");
    project.Open();
    EXPECT_EQ(project.RecordCount(), 8);
    project.Close();

    // An existing target stays as it was.
    WriteAll(dir.filePath("taken.DB"), "keep me");
    EXPECT_FALSE(TableFiles::CopyTableFile(dir.filePath("vivo.DB"), dir.filePath("taken.DB")));
    EXPECT_EQ(ReadAll(dir.filePath("taken.DB")), QByteArray("keep me"));
    // A missing source (a companion file the pattern lacks) copies nothing.
    EXPECT_FALSE(TableFiles::CopyTableFile(dir.filePath("vivo.PX"), dir.filePath("ABCDEFGH.PX")));
    // Other files are copied byte for byte.
    WriteAll(dir.filePath("vivo.VAL"), QByteArray("\0\1\2val", 6));
    EXPECT_TRUE(TableFiles::CopyTableFile(dir.filePath("vivo.VAL"), dir.filePath("ABCDEFGH.VAL")));
    EXPECT_EQ(ReadAll(dir.filePath("ABCDEFGH.VAL")), QByteArray("\0\1\2val", 6));
    EXPECT_EQ(FilesIn(dir.path()),
              QStringList({"ABCDEFGH.DB", "ABCDEFGH.VAL", "taken.DB", "vivo.DB", "vivo.VAL"}));
}

TEST(TableFilesTest, DeleteRemovesTheTableAndAJournalLeftBesideIt) {
    QTemporaryDir dir;
    CreateTreeTable(dir.path(), "T.DB");
    WriteAll(dir.filePath("T.DB-journal"), "stale");
    EXPECT_TRUE(TableFiles::DeleteTableFile(dir.filePath("T.DB")));
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
    EXPECT_FALSE(TableFiles::DeleteTableFile(dir.filePath("T.DB")));
}

} // namespace
