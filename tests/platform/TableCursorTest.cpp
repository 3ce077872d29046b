// Cursor, keyed search, editing and error behaviour of TTable.

#include "TableTestSupport.h"

#include "TField.h"
#include "TTable.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

using namespace tabletest;

namespace {

// Each test gets its own temporary folder. Because dir is declared first, table is destroyed
// before the folder is removed.
class TableCursorTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TTable table;
};

TEST_F(TableCursorTest, WalksInKeyOrderWithBofEofAndRecNo) {
    OpenSampleTree(table, dir.path());
    EXPECT_TRUE(table.Bof());
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(table.RecordCount(), 8);
    // Keys sort as numbers, not text, so "100" comes after "12". AllKeys leaves the cursor at the
    // end, which the next checks use.
    EXPECT_EQ(AllKeys(table), QStringList({"0.5", "12", "100", "3203", "3203.25", "3203.5", "3203.75", "3204"}));

    // Next on the last record sets Eof and stays on it.
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.FieldByName("Pt")->AsFloat(), 3204);
    // From Eof on record 8, Prior goes to record 7 and clears Eof.
    table.Prior();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.FieldByName("pt")->AsString(), "3203.75");
    EXPECT_EQ(table.RecNo(), 7);

    table.First();
    // Prior on the first record sets Bof and stays on 0.5.
    table.Prior();
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(table.FieldByName("PT")->AsFloat(), 0.5);

    table.Last();
    EXPECT_TRUE(table.Eof());
    EXPECT_FALSE(table.Bof());
    EXPECT_EQ(table.RecNo(), 8);
    // From record 8, moving back 3 steps lands on record 5, which is 3203.25. All 3 steps are
    // possible, so MoveBy returns -3.
    EXPECT_EQ(table.MoveBy(-3), -3);
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "3203.25");
    // RecNo counts from 1, so record 2 is key 12.
    table.SetRecNo(2);
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "12");
}

TEST_F(TableCursorTest, TableWithoutKeyKeepsInsertionOrder) {
    table.SetDatabaseName(dir.path());
    table.SetTableName("tips.db");
    table.FieldDefs().Add("Title", ftString, 20);
    table.CreateTable();
    table.Open();
    // The table has no primary index, so the records are expected back in the order they were
    // appended, not sorted by title.
    for (const char *title : {"c", "a", "b"}) {
        table.Append();
        table.FieldByName("Title")->SetAsString(title);
        table.Post();
    }
    QStringList titles;
    for (table.First(); !table.Eof(); table.Next())
        titles.append(table.FieldByName("Title")->AsString());
    EXPECT_EQ(titles, QStringList({"c", "a", "b"}));
}

TEST_F(TableCursorTest, LongWalksCrossReadWindowsBothWays) {
    CreateTreeTable(dir.path(), "big.DB");
    table.SetDatabaseName(dir.path());
    table.SetTableName("big.DB");
    table.Open();
    QList<double> keys;
    // The keys run 1, 1.5, …, 1250.5, and they are appended in shuffled order. Walking all 2500
    // rows in either direction has to go past the table's read windows.
    for (int i = 0; i < 2500; ++i)
        keys.append(i * 0.5 + 1);
    QList<double> shuffled = keys;
    std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
    for (const double key : shuffled)
        AppendNode(table, {key, 0, QString::number(key), 0, false});

    QList<double> forward;
    for (table.First(); !table.Eof(); table.Next())
        forward.append(table.FieldByName("Pt")->AsFloat());
    EXPECT_EQ(forward, keys);

    QList<double> backward;
    for (table.Last(); !table.Bof(); table.Prior())
        backward.prepend(table.FieldByName("Pt")->AsFloat());
    EXPECT_EQ(backward, keys);

    ASSERT_TRUE(table.FindKey({1000.5}));
    // 1000.5 is key index 1999 (1999 * 0.5 + 1), so it is RecNo 2000 because RecNo counts from 1.
    EXPECT_EQ(table.RecNo(), 2000);
    table.Next();
    EXPECT_EQ(table.RecNo(), 2001);
    EXPECT_EQ(table.FieldByName("Pt")->AsFloat(), 1001);
    table.SetRecNo(1234);
    // RecNo 1234 is keys.at(1233) because RecNo counts from 1 and list indexes from 0.
    EXPECT_EQ(table.FieldByName("Pt")->AsFloat(), keys.at(1233));
    // From record 1234 only 2500 - 1234 = 1266 steps are possible. MoveBy returns the steps
    // actually made and sets Eof.
    EXPECT_EQ(table.MoveBy(5000), 1266);
    EXPECT_TRUE(table.Eof());
}

