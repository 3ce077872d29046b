#pragma once
// The cursor, edit states, fields, filter and bookmarks shared by TTable and
// TQuery, with the semantics the program's table code relies on.

#include "DataSetTypes.h"
#include "TBlobField.h"
#include "TField.h"
#include "TableFilter.h"

#include <QBitArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

// Cursor rules: after Open and First the first record is current and Bof is
// true; Next on the last record sets Eof and stays there; Prior on the first
// sets Bof; Last sets Eof. An empty dataset has Bof and Eof. Moving while a
// record is edited posts it when a field was changed (else cancels it).
// Delete makes the following record current, or the new last one with Eof
// set. Every failure is an EDatabaseError.
class TDataSet : public QObject {
    Q_OBJECT

public:
    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active);
    TDataSetState State() const { return state_; }

    void First();
    void Last();
    void Next();
    void Prior();
    // Moves up to distance records (negative: back); returns how many.
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    // Position of the current record in the (filtered) order, from 1; 0 when
    // there is none. SetRecNo moves to that position.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Number of records, of the filtered set when a filter is on.
    int RecordCount() const;

    int FieldCount() const { return int(fields_.size()); }
    TField *Fields(int index) const;
    // Fields are found by name without regard to case. FieldByName raises an
    // error naming the field when there is none; FindField returns null.
    TField *FieldByName(const QString &name) const;
    TField *FindField(const QString &name) const;
    QStringList GetFieldNames() const;

    bool CanModify() const;
    // Edit on an empty dataset starts an insert.
    void Edit();
    void Insert();
    void Append();
    // Writes the edited record; on return it is stored (on disk for tables).
    // A required field without value or a repeated key raises an error and
    // leaves the record in edit so it can be corrected or cancelled.
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return modified_; }
    // Posts a changed record being edited, cancels an unchanged one.
    void CheckBrowseMode();

    // Moves to the first record (in order) whose fields ("a;b") have the
    // values (a QVariantList for several fields); true when found, else the
    // position is unchanged.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});

    QString Filter() const { return filterText_; }
    // Changing the filter of an open, filtered dataset applies it at once and
    // moves to the first record; a filter that does not parse raises an error
    // and leaves the previous one in force.
    void SetFilter(const QString &filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions options);

    TBookmark GetBookmark() const;
    // Returns to a bookmarked record; raises an error when it is gone or
    // hidden by the filter.
    void GotoBookmark(const TBookmark &bookmark);
    bool BookmarkValid(const TBookmark &bookmark) const;
    void FreeBookmark(TBookmark &bookmark) { bookmark = TBookmark(); }

    // Reads the current record and the set anew, so posts made through other
    // objects on the same table become visible.
    void Refresh();

    // While disabled (the calls nest), dataChange and stateChange are held
    // back; enabling sends one dataChange when anything happened.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // The current value of field index, as TField reads it.
    QVariant GetFieldValue(int index) const;
    // Stores a value (already in the field's in-memory form) as TField does.
    void SetFieldValue(int index, const QVariant &value);

signals:
    // The current record changed (field null) or one field's value did.
    void dataChange(TField *field);
    void stateChange();

protected:
    enum class InsertMode { Insert, Append };

    TField *AddField(const QString &name, TFieldType type, int size, bool required);
    void ClearFields();
    void CheckActive() const;
    void CheckInactive(const QString &what) const;
    void DataEvent(TField *field);
    void SetState(TDataSetState state);
    // The filter in force, or null.
    const TableFilter *ActiveFilter() const;
    // Fields as the filter parser and locate need them.
    QList<TableFilter::Field> FilterFields() const;
    // Field indexes of "a;b"; raises an error naming an unknown field.
    QList<int> FieldIndexes(const QString &names) const;
    QVector<QVariant> &KeyBuffer() { return keyBuffer_; }
    QBitArray &KeyAssigned() { return keyAssigned_; }
    // Sets Bof/Eof after a keyed move: found records clear both.
    void SetPositionFlags(bool bof, bool eof) {
        bof_ = bof;
        eof_ = eof;
    }

    // The storage behind the cursor. InternalOpen makes the fields (AddField)
    // and must not position; the moves return whether a record is current
    // (First/Last) or whether the cursor moved (Next/Prior).
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool InternalFirst() = 0;
    virtual bool InternalLast() = 0;
    virtual bool InternalNext() = 0;
    virtual bool InternalPrior() = 0;
    virtual bool InternalHasRecord() const = 0;
    virtual QVariant InternalValue(int field) const = 0;
    // Fields whose values are read only when asked for (blobs, memos).
    virtual bool InternalIsLazy(int field) const;
    // The current record's values of every field that is not lazy (lazy ones
    // null), for an edit. The default reads them one by one.
    virtual QVector<QVariant> InternalRecord() const;
    virtual int InternalRecordCount() = 0;
    virtual int InternalRecNo() = 0;
    virtual bool InternalSetRecNo(int recNo) = 0;
    virtual bool InternalCanModify() const = 0;
    // Stores the record (values in field order; changed marks the fields
    // written) and makes it current, or the record that follows it when the
    // filter hides it now.
    virtual void InternalPost(bool inserting, InsertMode mode, const QVector<QVariant> &values,
                              const QBitArray &changed) = 0;
    // Removes the current record; true when a following record is now
    // current, false when the previous one is (or none is left).
    virtual bool InternalDelete() = 0;
    virtual void InternalRefresh() = 0;
    // The filter in force changed; the next move is First.
    virtual void InternalFilterChanged() = 0;
    virtual TBookmark InternalBookmark() const = 0;
    virtual bool InternalGotoBookmark(const TBookmark &bookmark) = 0;
    virtual bool InternalBookmarkValid(const TBookmark &bookmark) const = 0;
    virtual bool InternalLocate(const QList<int> &fields, const QVariantList &values, TLocateOptions options) = 0;

private:
    void PositionFirst();
    TableFilter CompileFilter(const QString &text, TFilterOptions options) const;
    void StartEdit(TDataSetState state, InsertMode mode);

    TDataSetState state_ = dsInactive;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    InsertMode insertMode_ = InsertMode::Append;

    std::vector<std::unique_ptr<TField>> fields_;
    QHash<QString, int> fieldIndex_;

    mutable QVector<QVariant> buffer_;
    mutable QBitArray loaded_;
    QBitArray changed_;
    QVector<QVariant> keyBuffer_;
    QBitArray keyAssigned_;

    QString filterText_;
    bool filtered_ = false;
    TFilterOptions filterOptions_;
    std::optional<TableFilter> compiledFilter_;

    int disableCount_ = 0;
    bool pendingData_ = false;
    bool pendingState_ = false;
};
