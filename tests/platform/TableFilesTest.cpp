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
    // Resolve matches the name without regard to case and returns the path as it is spelled on
    // disk, so asking for "vivo.db" gives the folder's "vivo.DB".
    EXPECT_EQ(TableFiles::Resolve(dir.path(), "vivo.db"), dir.filePath("vivo.DB"));
    // A trailing backslash on the folder still resolves to the same path.
    EXPECT_EQ(TableFiles::Resolve(dir.path() + "\\", "VIVO.DB"), dir.filePath("vivo.DB"));
    EXPECT_TRUE(TableFiles::Resolve(dir.path(), "tarvelin.DB").isEmpty());
    // A name with a parent-folder step resolves to an empty result.
    EXPECT_TRUE(TableFiles::Resolve(dir.path(), "../vivo.DB").isEmpty());
}

TEST(TableFilesTest, CopyNeverReplacesAFileAndKeepsTheTable) {
    QTemporaryDir dir;
    CreateTreeTable(dir.path(), "vivo.DB");
    {
        // The block ends pattern's lifetime before the file is copied, so the appended sample
        // nodes go into the source table first.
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
    // The copy opens as a table holding all eight sample nodes.
    EXPECT_EQ(project.RecordCount(), 8);
    project.Close();

    // An existing target stays as it was.
    WriteAll(dir.filePath("taken.DB"), "keep me");
    // The copy fails when the target exists, and the old bytes stay as they were.
    EXPECT_FALSE(TableFiles::CopyTableFile(dir.filePath("vivo.DB"), dir.filePath("taken.DB")));
    EXPECT_EQ(ReadAll(dir.filePath("taken.DB")), QByteArray("keep me"));
    // A missing source (a companion file the pattern lacks) copies nothing.
    EXPECT_FALSE(TableFiles::CopyTableFile(dir.filePath("vivo.PX"), dir.filePath("ABCDEFGH.PX")));
    // Other files are copied byte for byte.
    WriteAll(dir.filePath("vivo.VAL"), QByteArray("\0\1\2val", 6));
    EXPECT_TRUE(TableFiles::CopyTableFile(dir.filePath("vivo.VAL"), dir.filePath("ABCDEFGH.VAL")));
    EXPECT_EQ(ReadAll(dir.filePath("ABCDEFGH.VAL")), QByteArray("\0\1\2val", 6));
    // The failed copies left nothing behind, and no journal or temporary file remains beside the
    // tables.
    EXPECT_EQ(FilesIn(dir.path()),
              QStringList({"ABCDEFGH.DB", "ABCDEFGH.VAL", "taken.DB", "vivo.DB", "vivo.VAL"}));
}

TEST(TableFilesTest, DeleteRemovesTheTableAndAJournalLeftBesideIt) {
    QTemporaryDir dir;
    CreateTreeTable(dir.path(), "T.DB");
    // A stale journal named after the table must go with it, or the folder would not be empty
    // afterwards.
    WriteAll(dir.filePath("T.DB-journal"), "stale");
    EXPECT_TRUE(TableFiles::DeleteTableFile(dir.filePath("T.DB")));
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
    // A second delete finds no file and returns false.
    EXPECT_FALSE(TableFiles::DeleteTableFile(dir.filePath("T.DB")));
}

} // namespace

namespace {

// A table file's bytes opened in memory read as the file does; what is
// written stays in memory, and bytes that are no table are refused as a
// damaged file is.
TEST(TableFilesTest, AnImageOfTheFileOpensInMemory) {
    QTemporaryDir dir;
    {
        TTable made;
        OpenSampleTree(made, dir.path());
    }
    const QByteArray bytes = ReadAll(dir.filePath("tree.DB"));
    const QStringList keys = {"0.5", "12", "100", "3203", "3203.25", "3203.5", "3203.75", "3204"};
    // Each pass opens a fresh image of the same bytes, so the writable pass's changes never reach
    // the read-only pass.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        TTable image;
        image.SetImage(bytes);
        image.SetReadOnly(readOnly);
        image.SetIndexFieldNames("Pt");
        image.Open();
        EXPECT_EQ(AllKeys(image), keys);
        ASSERT_TRUE(image.FindKey({3204}));
        if (readOnly) {
            EXPECT_FALSE(image.CanModify());
            continue;
        }
        image.Delete();
        AppendNode(image, {7, 0, "新", 1, false});
        // Deleting key 3204 and appending key 7 leaves the count at eight.
        EXPECT_EQ(AllKeys(image).size(), keys.size());
    }
    // After both passes the file's bytes are unchanged and no other file appeared, so writes to an
    // image stay in memory.
    EXPECT_EQ(ReadAll(dir.filePath("tree.DB")), bytes);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"tree.DB"});

    TTable damaged;
    // The first 100 bytes of a real table are followed by 4000 bytes of one repeated value; Open
    // must raise an error and leave the table inactive.
    damaged.SetImage(bytes.left(100) + QByteArray(4000, '\x5a'));
    EXPECT_FALSE(ErrorOf([&] { damaged.Open(); }).isEmpty());
    EXPECT_FALSE(damaged.Active());
}

} // namespace