TEST_F(TableCursorTest, FindKeyAndLocateSearchWithoutMovingOnFailure) {
    OpenSampleTree(table, dir.path());
    ASSERT_TRUE(table.FindKey({3203.5}));
    EXPECT_EQ(table.FieldByName("Title")->AsString(), "ab一般规定");
    // A key given as text, as the program passes field texts.
    ASSERT_TRUE(table.FindKey({QString("3203.25")}));
    EXPECT_EQ(table.FieldByName("Title")->AsString(), "ws1");
    // 3203.3 is not a key. The failed search leaves the cursor on 3203.25, so Next goes on to
    // 3203.5.
    EXPECT_FALSE(table.FindKey({3203.3}));
    EXPECT_EQ(table.FieldByName("Title")->AsString(), "ws1");
    table.Next();
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "3203.5");

    // The filter in force applies to keyed search.
    table.SetFilter("Deleted=false");
    table.SetFiltered(true);
    // The filter hides 0.5, so that record's Deleted must be true; with the filter off it is found
    // again.
    EXPECT_FALSE(table.FindKey({0.5}));
    table.SetFiltered(false);
    EXPECT_TRUE(table.FindKey({0.5}));

    // Records are searched in key order, so the first title starting with "ab" in any case is at
    // 0.5.
    EXPECT_TRUE(table.Locate("Title", QString("ab"), loCaseInsensitive | loPartialKey));
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "0.5");
    // Several fields are named with ";" between them, and their values are given in the same
    // order.
    EXPECT_TRUE(table.Locate("Fpt;Type", QVariantList{12, 2}));
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "3203");
    // Without options the whole title must match exactly, case included, so "AB基本" fails.
    // Case-insensitive matching of the full title succeeds.
    EXPECT_FALSE(table.Locate("Title", QString("AB基本"), {}));
    EXPECT_TRUE(table.Locate("title", QString("ab基本条件"), loCaseInsensitive));
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "3203");

    // FindNearest goes to the first key at or above the value: 3203.3 gives 3203.5. A value past
    // every key leaves the cursor at Eof.
    table.FindNearest({3203.3});
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "3203.5");
    table.FindNearest({9999});
    EXPECT_TRUE(table.Eof());

    // SetKey makes field assignments set the search key instead of editing the record. GotoKey
    // searches with that key and returns the table to browse state.
    table.SetKey();
    table.FieldByName("Pt")->SetAsFloat(100);
    ASSERT_TRUE(table.GotoKey());
    EXPECT_EQ(table.FieldByName("Title")->AsString(), "电气");
    EXPECT_EQ(table.State(), dsBrowse);
}

