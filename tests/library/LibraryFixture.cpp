/*
 * Helpers for tests that read the installed template library. SetUp installs the library through
 * home_ and stops the test if the build wrote none. treeRecords reads a tree table into TreeRecord
 * values. rows runs a select and joins each row's fields with '|'. openTemplate finds a key in
 * tarvelin.DB and opens that template's .cll file with the document password. RootTitles gives the
 * fixed list of root titles.
 */
#include "LibraryFixture.h"

#include "DocumentPassword.h"
#include "KeyText.h"
#include "TCell.h"
#include "TQuery.h"
#include "TTable.h"

// An assertion failure in SetUp skips the test body.
void LibraryFixture::SetUp() { ASSERT_TRUE(home_.installLibrary()) << "the build wrote no template library"; }

QVector<TreeRecord> LibraryFixture::treeRecords(const QString &table, bool withContent) const {
    QVector<TreeRecord> list;
    TTable t;
    t.SetDatabaseName(lib());
    t.SetTableName(table);
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
        TreeRecord r;
        r.pt = t.FieldByName("Pt")->AsFloat();
        r.fpt = t.FieldByName("Fpt")->AsFloat();
        r.originPt = t.FieldByName("OriginPt")->AsFloat();
        r.title = t.FieldByName("Title")->AsString();
        r.type = t.FieldByName("Type")->AsInteger();
        r.fileName = t.FieldByName("FileName")->AsString();
        // The content field is read as raw bytes, and only when asked for.
        if (withContent)
            r.content = t.FieldByName("content")->Value().toByteArray();
        list << r;
    }
    return list;
}

QStringList LibraryFixture::rows(const QString &select) const {
    TQuery q;
    q.SetDatabaseName(lib());
    q.SQL().Add(select);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList fields;
        for (int i = 0; i < q.FieldCount(); ++i)
            fields << q.Fields(i)->AsString();
        out << fields.join('|');
    }
    return out;
}

int LibraryFixture::openTemplate(TCell &cell, double key) const {
    TTable t;
    t.SetDatabaseName(lib());
    t.SetTableName("tarvelin.DB");
    t.Open();
    // When no row has the key, it returns 0 and opens nothing; otherwise it returns whatever
    // OpenFile returns.
    if (!t.FindKey({key}))
        return 0;
    return cell.OpenFile(lib() + '/' + t.FieldByName("FileName")->AsString() + ".cll", GetDocumentPassword());
}

// Eighteen root titles in a fixed order, built on the first call and returned by reference
// afterwards.
const QStringList &RootTitles() {
    static const QStringList titles{"土建", "电气",  "空调",         "电梯", "水暖",     "钢构",
                                    "幕墙", "桩基",  "安全",         "监理", "市政",     "优质工程",
                                    "智能", "质量监督档案", "增补", "省优路灯", "消防", "通病防治"};
    return titles;
}
