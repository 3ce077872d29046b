#pragma once
// The library the build wrote, copied into a test's own application folder,
// with helpers to walk its tables and open its workbooks.

#include "TestHome.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <gtest/gtest.h>

class TCell;

// One record of a tree table.
struct TreeRecord {
    double pt = 0, fpt = 0, originPt = 0;
    QString title, fileName;
    int type = -1;
    QByteArray content;
};

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override;

    QString lib() const { return home_.file("lib"); }
    QString img() const { return home_.file("img"); }
    // Every record of a tree table in table order (blob "content" read when asked).
    QVector<TreeRecord> treeRecords(const QString &table, bool withContent = false) const;
    // Rows of a select on the library folder, fields joined by "|".
    QStringList rows(const QString &select) const;
    // Opens a template of the library by key into cell; the open result.
    int openTemplate(TCell &cell, double key) const;

    TestHome home_;
};

// The eighteen speciality roots in table order.
const QStringList &RootTitles();