TEST_F(TableCursorTest, EditInsertAppendDeleteAndCancel) {
    OpenSampleTree(table, dir.path());
    ASSERT_TRUE(table.FindKey({100}));
    table.Edit();
    table.FieldByName("Title")->SetAsString("电气2");
    table.Post();
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "100");
    EXPECT_EQ(table.FieldByName("Title")->AsString(), "电气2");

    // Changing the key moves the record to its new place in the order.
    table.Edit();
    // Changing the key to 5000 moves the record to the end of the order, so it becomes record 8.
    // The cursor follows it.
    table.FieldByName("Pt")->SetAsFloat(5000);
    table.Post();
    EXPECT_EQ(table.RecNo(), 8);
    EXPECT_EQ(table.FieldByName("Title")->AsString(), "电气2");

    // Insert and cancel leave the table as it was; the position stays.
    table.First();
    table.Insert();
    table.FieldByName("Pt")->SetAsFloat(1);
    // Cancel drops the inserted record. The count stays 8 and the cursor returns to 0.5.
    table.Cancel();
    EXPECT_EQ(table.RecordCount(), 8);
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "0.5");

    // Moving while a changed record is edited posts it.
    table.Edit();
    table.FieldByName("Title")->SetAsString("moved");
    // Next posts the changed record before it moves, so the title is kept without an explicit
    // Post.
    table.Next();
    ASSERT_TRUE(table.FindKey({0.5}));
    EXPECT_EQ(table.FieldByName("Title")->AsString(), "moved");

    // Delete makes the next record current; deleting the last sets Eof.
    ASSERT_TRUE(table.FindKey({3203.25}));
    // The order is now 0.5, 12, 3203, 3203.25, 3203.5, 3203.75, 3204, 5000. Deleting 3203.25 makes
    // 3203.5 current. Deleting the last record (5000) leaves 3204 current with Eof set, and 6
    // records.
    table.Delete();
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "3203.5");
    EXPECT_FALSE(table.Eof());
    table.Last();
    table.Delete();
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "3204");
    EXPECT_EQ(table.RecordCount(), 6);

    // Deleting every record in a loop ends on an empty table.
    table.First();
    // Each Delete makes the next record current, and deleting the last one sets Eof, so this loop
    // ends with nothing left.
    while (!table.Eof())
        table.Delete();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(table.RecordCount(), 0);
    // Edit on an empty table starts an insert.
    table.Edit();
    EXPECT_EQ(table.State(), dsInsert);
    table.FieldByName("Pt")->SetAsFloat(7);
    table.Post();
    EXPECT_EQ(AllKeys(table), QStringList({"7"}));
}

