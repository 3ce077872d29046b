// Local SQL of the program on small library tables: every statement shape
// the program runs, parameters, errors, and edits through live queries.

#include "TableTestSupport.h"

#include "TQuery.h"
#include "TTable.h"

#include <QTemporaryDir>

#include <map>

using namespace tabletest;

namespace {

// Each test gets a fresh temporary folder of five tables, filled with the same rows by SetUp;
// later expectations count on the sn and SampleId values those rows receive.
class QueryStatementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        lib = dir.path();
        TTable remark;
        remark.SetDatabaseName(lib);
        remark.SetTableName("remark.db");
        // sn is auto-increment, so the six inserts below get 1 to 6 in order: 1 and 2 are type 1;
        // 3, 4 and 5 are type 2 with templatePt 3203, where 5 has col 2; 6 has no type and no
        // cell.
        remark.FieldDefs().Add("sn", ftAutoInc, 0, true);
        remark.FieldDefs().Add("remarks", ftString, 255);
        remark.FieldDefs().Add("qualified", ftString, 10);
        remark.FieldDefs().Add("type", ftSmallint);
        remark.FieldDefs().Add("templatePt", ftFloat);
        remark.FieldDefs().Add("col", ftInteger);
        remark.FieldDefs().Add("row", ftInteger);
        remark.FieldDefs().Add("LastUseTime", ftDateTime);
        remark.FieldDefs().Add("Frequency", ftInteger);
        remark.IndexDefs().Add("", "sn", ixPrimary);
        remark.CreateTable();

        TTable sample;
        sample.SetDatabaseName(lib);
        sample.SetTableName("CellSample.db");
        sample.FieldDefs().Add("SampleId", ftAutoInc, 0, true);
        sample.FieldDefs().Add("content", ftMemo);
        sample.IndexDefs().Add("", "SampleId", ixPrimary);
        sample.CreateTable();

        // This table has no primary index, so the two rows with the same template, sheet, column
        // and row but different SampleIds are both kept.
        TTable index;
        index.SetDatabaseName(lib);
        index.SetTableName("CellSampleIndex.db");
        index.FieldDefs().Add("TemplateId", ftFloat);
        index.FieldDefs().Add("Sheet", ftInteger);
        index.FieldDefs().Add("Col", ftInteger);
        index.FieldDefs().Add("Row", ftInteger);
        index.FieldDefs().Add("SampleId", ftInteger);
        index.CreateTable();

        // The same nodes go into both tree tables, so a query on either one sees the same rows.
        CreateTreeTable(lib, "tarvelin.DB");
        CreateTreeTable(lib, "ABCDEFGH.DB");
        for (const char *name : {"tarvelin.DB", "ABCDEFGH.DB"}) {
            TTable tree;
            tree.SetDatabaseName(lib);
            tree.SetTableName(name);
            tree.Open();
            for (const Node &node : SampleNodes())
                AppendNode(tree, node);
        }

