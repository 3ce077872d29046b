#pragma once
// Local SQL on table files: select (a cursor like a table's), insert,
// update and delete, with named parameters.

#include "TDataSet.h"
#include "TParams.h"
#include "TSqlStrings.h"

#include <memory>

// The statement names tables by file name in DatabaseName ("remark.db",
// "CellSample.db a"), matched without regard to case; see SqlTranslator for
// what is accepted. Values from outside go in only as parameters
// (":title", set through ParamByName); a statement text is never built
// from values by this layer.
//
// Open runs a select and keeps its rows in memory; no table file stays open
// afterwards. With RequestLive, a select from one table (no join, grouping
// or distinct) can be edited like a table: each Post and Delete is written
// at once, or, with CachedUpdates, kept until ApplyUpdates writes them all
// in one transaction. ExecSQL runs an insert, update or delete as one
// transaction, on disk when it returns.
class TQuery : public TDataSet {
    Q_OBJECT

public:
    explicit TQuery(QObject *parent = nullptr);
    ~TQuery() override;

    QString DatabaseName() const;
    void SetDatabaseName(const QString &folder);
    // Changing the text closes the query and reads the parameter names anew
    // (values of parameters whose name stays are kept).
    TSqlStrings &SQL();

    TParams &Params();
    TParam *ParamByName(const QString &name);
    int ParamCount() const;

    bool RequestLive() const;
    void SetRequestLive(bool live);
    bool CachedUpdates() const;
    void SetCachedUpdates(bool cached);
    TUpdateMode UpdateMode() const;
    void SetUpdateMode(TUpdateMode mode);

    // Checks the statement (tables found, parameters named) without running it.
    void Prepare();
    void UnPrepare() {}

    // Runs the statement; an open query is closed first.
    void ExecSQL();
    // Records changed by the last ExecSQL.
    int RowsAffected() const;

    // Writes the cached changes of a live query in one transaction; on an
    // error nothing is written and the changes stay cached.
    void ApplyUpdates();
    void CommitUpdates() {}
    // Drops the cached changes and reads the rows anew.
    void CancelUpdates();
    bool UpdatesPending() const;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFirst() override;
    bool InternalLast() override;
    bool InternalNext() override;
    bool InternalPrior() override;
    bool InternalHasRecord() const override;
    QVariant InternalValue(int field) const override;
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
    struct Impl;
    std::unique_ptr<Impl> d;
};