TEST_F(TableCursorTest, FailuresRaiseClearErrorsAndKeepTheEdit) {
    table.SetDatabaseName(dir.path());
    table.SetTableName("missing.DB");
    // The error message carries the full path of the missing file, and the table stays closed.
    EXPECT_TRUE(ErrorOf([&] { table.Open(); }).contains(dir.path() + "/missing.DB"));
    EXPECT_FALSE(table.Active());

    QFile junk(dir.filePath("junk.DB"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Text bytes that are not a table make Open fail with an error naming the file.
    junk.write("this is no table at all, just some text bytes");
    junk.close();
    table.SetTableName("junk.DB");
    EXPECT_TRUE(ErrorOf([&] { table.Open(); }).contains("junk.DB"));

    TTable tree;
    OpenSampleTree(tree, dir.path());
    EXPECT_TRUE(ErrorOf([&] { tree.FieldByName("NoSuch"); }).contains("NoSuch"));
    // Setting a field or posting outside Edit, Insert or Append raises "not in edit".
    EXPECT_TRUE(ErrorOf([&] { tree.FieldByName("Title")->SetAsString("x"); }).contains("not in edit"));
    EXPECT_TRUE(ErrorOf([&] { tree.Post(); }).contains("not in edit"));

    tree.Append();
    tree.FieldByName("Title")->SetAsString("no key");
    // Posting without Pt fails because Pt is the required key. With 12, which already exists, it
    // fails as a key violation. The record stays in insert state, so the key can be changed and
    // the post tried again, which brings the count to 9.
    EXPECT_TRUE(ErrorOf([&] { tree.Post(); }).contains("'Pt' must have a value"));
    tree.FieldByName("Pt")->SetAsFloat(12);
    EXPECT_TRUE(ErrorOf([&] { tree.Post(); }).contains("Key violation"));
    EXPECT_EQ(tree.State(), dsInsert);
    tree.FieldByName("Pt")->SetAsFloat(13);
    tree.Post();
    EXPECT_EQ(tree.RecordCount(), 9);

    tree.Edit();
    // "abc" cannot become a float, and 40000 is rejected as out of range for Type. Both errors are
    // raised while the edit continues, and Cancel then drops the edit.
    EXPECT_TRUE(ErrorOf([&] { tree.FieldByName("Pt")->SetAsString("abc"); }).contains("'abc'"));
    EXPECT_TRUE(ErrorOf([&] { tree.FieldByName("Type")->SetAsInteger(40000); }).contains("out of range"));
    tree.Cancel();
    // The table name cannot be changed while the table is open, and moving a closed table raises
    // an error.
    EXPECT_TRUE(ErrorOf([&] { tree.SetTableName("other.DB"); }).contains("open dataset"));
    tree.Close();
    EXPECT_TRUE(ErrorOf([&] { tree.Next(); }).contains("closed dataset"));
}

TEST_F(TableCursorTest, TypedValuesReadBackWithNulls) {
    table.SetDatabaseName(dir.path());
    table.SetTableName("types.db");
    table.FieldDefs().Add("Id", ftAutoInc, 0, true);
    table.FieldDefs().Add("F", ftFloat);
    table.FieldDefs().Add("I", ftInteger);
    table.FieldDefs().Add("S", ftSmallint);
    table.FieldDefs().Add("B", ftBoolean);
    table.FieldDefs().Add("T", ftString, 10);
    table.FieldDefs().Add("D", ftDateTime);
    table.FieldDefs().Add("M", ftMemo);
    table.IndexDefs().Add("", "Id", ixPrimary);
    table.CreateTable();
    table.Open();

    // The 250 milliseconds are part of the value that must read back equal, so date-times are
    // stored to the millisecond.
    const QDateTime when(QDate(2024, 5, 1), QTime(8, 30, 15, 250));
    table.Append();
    table.FieldByName("F")->SetAsFloat(0.1);
    table.FieldByName("I")->SetAsInteger(-7);
    table.FieldByName("S")->SetAsString("12");
    table.FieldByName("B")->SetAsBoolean(true);
    table.FieldByName("T")->SetAsString("岚衡");
    table.FieldByName("D")->SetAsDateTime(when);
    table.FieldByName("M")->SetAsString("第一行\n第二行");
    table.Post();
    table.Append();
    // The second record sets only T, and to an empty text. Every other field is left unset, so all
    // seven fields read as null.
    table.FieldByName("T")->SetAsString(""); // an empty text stores null
    table.Post();

    table.First();
    EXPECT_EQ(table.FieldByName("Id")->AsInteger(), 1);
    EXPECT_EQ(table.FieldByName("F")->AsFloat(), 0.1);
    EXPECT_EQ(table.FieldByName("F")->AsString(), "0.1");
    EXPECT_EQ(table.FieldByName("I")->AsInteger(), -7);
    EXPECT_EQ(table.FieldByName("S")->AsInteger(), 12);
    EXPECT_TRUE(table.FieldByName("B")->AsBoolean());
    EXPECT_EQ(table.FieldByName("B")->AsString(), "True");
    EXPECT_EQ(table.FieldByName("T")->AsString(), "岚衡");
    EXPECT_EQ(table.FieldByName("D")->AsDateTime(), when);
    EXPECT_EQ(table.FieldByName("M")->AsString(), "第一行\n第二行");

    table.Next();
    EXPECT_EQ(table.FieldByName("Id")->AsInteger(), 2);
    for (const char *name : {"F", "I", "S", "B", "T", "D", "M"})
        EXPECT_TRUE(table.FieldByName(name)->IsNull()) << name;
    // Null fields read as 0, as an empty text, and as an invalid date-time.
    EXPECT_EQ(table.FieldByName("F")->AsFloat(), 0);
    EXPECT_EQ(table.FieldByName("T")->AsString(), "");
    EXPECT_FALSE(table.FieldByName("D")->AsDateTime().isValid());

    // Auto-increment numbers are never given twice.
    table.Delete();
    table.Append();
    table.Post();
    EXPECT_EQ(table.FieldByName("Id")->AsInteger(), 3);
}

TEST_F(TableCursorTest, TwoTablesOnOneFileSeeEachOthersPostsAfterRefresh) {
    OpenSampleTree(table, dir.path());
    TTable lookup;
    // The trailing "/" and the different case of "TREE.db" still open the same file as table. The
    // filter "fpt=12" is expected to leave 4 records.
    lookup.SetDatabaseName(dir.path() + "/");
    lookup.SetTableName("TREE.db");
    lookup.SetIndexFieldNames("Pt");
    lookup.Open();
    lookup.SetFilter("fpt=12");
    lookup.SetFiltered(true);
    ASSERT_TRUE(lookup.FindKey({3203}));
    EXPECT_EQ(lookup.RecordCount(), 4);

    ASSERT_TRUE(table.FindKey({3203}));
    table.Edit();
    table.FieldByName("TempId")->SetAsInteger(41);
    table.Post();
    AppendNode(table, {3205, 12, "new", 2, false});

    // After the other table posts, Refresh shows the new TempId and the appended record. The
    // appended record has Fpt 12, so the filtered count rises to 5.
    lookup.Refresh();
    EXPECT_EQ(lookup.FieldByName("TempId")->AsInteger(), 41);
    EXPECT_EQ(lookup.RecordCount(), 5);
    EXPECT_TRUE(lookup.FindKey({3205}));

    // First reads the table again once another object has written it.
    lookup.First();
    EXPECT_EQ(lookup.FieldByName("Pt")->AsString(), "0.5");
    // 0.25 is appended through the other table, and First on lookup finds it without a Refresh.
    AppendNode(table, {0.25, 12, "first now", 0, false});
    lookup.First();
    EXPECT_EQ(lookup.FieldByName("Pt")->AsString(), "0.25");
}

TEST_F(TableCursorTest, BookmarksReturnToTheirRecord) {
    OpenSampleTree(table, dir.path());
    ASSERT_TRUE(table.FindKey({3203.5}));
    const TBookmark mark = table.GetBookmark();
    table.Last();
    table.GotoBookmark(mark);
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "3203.5");
    EXPECT_TRUE(table.BookmarkValid(mark));
    // Deleting the bookmarked record makes the bookmark invalid, and going to it raises "not
    // found".
    table.Delete();
    EXPECT_FALSE(table.BookmarkValid(mark));
    EXPECT_TRUE(ErrorOf([&] { table.GotoBookmark(mark); }).contains("not found"));
}

TEST_F(TableCursorTest, DisabledControlsHoldBackDataEvents) {
    OpenSampleTree(table, dir.path());
    QSignalSpy spy(&table, &TDataSet::dataChange);
    // Calls to DisableControls are counted. No dataChange is sent until each has been matched by
    // EnableControls.
    table.DisableControls();
    table.DisableControls();
    for (int i = 0; i < 5; ++i)
        table.Next();
    table.EnableControls();
    EXPECT_EQ(spy.count(), 0);
    table.EnableControls();
    // The last EnableControls sends a single dataChange for all five moves, and after that each
    // Next sends its own.
    EXPECT_EQ(spy.count(), 1);
    table.Next();
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(TableCursorTest, CreateTableDefinesFieldsAndIndexesAndNeverReplacesAFile) {
    table.SetDatabaseName(dir.path());
    table.SetTableName("UserSample.db");
    table.SetTableType(ttParadox);
    EXPECT_FALSE(table.Exists());
    table.FieldDefs().Add("Id", ftAutoInc, 0, true);
    table.FieldDefs().Add("TemplateId", ftFloat);
    table.FieldDefs().Add("SampleId", ftFloat);
    table.FieldDefs().Add("SampleFileName", ftString, 40);
    table.IndexDefs().Add("", "id", ixPrimary);
    table.IndexDefs().Add("ByName", "SampleFileName", ixCaseInsensitive | ixDescending);
    table.CreateTable();
    EXPECT_TRUE(table.Exists());
    // A second CreateTable on an existing file raises "already exists" and does not replace the
    // file.
    EXPECT_TRUE(ErrorOf([&] { table.CreateTable(); }).contains("already exists"));

    TTable reopened;
    reopened.SetDatabaseName(dir.path());
    // The name's case differs from the created file, yet it opens that file. The primary index
    // reads back "Id" although it was defined as "id", so names are matched to the field's own
    // spelling.
    reopened.SetTableName("usersample.DB");
    reopened.Open();
    ASSERT_EQ(reopened.FieldDefs().Count(), 4);
    EXPECT_EQ(reopened.FieldDefs()[0].DataType(), ftAutoInc);
    EXPECT_EQ(reopened.FieldDefs()[3].DataType(), ftString);
    EXPECT_EQ(reopened.FieldDefs()[3].Size(), 40);
    ASSERT_NE(reopened.IndexDefs().Primary(), nullptr);
    EXPECT_EQ(reopened.IndexDefs().Primary()->Fields(), "Id");
    const TIndexDef *byName = reopened.IndexDefs().Find("byname");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->Options(), ixCaseInsensitive | ixDescending);

    // The Ids are given in append order: b=1, A=2, c=3. ByName is descending and ignores case, so
    // the walk gives c, b, A, and "B" finds b with Id 1.
    for (const char *name : {"b", "A", "c"}) {
        reopened.Append();
        reopened.FieldByName("SampleFileName")->SetAsString(name);
        reopened.FieldByName("TemplateId")->SetAsFloat(3203.5);
        reopened.Post();
    }
    reopened.SetIndexName("ByName");
    QStringList names;
    for (reopened.First(); !reopened.Eof(); reopened.Next())
        names.append(reopened.FieldByName("SampleFileName")->AsString());
    EXPECT_EQ(names, QStringList({"c", "b", "A"}));
    ASSERT_TRUE(reopened.FindKey({"B"}));
    EXPECT_EQ(reopened.FieldByName("Id")->AsInteger(), 1);

    // Changing the order keeps the current record. An unknown index name raises an error and
    // leaves the order unchanged.
    reopened.SetIndexFieldNames("Id");
    EXPECT_EQ(reopened.FieldByName("Id")->AsInteger(), 1);
    EXPECT_TRUE(ErrorOf([&] { reopened.SetIndexName("NoSuchIndex"); }).contains("NoSuchIndex"));
    EXPECT_EQ(reopened.IndexFieldNames(), "Id");
}

TEST_F(TableCursorTest, AnOrderChangeKeepsTheRecordWhateverFieldsWereRead) {
    // A second table on the file has read no field yet: the new order's
    // field is not in its window when the order changes.
    OpenSampleTree(table, dir.path());
    // With steps 0 and 1 the fresh table is on 0.5 or 12 before the order changes to Title. It
    // must stay on that record, and Next must give the title that follows it in the new order.
    for (const int steps : {0, 1}) {
        SCOPED_TRACE(steps);
        TTable fresh;
        fresh.SetDatabaseName(dir.path());
        fresh.SetTableName("tree.DB");
        fresh.Open();
        fresh.MoveBy(steps);
        fresh.SetIndexFieldNames("Title");
        EXPECT_EQ(fresh.FieldByName("Pt")->AsString(), steps == 0 ? "0.5" : "12");
        const QString title = fresh.FieldByName("Title")->AsString();
        fresh.Next();
        const QString next = fresh.FieldByName("Title")->AsString();
        QStringList titles;
        for (fresh.First(); !fresh.Eof(); fresh.Next())
            titles.append(fresh.FieldByName("Title")->AsString());
        EXPECT_EQ(titles.indexOf(next), titles.indexOf(title) + 1);
    }

    // The current record deleted meanwhile: the table lands on a record of
    // the new order.
    TTable other;
    other.SetDatabaseName(dir.path());
    other.SetTableName("tree.DB");
    other.Open();
    other.MoveBy(3);
    // Both tables are put in primary order and moved 3 records from their start, and the assert
    // checks they are on the same record. The other table then deletes that record.
    table.SetIndexFieldNames("");
    table.MoveBy(3);
    ASSERT_EQ(table.FieldByName("Pt")->AsString(), other.FieldByName("Pt")->AsString());
    other.Delete();
    // The record that was current is gone, so the order change must still land on a record with a
    // title, and 7 remain.
    table.SetIndexFieldNames("Title");
    EXPECT_FALSE(table.FieldByName("Title")->AsString().isEmpty());
    EXPECT_EQ(AllKeys(table).size(), 7);
}

TEST_F(TableCursorTest, NothingButTheTableFileStaysBesideAClosedTable) {
    OpenSampleTree(table, dir.path());
    table.Edit();
    table.FieldByName("Title")->SetAsString("changed");
    table.Post();
    table.Close();
    // After an edit and Close, no journal or other side file is left in the folder.
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"tree.DB"}));
}

} // namespace