        Exec("insert into remark.db (type,qualified,remarks,Frequency,LastUseTime) values (1,'合格','符合要求',5,'2024-01-02')");
        Exec("insert into remark.db (type,qualified,remarks,Frequency,LastUseTime) values (1,'不合格','不符合要求',1,'2024-03-01')");
        // The table name is written as remark.DB here and REMARK.db below; all of these reach the
        // same file.
        Exec("insert into remark.DB (type,qualified,remarks,templatePt,col,row,Frequency,LastUseTime) "
             "values (2,'合格','专用一',3203,1,2,2,'2024-02-01')");
        Exec("insert into remark.DB (type,qualified,remarks,templatePt,col,row,Frequency,LastUseTime) "
             "values (2,'/','专用二',3203,1,2,3,'2024-04-01')");
        Exec("insert into REMARK.db (type,qualified,remarks,templatePt,col,row) values (2,'合格','other cell',3203,2,2)");
        Exec("insert into remark.db (qualified,remarks) values ('合格','未归类')");
        // Bound through a parameter, the three samples get SampleIds 1, 2 and 3 in order.
        for (const char *text : {"sample A", "sample B", "sample C"})
            Exec("insert into CellSample.db (content) values (:text)", {{"text", QString(text)}});
        // One statement inserts four index rows: three for template 3203.5, two of them on the
        // same cell, and one for template 3204 that points to sample 3.
        Exec("insert into CellSampleIndex.db (TemplateId,Sheet,Col,Row,SampleId) values "
             "(3203.5,0,1,1,1), (3203.5,0,1,1,2), (3203.5,1,2,3,3), (3204,0,1,1,3)");
    }

    // Runs a statement that is not a select, binding each parameter by name, and returns the
    // number of rows it changed.
    int Exec(const QString &sql, const std::map<QString, QVariant> &params = {}) {
        TQuery query;
        query.SetDatabaseName(lib);
        query.SQL().Add(sql);
        for (const auto &[name, value] : params)
            query.ParamByName(name)->SetValue(value);
        query.ExecSQL();
        return query.RowsAffected();
    }

    // Every row of a select, its fields' texts joined by "|".
    QStringList Rows(const QString &sql, const std::map<QString, QVariant> &params = {}) {
        TQuery query;
        // Rows passes the folder with a trailing backslash while Exec passes it bare, so every
        // select also checks that such a folder name still finds the tables.
        query.SetDatabaseName(lib + "\\");
        query.SQL().SetText(sql);
        for (const auto &[name, value] : params)
            query.ParamByName(name)->SetValue(value);
        query.Open();
        QStringList rows;
        // A null field reads as empty text, so a null column leaves an empty part after its '|',
        // as in "ab一般规定|".
        for (; !query.Eof(); query.Next()) {
            QStringList fields;
            for (int i = 0; i < query.FieldCount(); ++i)
                fields.append(query.Fields(i)->AsString());
            rows.append(fields.join(u'|'));
        }
        return rows;
    }

    QTemporaryDir dir;
    QString lib;
};

struct SelectCase {
    const char *sql;
    std::map<QString, QVariant> params;
    QStringList rows;
};

TEST_F(QueryStatementsTest, SelectShapesReturnTheirRows) {
    // Traced examples: the first case keeps sn 3 and 4 (sn 5 has col 2) and puts sn 4 first by
    // LastUseTime descending. The parameter case passes "KEY" for :key, and sn 3 matches. type in
    // (1,2) without sn 2 and 3 leaves 5, 4 and 1. count(*) is 6 and the largest Frequency is 5.
    // Column names and table names are not case-sensitive, and abcdefgh needs no extension.
    const SelectCase cases[] = {
        {"select remarks,qualified,sn,LastUseTime,Frequency from remark.db where type=2 and templatept=3203 "
         "and col=1 and row=2 order by LastUseTime desc",
         {},
         {"专用二|/|4|2024-04-01 00:00:00|3", "专用一|合格|3|2024-02-01 00:00:00|2"}},
        {"select remarks from remark.db where type=1 order by frequency", {}, {"不符合要求", "符合要求"}},
        {"select a.SampleId,content from CellSample.db a,CellSampleIndex.db b where a.SampleId=b.SampleId "
         "and templateId=3203.5 and sheet=0 and col=1 and row=1 order by a.SampleId",
         {},
         {"1|sample A", "2|sample B"}},
        {"select SampleId,content from CellSample.db where SampleId not in (select SampleId from "
         "CellSampleIndex.db where sheet=0 and col=1 and row=1 and templateId=3203.5)",
         {},
         {"3|sample C"}},
        {"select Sheet,Col,Row from CellSampleIndex.db where templateId=3203.5 order by Sheet", {},
         {"0|1|1", "0|1|1", "1|2|3"}},
        {"select Title,FileName from TARVELIN.db where Pt=3203.5", {}, {"ab一般规定|"}},
        {"select sn from remark.db where remarks = :text and (type=1 or (type=2 and templatept=:key))",
         {{"text", QString("专用一")}, {"KEY", 3203}},
         {"3"}},
        {"select remarks from remark.db where type is NULL", {}, {"未归类"}},
        {"select sn from remark.db where type in (1,2) and not (sn in (2,3)) order by sn desc", {}, {"5", "4", "1"}},
        {"select count(*) as n, max(Frequency) as most from remark.db", {}, {"6|5"}},
        {"select a.content from CellSample.db a join CellSampleIndex.db b on a.SampleId = b.SampleId "
         "where b.TemplateId = 3204",
         {},
         {"sample C"}},
        {"select * from \"CellSample.db\" where content like 'sample _' and SampleId >= :low", {{"low", 3}},
         {"3|sample C"}},
        {"select Pt from abcdefgh where fpt = :parent order by Pt desc", {{"parent", QString("12")}},
         {"3204", "3203.5", "3203", "0.5"}},
    };
    // SCOPED_TRACE attaches the failing statement to any mismatch.
    for (const SelectCase &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Rows(c.sql, c.params), c.rows);
    }
}

