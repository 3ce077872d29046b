#pragma once
// A table file opened by folder and file name, walked in key order through
// a cursor, searched by key, filtered, edited record by record.

#include "TDataSet.h"
#include "TFieldDefs.h"
#include "TIndexDefs.h"

#include <memory>

class TField;

// Storage: one SQLite database file per table file, under the program's file
// name ("tarvelin.DB", "ABCDEFGH.DB"), found in DatabaseName without regard
// to case. Records come in the order of the chosen index (IndexName, else
// IndexFieldNames, else the primary key), in insertion order without one.
// The cursor reads records in windows through prepared statements, so
// walking, keyed search and filtering run at the speed of SQLite itself.
//
// Durability: every Post and Delete is its own transaction, committed with a
// full sync before the call returns; a crash at any moment leaves the table
// as it was before or after it. Tables use a rollback journal, which exists
// only while a write is under way, so nothing but the table file lies beside
// a table that is not being written.
//
// Two TTable objects on one file each hold their own connection; each sees
// the other's posts once it refreshes (Refresh, or any move that reads past
// its current window).
class TTable : public TDataSet {
    Q_OBJECT

public:
    explicit TTable(QObject *parent = nullptr);
    ~TTable() override;

    // The folder of the table file ("...\lib\" and "/x/lib" both work).
    QString DatabaseName() const;
    void SetDatabaseName(const QString &folder);
    // The table's file name with extension ("vivo.DB").
    QString TableName() const;
    void SetTableName(const QString &name);
    TTableType TableType() const;
    void SetTableType(TTableType type);
    // Order by these fields ("Pt", "TemplateId;Sheet"); an index with them
    // as leading fields gives its direction and case rule. Clears IndexName.
    QString IndexFieldNames() const;
    void SetIndexFieldNames(const QString &fields);
    // Order by the named index (empty: the primary). Clears IndexFieldNames.
    QString IndexName() const;
    void SetIndexName(const QString &name);
    // A read-only table refuses edits; a file the user may not write is
    // opened read-only by itself.
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    // In place of the file in the folder: a table file's bytes in memory,
    // opened as the file would be; what is written goes to memory only.
    void SetImage(const QByteArray &bytes);

    // Whether the table file exists.
    bool Exists() const;
    // The table file's path (the existing file's when there is one).
    QString TablePath() const;

    // Definitions for CreateTable; an open table reports its own.
    TFieldDefs &FieldDefs();
    TIndexDefs &IndexDefs();
    // Creates the table file from FieldDefs and IndexDefs. Refuses, with an
    // error, to replace an existing file.
    void CreateTable();
    // Posts are on disk when they return; kept for the program's calls.
    void FlushBuffers();

    // Groups the posts and deletes that follow into one transaction, so a
    // run of many edits (building a tree, copying records) costs one commit
    // instead of one per record. Commit puts them on disk together before it
    // returns; Rollback, or closing the table, drops them. Until Commit,
    // other objects on the file see none of the changes and cannot write.
    // Transactions do not nest; a failed Commit rolls back and raises.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Keyed search on the current index's fields (as many leading fields as
    // values are given; texts are converted to the fields' types). True and
    // the record current when found; the position is unchanged otherwise.
    // The filter in force applies.
    bool FindKey(const QVariantList &keyValues);
    // Moves to the first record whose key is at least the values (Eof and
    // the last record when there is none).
    void FindNearest(const QVariantList &keyValues);
    // SetKey, then field assignments, then GotoKey: FindKey with the values
    // assigned to the leading index fields.
    void SetKey();
    bool GotoKey();
    void GotoNearest();

    int IndexFieldCount() const;
    TField *IndexFields(int index) const;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFirst() override;
    bool InternalLast() override;
    bool InternalNext() override;
    bool InternalPrior() override;
    bool InternalHasRecord() const override;
    QVariant InternalValue(int field) const override;
    bool InternalIsLazy(int field) const override;
    QVector<QVariant> InternalRecord() const override;
    int InternalRecordCount() override;
    int InternalRecNo() override;
    bool InternalSetRecNo(int recNo) override;
    bool InternalCanModify() const override;
    void InternalPost(bool inserting, InsertMode mode, const QVector<QVariant> &values,
                      const QBitArray &changed) override;
    bool InternalDelete() override;
    void InternalRefresh() override;
    void InternalFilterChanged() override;
    TBookmark InternalBookmark() const override;
    bool InternalGotoBookmark(const TBookmark &bookmark) override;
    bool InternalBookmarkValid(const TBookmark &bookmark) const override;
    bool InternalLocate(const QList<int> &fields, const QVariantList &values, TLocateOptions options) override;

private:
    void ChangeOrder(const QString &fields, const QString &name);
    QVariantList StoredKey(const QVariantList &keyValues, const QString &caller);
    QVariantList TakeAssignedKey(const QString &caller);

    struct Impl;
    std::unique_ptr<Impl> d;
};