namespace {

// The cursor reads only the fields read so far; a field read later, or in
// an edit, must still give every record's own value.
TEST_F(TableCursorTest, FieldsReadLateStillBelongToTheirRecords) {
    // Record i has Pt i, Fpt i % 7, Title "t" followed by i, and Type i % 3.
    CreateTreeTable(dir.path(), "late.DB");
    table.SetDatabaseName(dir.path());
    table.SetTableName("late.DB");
    table.Open();
    for (int i = 1; i <= 300; ++i)
        AppendNode(table, {double(i), double(i % 7), QStringLiteral("t%1").arg(i), i % 3, false});
    // Reopening gives a cursor that has read no field yet.
    table.Close();
    table.Open();

    table.First();
    // 149 steps from the first record reach record 150.
    for (int i = 1; i < 150; ++i)
        table.Next();
    EXPECT_EQ(table.FieldByName("Pt")->AsInteger(), 150);
    // Title and Fpt were never read: now read mid-window, then onward.
    for (int i = 150; i <= 300; ++i, table.Next()) {
        ASSERT_EQ(table.FieldByName("Title")->AsString(), QStringLiteral("t%1").arg(i));
        ASSERT_EQ(table.FieldByName("Fpt")->AsInteger(), i % 7);
    }
    for (int i = 300; i >= 1; --i, table.Prior())
        ASSERT_EQ(table.FieldByName("Title")->AsString(), QStringLiteral("t%1").arg(i));

    // An edit reads the whole record; posting one field keeps the others.
    TTable fresh;
    fresh.SetDatabaseName(dir.path());
    fresh.SetTableName("late.DB");
    fresh.Open();
    ASSERT_TRUE(fresh.FindKey({42}));
    fresh.Edit();
    EXPECT_EQ(fresh.FieldByName("Title")->AsString(), "t42");
    fresh.FieldByName("Type")->SetAsInteger(9);
    fresh.Post();
    EXPECT_EQ(fresh.FieldByName("Title")->AsString(), "t42");
    // 42 % 7 is 0. The post of Type alone keeps Title and Fpt as they were.
    EXPECT_EQ(fresh.FieldByName("Fpt")->AsInteger(), 0);
    EXPECT_EQ(fresh.FieldByName("Type")->AsInteger(), 9);

    // A window changed by another writer before the first read of a field:
    // the read goes to the record itself.
    ASSERT_TRUE(fresh.FindKey({43}));
    fresh.Next();
    ASSERT_TRUE(table.FindKey({44}));
    table.Edit();
    table.FieldByName("FileName")->SetAsString("changed");
    table.Post();
    ASSERT_TRUE(table.FindKey({50}));
    table.Delete();
    // The first read of FileName goes to the record, so it shows the other table's post without a
    // Refresh.
    EXPECT_EQ(fresh.FieldByName("FileName")->AsString(), "changed");
    fresh.Next();
    EXPECT_EQ(fresh.FieldByName("Pt")->AsInteger(), 45);
    EXPECT_TRUE(fresh.FieldByName("FileName")->IsNull());
    fresh.Refresh();
    for (int i = 45; i < 52; ++i, fresh.Next())
        ASSERT_EQ(fresh.FieldByName("Pt")->AsInteger(), i < 50 ? i : i + 1);
}

} // namespace