TEST_F(QueryStatementsTest, QueryCursorFieldsAndTypes) {
    TQuery query;
    query.SetDatabaseName(lib);
    // Two lines added to SQL() form a single statement.
    query.SQL().Add("select SampleId from CellSample.db");
    query.SQL().Add("order by SampleId");
    query.Open();
    // After Last on three rows, RecNo is 3; the field name "sampleid" matches SampleId regardless
    // of case.
    query.Last();
    EXPECT_EQ(query.FieldByName("sampleid")->AsInteger(), 3);
    EXPECT_EQ(query.RecordCount(), 3);
    EXPECT_EQ(query.RecNo(), 3);

    // Changing the text closes the query.
    query.SQL().SetText("select count(*) as n, max(templatePt) as top, min(remarks) as first from remark.db");
    EXPECT_FALSE(query.Active());
    query.Open();
    // An aggregate takes its type from what it computes: count gives an integer, max over a float
    // column gives a float, and min over text gives a string; a query like this cannot be
    // modified.
    EXPECT_EQ(query.FieldByName("n")->DataType(), ftInteger);
    EXPECT_EQ(query.FieldByName("top")->DataType(), ftFloat);
    EXPECT_EQ(query.FieldByName("top")->AsFloat(), 3203);
    EXPECT_EQ(query.FieldByName("first")->DataType(), ftString);
    EXPECT_FALSE(query.CanModify());
}

TEST_F(QueryStatementsTest, StatementsChangeTheTables) {
    // A text with a quote reaches the table unchanged through a parameter.
    EXPECT_EQ(Exec("insert into remark.DB (type,qualified,remarks,templatePt,col,row) values (2,:q,:text,:key,:col,:row)",
                   {{"q", QString("合格")}, {"text", QString("it's '; drop")}, {"key", 3203.5}, {"col", 4}, {"row", 5}}),
              1);
    // The new row gets sn 7, the next after the six rows from SetUp.
    EXPECT_EQ(Rows("select sn,remarks from remark.db where templatept=3203.5"), QStringList({"7|it's '; drop"}));

    // Only sn 6 has type, templatept, col and row all null, so exactly one row changes.
    EXPECT_EQ(Exec("update remark.db set type=2,templatept=:key ,col=:col ,row=:row where type is NULL and "
                   "templatept is NULL and col is NULL and row is NULL",
                   {{"key", 3209}, {"col", 0}, {"row", 1}}),
              1);
    EXPECT_EQ(Rows("select remarks from remark.db where templatept=3209 and row=1"), QStringList({"未归类"}));

    // Of the two index rows on that cell, only the one for SampleId 2 goes, which leaves 1 and 3
    // for template 3203.5.
    EXPECT_EQ(Exec("delete from CellSampleIndex.db where TemplateId=3203.5 and Sheet=0 and Col=1 and Row=1 and SampleId=2"), 1);
    EXPECT_EQ(Rows("select SampleId from CellSampleIndex.db where TemplateId=3203.5 order by SampleId"),
              QStringList({"1", "3"}));
    // With no where clause, every row of the tree table changes; there are 8.
    EXPECT_EQ(Exec("update ABCDEFGH.DB set TempId=NULL"), 8);

    // Sibling exchange: the two records swap keys and their children follow.
    const char *swap[] = {"update ABCDEFGH.DB set pt=-1 where pt=3203.5",   "update ABCDEFGH.DB set fpt=-1 where fpt=3203.5",
                          "update ABCDEFGH.DB set pt=3203.5 where pt=3203", "update ABCDEFGH.DB set fpt=3203.5 where fpt=3203",
                          "update ABCDEFGH.DB set pt=3203 where pt=-1;",    "update ABCDEFGH.DB set fpt=3203 where fpt=-1;"};
    for (const char *statement : swap)
        Exec(statement);
    EXPECT_EQ(Rows("select Pt,Title from ABCDEFGH.DB where Pt=3203 or fpt=3203 order by Pt"),
              QStringList({"3203|ab一般规定", "3203.75|ws2"}));
    EXPECT_EQ(Rows("select Pt,Title from ABCDEFGH.DB where Pt=3203.5 or fpt=3203.5 order by Pt"),
              QStringList({"3203.25|ws1", "3203.5|AB基本条件"}));

    // Nothing but the table files stays beside the tables.
    EXPECT_EQ(FilesIn(lib), QStringList({"ABCDEFGH.DB", "CellSample.db", "CellSampleIndex.db", "remark.db", "tarvelin.DB"}));
}

