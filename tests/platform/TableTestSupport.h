#pragma once
// Small tables for the table-layer tests: a project tree table with the
// program's columns, filled with a few nodes.

#include "EDatabaseError.h"
#include "TTable.h"

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Readable test output for texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace tabletest {

// Defines the tree table's columns and its primary index on Pt.
inline void DefineTreeTable(TTable &table) {
    table.FieldDefs().Clear();
    table.FieldDefs().Add("Pt", ftFloat, 0, true);
    table.FieldDefs().Add("Fpt", ftFloat);
    table.FieldDefs().Add("Title", ftString, 100);
    table.FieldDefs().Add("Type", ftSmallint);
    table.FieldDefs().Add("Jj", ftBoolean);
    table.FieldDefs().Add("Deleted", ftBoolean);
    table.FieldDefs().Add("OriginPt", ftFloat);
    table.FieldDefs().Add("TempId", ftInteger);
    table.FieldDefs().Add("CreateTime", ftDateTime);
    table.FieldDefs().Add("FileName", ftString, 40);
    table.FieldDefs().Add("Content", ftBlob);
    table.FieldDefs().Add("LinkResource", ftBlob);
    table.IndexDefs().Clear();
    table.IndexDefs().Add("", "Pt", ixPrimary | ixUnique);
}

inline void CreateTreeTable(const QString &folder, const QString &name) {
    TTable table;
    table.SetDatabaseName(folder);
    table.SetTableName(name);
    DefineTreeTable(table);
    table.CreateTable();
}

struct Node {
    double pt;
    double fpt;
    QString title;
    int type;
    bool deleted;
};

inline void AppendNode(TTable &table, const Node &node) {
    table.Append();
    table.FieldByName("Pt")->SetAsFloat(node.pt);
    table.FieldByName("Fpt")->SetAsFloat(node.fpt);
    table.FieldByName("Title")->SetAsString(node.title);
    table.FieldByName("Type")->SetAsInteger(node.type);
    table.FieldByName("Jj")->SetAsBoolean(true);
    table.FieldByName("Deleted")->SetAsBoolean(node.deleted);
    table.Post();
}

// A tree of eight nodes, appended out of key order.
inline QList<Node> SampleNodes() {
    return {
        {3203.5, 12, "ab一般规定", 2, false}, {12, 0, "土建", 1, false},   {3203, 12, "AB基本条件", 2, false},
        {3203.25, 3203, "ws1", 0, true},      {3203.75, 3203.5, "ws2", 0, false}, {100, 0, "电气", 1, false},
        {3204, 12, "x", 2, false},            {0.5, 12, "abc", 0, true},
    };
}

// Opens a new tree table holding the sample nodes.
inline void OpenSampleTree(TTable &table, const QString &folder, const QString &name = "tree.DB") {
    CreateTreeTable(folder, name);
    table.SetDatabaseName(folder);
    table.SetTableName(name);
    table.Open();
    for (const Node &node : SampleNodes())
        AppendNode(table, node);
    table.First();
}

// The Pt of every record from the current one to the end, as key texts.
inline QStringList RemainingKeys(TDataSet &dataSet) {
    QStringList keys;
    while (!dataSet.Eof()) {
        keys.append(dataSet.FieldByName("Pt")->AsString());
        dataSet.Next();
    }
    return keys;
}

inline QStringList AllKeys(TDataSet &dataSet) {
    dataSet.First();
    return RemainingKeys(dataSet);
}

// Files in a folder (hidden ones too), for checks that nothing stays beside
// a table.
inline QStringList FilesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Runs code that must raise EDatabaseError and returns its message.
template <typename F>
QString ErrorOf(F &&code) {
    try {
        code();
    } catch (const EDatabaseError &error) {
        return error.Message();
    }
    ADD_FAILURE() << "no EDatabaseError raised";
    return QString();
}

} // namespace tabletest
