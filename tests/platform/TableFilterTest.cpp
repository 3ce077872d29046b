// Filters in the program's syntax, on tables and on query results alike.

#include "TableTestSupport.h"

#include "SqliteStatement.h"
#include "TQuery.h"
#include "TTable.h"

#include <QTemporaryDir>

using namespace tabletest;

namespace {

struct FilterCase {
    const char *filter;
    TFilterOptions options;
    QStringList keys; // the keys of the records kept, in key order
};

// Sample nodes (Pt, Fpt, Title, Type, Deleted):
//   0.5 12 "abc" 0 del | 12 0 "土建" 1 | 100 0 "电气" 1 | 3203 12 "AB基本条件" 2
//   3203.25 3203 "ws1" 0 del | 3203.5 12 "ab一般规定" 2 | 3203.75 3203.5 "ws2" 0 | 3204 12 "x" 2
const FilterCase Cases[] = {
    {"fpt=3203.5", {}, {"3203.75"}},
    {"Pt=12 or fpt=12", {}, {"0.5", "12", "3203", "3203.5", "3204"}},
    {"Deleted=true", {}, {"0.5", "3203.25"}},
    {"Deleted = False", {}, {"12", "100", "3203", "3203.5", "3203.75", "3204"}},
    {"not (Type=0)", {}, {"12", "100", "3203", "3203.5", "3204"}},
    {"Type<>0 and Fpt>=12", {}, {"3203", "3203.5", "3204"}},
    {"(Pt>1 and Pt<=100) or Title=\"x\"", {}, {"12", "100", "3204"}},
    {"FPT = '3203'", {}, {"3203.25"}},
    {"pt>=1e2 and pt<3203.3", {}, {"100", "3203", "3203.25"}},
    {"Pt > -1 and Pt != 12", {}, {"0.5", "100", "3203", "3203.25", "3203.5", "3203.75", "3204"}},
    {"Title='ab*'", {}, {"0.5", "3203.5"}},
    {"Title='ab*'", foCaseInsensitive, {"0.5", "3203", "3203.5"}},
    {"Title='ab*'", foNoPartialCompare, {}},
    {"Title<>'ab*'", {}, {"12", "100", "3203", "3203.25", "3203.75", "3204"}},
    {"[Title] = 'ws1'", {}, {"3203.25"}},
    {"OriginPt = null", {}, {"0.5", "12", "100", "3203", "3203.25", "3203.5", "3203.75", "3204"}},
    {"OriginPt is not null or Pt=12", {}, {"12"}},
    {"OriginPt <> 3", {}, {}},
    {"not (OriginPt = 3)", {}, {}},
    {"", {}, {"0.5", "12", "100", "3203", "3203.25", "3203.5", "3203.75", "3204"}},
};

class TableFilterTest : public ::testing::Test {
protected:
    void SetUp() override { OpenSampleTree(table, dir.path()); }

    QTemporaryDir dir;
    TTable table;
};

TEST_F(TableFilterTest, ExpressionsKeepTheSameRecordsOnTablesAndQueries) {
    TQuery query;
    query.SetDatabaseName(dir.path());
    query.SQL().Add("select * from tree.db order by Pt");
    query.Open();
    for (const FilterCase &c : Cases) {
        SCOPED_TRACE(c.filter);
        for (TDataSet *dataSet : {static_cast<TDataSet *>(&table), static_cast<TDataSet *>(&query)}) {
            SCOPED_TRACE(dataSet == &table ? "table" : "query");
            dataSet->SetFiltered(false);
            dataSet->SetFilterOptions(c.options);
            dataSet->SetFilter(c.filter);
            dataSet->SetFiltered(true);
            EXPECT_EQ(RemainingKeys(*dataSet), c.keys);
            EXPECT_EQ(dataSet->RecordCount(), c.keys.size());
        }
    }
}

TEST_F(TableFilterTest, FilteredSetCountsAndNumbersItsOwnRecords) {
    table.SetFilter("fpt=12");
    table.SetFiltered(true);
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(table.RecNo(), 1);
    table.Last();
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "3204");
    table.Prior();
    EXPECT_EQ(table.RecNo(), 3);