TEST_F(QueryStatementsTest, BadStatementsRaiseClearErrors) {
    // Each pair holds a statement and a fragment that its error message must contain. Positional
    // '?' parameters are refused, only named ones are allowed, and a table name with a folder in
    // it is refused.
    const std::pair<const char *, const char *> cases[] = {
        {"select * from nosuch.db", "nosuch.db"},
        {"drop table remark.db", "only select, insert, update and delete"},
        {"attach database '/tmp/x' as y", "only select, insert, update and delete"},
        {"select 1; delete from remark.db", "one SQL statement"},
        {"select * from remark.db where sn=?", "named"},
        {"select * from remark.db where sn=:sn", "No value for parameter 'sn'"},
        {"select * from \"../lib/remark.db\"", "must not contain a folder"},
        {"select * from remark.db where", "Invalid statement"},
        {"select nosuchcol from remark.db", "nosuchcol"},
        {"select * from remark.db where remarks='open", "unterminated"},
        {"", "No SQL statement"},
    };
    for (const auto &c : cases) {
        const char *sql = c.first, *expected = c.second;
        SCOPED_TRACE(sql);
        const QString message = ErrorOf([&] { Rows(sql); });
        EXPECT_TRUE(message.contains(expected)) << message.toStdString();
    }
    EXPECT_TRUE(ErrorOf([&] { Rows("delete from remark.db"); }).contains("Open needs a select"));
    // The delete handed to Open, and the one after "select 1;", never ran, so all six rows are
    // still there.
    EXPECT_EQ(Rows("select count(*) from remark.db"), QStringList({"6"}));

    TQuery query;
    query.SetDatabaseName(lib);
    query.SQL().Add("select * from remark.db where sn=:sn");
    // Asking for a parameter the statement does not have raises an error that names it.
    EXPECT_TRUE(ErrorOf([&] { query.ParamByName("other"); }).contains("other"));
    // Parameter names are not case-sensitive here. sn = null matches no row, so the query opens
    // empty rather than failing for a missing value.
    query.ParamByName("SN")->Clear(); // an explicit null is a value
    query.Open();
    EXPECT_TRUE(query.IsEmpty());
}

