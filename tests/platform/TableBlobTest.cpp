// Blob and memo fields: files, streams, texts, and reading them only for
// the record they belong to.

#include "TableTestSupport.h"

#include "Gb18030.h"
#include "TBlobField.h"
#include "TQuery.h"
#include "TTable.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

using namespace tabletest;

namespace {

// Byte i is (i * 31 + seed * 7) & 0xFF, so seed 1 gives 7, 38, 69, … and different seeds give
// different contents. Because 31 is odd, any 256 consecutive bytes hold every value 0 to 255 once,
// zero included.
QByteArray BinaryBytes(int seed, int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7) & 0xFF);
    return bytes;
}

// Declaring dir before table means table is destroyed first, so the table is closed before the
// temporary folder and its files are removed.
class TableBlobTest : public ::testing::Test {
protected:
    void SetUp() override { OpenSampleTree(table, dir.path()); }

    // The cast is unchecked. It relies on the sample tree's Content field being a blob field.
    TBlobField *Content() { return static_cast<TBlobField *>(table.FieldByName("Content")); }

    QTemporaryDir dir;
    TTable table;
};

TEST_F(TableBlobTest, FilesAndStreamsCarryTheExactBytes) {
    // At 300000 bytes every byte value occurs many times, so zeros and bytes above 0x7F must all
    // come back unchanged.
    const QByteArray workbook = BinaryBytes(1, 300000); // zeros and high bytes included
    const QString source = dir.filePath("source.cll");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(workbook);
    file.close();

    ASSERT_TRUE(table.FindKey({3203.25}));
    table.Edit();
    Content()->LoadFromFile(source);
    QBuffer stream;
    stream.setData(QByteArray("head") + BinaryBytes(2, 1000));
    stream.open(QIODevice::ReadOnly);
    // The four bytes of "head" are skipped, so only the 1000 bytes after them are stored, as the
    // check on the saved stream shows.
    stream.seek(4); // a stream is read from its position on
    static_cast<TBlobField *>(table.FieldByName("LinkResource"))->LoadFromStream(&stream);
    table.Post();

    // The cursor moves away and back, so the checks below read the posted record rather than what
    // is left of the edit.
    table.First();
    ASSERT_TRUE(table.FindKey({3203.25}));
    EXPECT_EQ(Content()->BlobSize(), workbook.size());
    const QString target = dir.filePath("out.cll");
    Content()->SaveToFile(target);
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), workbook);

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // A byte is written before saving, so the check shows SaveToStream adds at the stream's
    // position and keeps what is already there.
    sink.write("x");
    static_cast<TBlobField *>(table.FieldByName("LinkResource"))->SaveToStream(&sink);
    EXPECT_EQ(sink.data(), QByteArray("x") + BinaryBytes(2, 1000));

    // Both the failed load and the failed save raise an error that names the file, which ErrorOf
    // captures as text.
    EXPECT_TRUE(ErrorOf([&] { Content()->LoadFromFile(dir.filePath("none.cll")); }).contains("none.cll"));
    EXPECT_TRUE(ErrorOf([&] { Content()->SaveToFile(dir.filePath("no/such/dir/x.cll")); }).contains("x.cll"));
}

TEST_F(TableBlobTest, BlobsBelongToTheirRecordAndSurviveOtherEdits) {
    // The seeds are int(key), giving 0, 12 and 100, so each record gets its own 64 bytes.
    for (const double key : {0.5, 12.0, 100.0}) {
        ASSERT_TRUE(table.FindKey({key}));
        table.Edit();
        Content()->SetAsBytes(BinaryBytes(int(key), 64));
        table.Post();
    }
    // Reading a blob while walking gives the current record's bytes.
    table.First();
    EXPECT_EQ(Content()->AsBytes(), BinaryBytes(0, 64));
    table.Next();
    EXPECT_EQ(Content()->AsBytes(), BinaryBytes(12, 64));
    table.Next();
    EXPECT_EQ(Content()->AsBytes(), BinaryBytes(100, 64));
    // The fourth record in key order (3203) was given no blob, so it reads as null with size 0.
    table.Next();
    EXPECT_TRUE(Content()->IsNull());
    EXPECT_EQ(Content()->BlobSize(), 0);

    // Posting other fields leaves an unread blob as it was.
    ASSERT_TRUE(table.FindKey({12}));
    // Content is not read for this record before the post. The check after Post shows that an edit
    // of Title alone leaves the stored blob as it was.
    table.Edit();
    table.FieldByName("Title")->SetAsString("renamed");
    table.Post();
    EXPECT_EQ(Content()->AsBytes(), BinaryBytes(12, 64));

    // A query reads blobs with the rest of the row.
    TQuery query;
    query.SetDatabaseName(dir.path());
    query.SQL().Add("select Title,Content from tree.db where Pt=12");
    query.Open();
    EXPECT_EQ(query.FieldByName("Title")->AsString(), "renamed");
    // The field is looked up as "content" although the select names "Content", so query field
    // lookup ignores case.
    EXPECT_EQ(static_cast<TBlobField *>(query.FieldByName("content"))->AsBytes(), BinaryBytes(12, 64));
}

TEST_F(TableBlobTest, MemoTextAndBlobTextUseTheProgramsCodePage) {
    TTable tips;
    tips.SetDatabaseName(dir.path());
    tips.SetTableName("tips.db");
    tips.FieldDefs().Add("Sn", ftInteger, 0, true);
    tips.FieldDefs().Add("Title", ftString, 60);
    tips.FieldDefs().Add("Content", ftMemo);
    tips.FieldDefs().Add("Rich", ftBlob);
    tips.IndexDefs().Add("", "Sn", ixPrimary);
    tips.CreateTable();
    tips.Open();
    tips.Append();
    tips.FieldByName("Sn")->SetAsInteger(1);
    tips.FieldByName("Content")->SetAsString("按名称排序：工作表");
    // The blob is set from text. The byte check below shows it is stored as GB18030, the same as
    // the memo.
    tips.FieldByName("Rich")->SetAsString("{\\rtf1 质量}");
    tips.Post();
    ASSERT_TRUE(tips.FindKey({1}));
    auto *memo = static_cast<TBlobField *>(tips.FieldByName("Content"));
    auto *rich = static_cast<TBlobField *>(tips.FieldByName("Rich"));
    EXPECT_EQ(memo->AsString(), "按名称排序：工作表");
    EXPECT_EQ(memo->AsBytes(), Gb18030::encode("按名称排序：工作表"));
    EXPECT_EQ(rich->AsBytes(), Gb18030::encode("{\\rtf1 质量}"));
    EXPECT_EQ(rich->AsString(), "{\\rtf1 质量}");

    const QString path = dir.filePath("tip.txt");
    // SaveToFile writes the stored GB18030 bytes and does no conversion to UTF-8.
    memo->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Gb18030::encode("按名称排序：工作表"));
}

} // namespace