    // A record edited out of the filter leaves the set.
    table.Edit();
    table.FieldByName("Fpt")->SetAsFloat(0);
    table.Post();
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.FieldByName("Pt")->AsString(), "3204");

    // A filter set before Open applies from the start.
    TTable other;
    other.SetDatabaseName(dir.path());
    other.SetTableName("tree.DB");
    other.SetFilter("Deleted=true");
    other.SetFiltered(true);
    other.Open();
    EXPECT_EQ(RemainingKeys(other), QStringList({"0.5", "3203.25"}));

    // Emptying the recycle bin: delete every record of the filtered set.
    other.First();
    const int removed = other.RecordCount();
    while (!other.Eof())
        other.Delete();
    EXPECT_EQ(removed, 2);
    other.SetFiltered(false);
    EXPECT_EQ(other.RecordCount(), 6);
}

TEST_F(TableFilterTest, BadFiltersRaiseErrorsAndKeepThePreviousFilter) {
    table.SetFilter("fpt=12");
    table.SetFiltered(true);
    const char *bad[] = {"fpt=",          "fpt 3",       "NoSuch=1",  "(Pt=1",         "Pt=1)",
                         "Pt='abc'",      "Title='x",    "Pt=1 and",  "Deleted=maybe", "Pt==1",
                         "Pt=1 or or Pt=2", "Pt = Fpt",  "12=Pt",     "Pt=1 ; drop"};
    for (const char *filter : bad) {
        SCOPED_TRACE(filter);
        const QString message = ErrorOf([&] { table.SetFilter(filter); });
        EXPECT_TRUE(message.startsWith("Invalid filter")) << message.toStdString();
        EXPECT_TRUE(message.contains(filter)) << message.toStdString();
        EXPECT_EQ(table.Filter(), "fpt=12");
        EXPECT_EQ(table.RecordCount(), 4);
    }
    // A bad filter switched on while open leaves the table unfiltered.
    table.SetFiltered(false);
    table.SetFilter("Pt=");
    EXPECT_TRUE(ErrorOf([&] { table.SetFiltered(true); }).contains("Invalid filter"));
    EXPECT_FALSE(table.Filtered());
    EXPECT_EQ(table.RecordCount(), 8);
}

} // namespace

// Deleting the records of a filtered set one after another, as emptying the
// recycle bin does, reads on from each deleted record's place: the work
// follows the records deleted, not the size of the table.
TEST(TableFilterWalk, DeletingAFilteredSetReadsOnFromEachRecord) {
    const auto stepsToDelete = [](int records, int recycled) {
        QTemporaryDir dir;
        CreateTreeTable(dir.path(), "tree.DB");
        TTable table;
        table.SetDatabaseName(dir.path());
        table.SetTableName("tree.DB");
        table.Open();
        table.StartTransaction();
        for (int i = 0; i < records; ++i)
            AppendNode(table, {double(i + 1), 12, QStringLiteral("ws%1").arg(i), 0, i >= records - recycled});
        table.Commit();
        table.SetFilter("Deleted=true");
        table.SetFiltered(true);
        table.First();
        const qint64 before = SqliteStatement::StepsForTests();
        int deleted = 0;
        while (!table.IsEmpty()) {
            table.Delete();
            ++deleted;
            if (table.Eof())
                table.First();
        }
        EXPECT_EQ(deleted, recycled);
        table.SetFiltered(false);
        EXPECT_EQ(table.RecordCount(), records - recycled);
        return SqliteStatement::StepsForTests() - before;
    };
    // What 50 more deletions cost, in a table of 400 and in one of 4,000:
    // finding the set's first record reads past the others once either way.
    const qint64 small = stepsToDelete(400, 100) - stepsToDelete(400, 50);
    const qint64 large = stepsToDelete(4000, 100) - stepsToDelete(4000, 50);
    EXPECT_LT(large, 2 * small) << "50 more deletions read " << small << " steps in a table of 400 and " << large
                                << " in one of 4,000";
}