TEST_F(QueryStatementsTest, LiveQueryWritesEachPostAtOnce) {
    TQuery live;
    live.SetDatabaseName(lib);
    live.SetRequestLive(true);
    live.SQL().Add("select remarks,qualified,sn from remark.db where type=1 order by sn");
    live.Open();
    // A live query over a single table can be modified.
    ASSERT_TRUE(live.CanModify());
    live.Edit();
    live.FieldByName("qualified")->SetAsString("/");
    live.Post();
    // Post writes at once, so a separate query already sees the change.
    EXPECT_EQ(Rows("select qualified from remark.db where sn=1"), QStringList({"/"}));

    live.Append();
    live.FieldByName("remarks")->SetAsString("新评语");
    live.FieldByName("qualified")->SetAsString("合格");
    live.Post();
    // After Post the cursor holds the sn the table assigned, 7. type was never set, so it stays
    // null and reads as empty.
    EXPECT_EQ(live.FieldByName("sn")->AsInteger(), 7);
    EXPECT_EQ(Rows("select remarks,type from remark.db where sn=7"), QStringList({"新评语|"}));

    live.First();
    // Deleting sn 1 leaves the cursor on the next row, sn 2.
    live.Delete();
    EXPECT_TRUE(Rows("select sn from remark.db where sn=1").isEmpty());
    EXPECT_EQ(live.FieldByName("sn")->AsInteger(), 2);

    // A row changed meanwhile by someone else is not overwritten.
    live.SetUpdateMode(upWhereChanged);
    Exec("update remark.db set qualified='X' where sn=2");
    live.Edit();
    live.FieldByName("qualified")->SetAsString("Y");
    EXPECT_TRUE(ErrorOf([&] { live.Post(); }).contains("changed or deleted by another user"));
    live.Cancel();
    EXPECT_EQ(Rows("select qualified from remark.db where sn=2"), QStringList({"X"}));

    // A join is read-only.
    TQuery joined;
    joined.SetDatabaseName(lib);
    joined.SetRequestLive(true);
    // Even with RequestLive set, a two-table select stays read-only, and Edit raises an error.
    joined.SQL().Add("select a.content from CellSample.db a, CellSampleIndex.db b where a.SampleId=b.SampleId");
    joined.Open();
    EXPECT_FALSE(joined.CanModify());
    EXPECT_TRUE(ErrorOf([&] { joined.Edit(); }).contains("read-only"));
}

TEST_F(QueryStatementsTest, CachedUpdatesWaitForApplyUpdates) {
    const QString cellRemarks = "select remarks,qualified,sn,LastUseTime,Frequency from remark.db where type=2 "
                                "and templatept=3203 and col=1 and row=2 order by LastUseTime desc";
    TQuery live;
    live.SetDatabaseName(lib);
    live.SetRequestLive(true);
    live.SetCachedUpdates(true);
    live.SetUpdateMode(upWhereChanged);
    live.SQL().Add(cellRemarks);
    live.Open();
    // Append, then Insert at the first row: neither row reaches the table until ApplyUpdates,
    // which is why the count is still 6 below.
    live.Append();
    live.FieldByName("remarks")->SetAsString("加一");
    live.FieldByName("qualified")->SetAsString("合格");
    live.First();
    live.Insert();
    live.FieldByName("remarks")->SetAsString("加二");
    live.Post();
    ASSERT_TRUE(live.Locate("remarks", QString("专用一")));
    live.Delete();
    ASSERT_TRUE(live.Locate("remarks", QString("专用二")));
    live.Edit();
    live.FieldByName("Frequency")->SetAsInteger(9);
    live.Post();
    EXPECT_TRUE(live.UpdatesPending());
    EXPECT_EQ(Rows("select count(*) from remark.db"), QStringList({"6"}));

    // After ApplyUpdates, 加二 has sn 7 and 加一 has sn 8, 专用一 is gone, and 专用二 has Frequency 9.
    live.ApplyUpdates();
    EXPECT_FALSE(live.UpdatesPending());
    EXPECT_EQ(Rows("select remarks,sn from remark.db where type is NULL and remarks like '加%' order by sn"),
              QStringList({"加二|7", "加一|8"}));
    EXPECT_TRUE(Rows("select sn from remark.db where remarks='专用一'").isEmpty());
    EXPECT_EQ(Rows("select Frequency from remark.db where remarks='专用二'"), QStringList({"9"}));

    // The stamping statement then gives the new rows their cell.
    EXPECT_EQ(Exec("update remark.db set type=2,templatept=3203 ,col=1 ,row=2 where type is NULL and templatept is NULL "
                   "and col is NULL and row is NULL"),
              3);
    live.Close();
    live.Open();
    EXPECT_EQ(live.RecordCount(), 4);

    // Cancelled changes never reach the table.
    live.Edit();
    live.FieldByName("remarks")->SetAsString("dropped");
    live.Post();
    live.CancelUpdates();
    EXPECT_FALSE(live.UpdatesPending());
    EXPECT_TRUE(Rows("select sn from remark.db where remarks='dropped'").isEmpty());
}

} // namespace
