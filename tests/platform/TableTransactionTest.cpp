// Transactions of TTable: many posts committed together, dropped on rollback
// or close, invisible to other objects until committed.

#include "TableTestSupport.h"

#include "TField.h"
#include "TTable.h"

#include <QTemporaryDir>

using namespace tabletest;

namespace {

class TableTransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenSampleTree(table, dir.path());
        other.SetDatabaseName(dir.path());
        other.SetTableName("tree.DB");
        other.Open();
    }

    // TempId of the record with key pt, as the other object reads it now.
    int OtherTempId(double pt) {
        other.Refresh();
        EXPECT_TRUE(other.FindKey({pt}));
        return other.FieldByName("TempId")->AsInteger();
    }

    void SetTempIds(int base) {
        int n = base;
        for (table.First(); !table.Eof(); table.Next()) {
            table.Edit();
            table.FieldByName("TempId")->SetAsInteger(n++);
            table.Post();
        }
    }

    QTemporaryDir dir;
    TTable table;
    TTable other;
};

TEST_F(TableTransactionTest, CommitWritesEveryPostAtOnce) {
    table.StartTransaction();
    EXPECT_TRUE(table.InTransaction());
    SetTempIds(1);
    AppendNode(table, {5000, 0, "new root", 1, false});
    // The writer sees its own changes; the other object not yet.
    ASSERT_TRUE(table.FindKey({0.5}));
    EXPECT_EQ(table.FieldByName("TempId")->AsInteger(), 1);
    EXPECT_EQ(OtherTempId(0.5), 0);
    EXPECT_FALSE(other.FindKey({5000}));

    table.Commit();
    EXPECT_FALSE(table.InTransaction());
    EXPECT_EQ(OtherTempId(0.5), 1);
    EXPECT_EQ(OtherTempId(3204), 9 - 1);
    EXPECT_TRUE(other.FindKey({5000}));
    EXPECT_EQ(other.RecordCount(), 9);
}

TEST_F(TableTransactionTest, RollbackAndCloseDropTheChanges) {
    table.StartTransaction();
    SetTempIds(10);
    AppendNode(table, {5000, 0, "dropped", 1, false});
    table.Rollback();
    EXPECT_FALSE(table.InTransaction());
    EXPECT_EQ(table.RecordCount(), 8);
    ASSERT_TRUE(table.FindKey({0.5}));
    EXPECT_EQ(table.FieldByName("TempId")->AsInteger(), 0);

    table.StartTransaction();
    SetTempIds(20);
    table.Close();
    table.Open();
    EXPECT_FALSE(table.InTransaction());
    ASSERT_TRUE(table.FindKey({12}));
    EXPECT_TRUE(table.FieldByName("TempId")->IsNull());
    EXPECT_EQ(OtherTempId(12), 0);
}

TEST_F(TableTransactionTest, MisuseRaisesClearErrors) {
    EXPECT_NE(ErrorOf([&] { table.Commit(); }).indexOf("No transaction"), -1);
    table.StartTransaction();
    EXPECT_NE(ErrorOf([&] { table.StartTransaction(); }).indexOf("already under way"), -1);
    table.Commit();
    // A table that is not open has nothing to group.
    TTable closed;
    closed.SetDatabaseName(dir.path());
    closed.SetTableName("tree.DB");
    EXPECT_FALSE(ErrorOf([&] { closed.StartTransaction(); }).isEmpty());
}

} // namespace
