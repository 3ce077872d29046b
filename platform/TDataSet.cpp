/*
 * Holds the cursor state shared by table and query datasets: the Bof and Eof flags, the edit
 * buffer, the field list, the filter and batched change signals. Subclasses supply the storage
 * through the Internal* virtuals. Open calls InternalOpen, which creates the fields, and then
 * positions on the first record. Edit and Insert copy values into buffer_, tracked by the loaded_
 * and changed_ bitmaps, and Post hands them to InternalPost. Any move first calls CheckBrowseMode,
 * which posts a changed record and cancels an unchanged one.
 */
#include "TDataSet.h"

#include "EDatabaseError.h"
#include "FieldCodec.h"
#include "TBlobField.h"
#include "TField.h"

TDataSet::TDataSet(QObject *parent) : QObject(parent) {}

TDataSet::~TDataSet() = default;

void TDataSet::Open() {
    if (Active())
        return;
    InternalOpen();
    try {
        if (filtered_) {
            TableFilter filter = CompileFilter(filterText_, filterOptions_);
            compiledFilter_ = std::move(filter);
            InternalFilterChanged();
        }
        SetState(dsBrowse);
        const bool has = InternalFirst();
        // Bof is set even when the set is empty, so an empty set ends with both Bof and Eof true.
        bof_ = true;
        eof_ = !has;
    } catch (...) {
        compiledFilter_.reset();
        InternalClose();
        ClearFields();
        // state_ is assigned directly rather than through SetState, so a failed open emits no
        // stateChange.
        state_ = dsInactive;
        throw;
    }
    DataEvent(nullptr);
}

void TDataSet::Close() {
    if (!Active())
        return;
    InternalClose();
    ClearFields();
    compiledFilter_.reset();
    buffer_.clear();
    modified_ = false;
    bof_ = eof_ = true;
    SetState(dsInactive);
    DataEvent(nullptr);
}

void TDataSet::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

// Skips the state checks; the filter setters call it after running CheckBrowseMode themselves.
void TDataSet::PositionFirst() {
    const bool has = InternalFirst();
    bof_ = true;
    eof_ = !has;
    DataEvent(nullptr);
}

void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    PositionFirst();
}

void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    const bool has = InternalLast();
    eof_ = true;
    // Eof is always set after Last; Bof is set only when there is no record.
    bof_ = !has;
    DataEvent(nullptr);
}

void TDataSet::Next() {
    CheckActive();
    CheckBrowseMode();
    if (eof_)
        return;
    bof_ = false;
    if (!InternalNext())
        eof_ = true;
    DataEvent(nullptr);
}

void TDataSet::Prior() {
    CheckActive();
    CheckBrowseMode();
    if (bof_)
        return;
    eof_ = false;
    if (!InternalPrior())
        bof_ = true;
    DataEvent(nullptr);
}

// Example: a distance of 5 with three records ahead moves 3 times, then InternalNext fails and
// sets Eof, and the loop ends returning 3. Backward moves return a negative count.
int TDataSet::MoveBy(int distance) {
    CheckActive();
    CheckBrowseMode();
    int moved = 0;
    while (distance > 0 && !eof_) {
        bof_ = false;
        if (InternalNext()) {
            ++moved;
            --distance;
        } else {
            eof_ = true;
        }
    }
    while (distance < 0 && !bof_) {
        eof_ = false;
        if (InternalPrior()) {
            --moved;
            ++distance;
        } else {
            bof_ = true;
        }
    }
    DataEvent(nullptr);
    return moved;
}

bool TDataSet::IsEmpty() const {
    if (!Active())
        return true;
    // A pending insert counts as a record, so the dataset is not empty while inserting.
    return state_ != dsInsert && !InternalHasRecord();
}

int TDataSet::RecNo() const {
    if (!Active() || state_ == dsInsert || !InternalHasRecord())
        return state_ == dsInsert ? -1 : 0;
    return const_cast<TDataSet *>(this)->InternalRecNo();
}

void TDataSet::SetRecNo(int recNo) {
    CheckActive();
    CheckBrowseMode();
    // Positions below 1 are ignored. When InternalSetRecNo fails, the flags stay as they were and
    // no event is sent.
    if (recNo < 1)
        return;
    if (InternalSetRecNo(recNo)) {
        bof_ = eof_ = false;
        DataEvent(nullptr);
    }
}

int TDataSet::RecordCount() const {
    CheckActive();
    return const_cast<TDataSet *>(this)->InternalRecordCount();
}

TField *TDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
    return fields_[size_t(index)].get();
}

TField *TDataSet::FindField(const QString &name) const {
    // Names are stored lowercased in fieldIndex_, so lookups ignore case.
    const auto it = fieldIndex_.constFind(name.toLower());
    return it == fieldIndex_.cend() ? nullptr : fields_[size_t(*it)].get();
}

TField *TDataSet::FieldByName(const QString &name) const {
    if (TField *field = FindField(name))
        return field;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TDataSet::GetFieldNames() const {
    QStringList names;
    for (const auto &field : fields_)
        names.append(field->FieldName());
    return names;
}

bool TDataSet::CanModify() const { return Active() && InternalCanModify(); }

void TDataSet::StartEdit(TDataSetState state, InsertMode mode) {
    const int n = FieldCount();
    // For an insert, every slot starts null and marked loaded, so reads return nulls and not the
    // values of the current record.
    buffer_ = QVector<QVariant>(n);
    loaded_ = QBitArray(n, true);
    changed_ = QBitArray(n, false);
    if (state == dsEdit) {
        buffer_ = InternalRecord();
        for (int i = 0; i < n; ++i) {
            // Lazy fields are left unloaded so GetFieldValue fetches them only if they are read.
            if (InternalIsLazy(i))
                loaded_.clearBit(i);
        }
    }
    insertMode_ = mode;
    modified_ = false;
    SetState(state);
    DataEvent(nullptr);
}

void TDataSet::Edit() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    if (!InternalCanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    // A pending key entry is dropped before editing starts.
    if (state_ == dsSetKey)
        SetState(dsBrowse);
    if (!InternalHasRecord()) {
        Insert();
        return;
    }
    StartEdit(dsEdit, InsertMode::Append);
}

void TDataSet::Insert() {
    CheckActive();
    CheckBrowseMode();
    if (!InternalCanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    StartEdit(dsInsert, InsertMode::Insert);
}

void TDataSet::Append() {
    CheckActive();
    CheckBrowseMode();
    if (!InternalCanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    StartEdit(dsInsert, InsertMode::Append);
}

void TDataSet::Post() {
    CheckActive();
    if (state_ == dsSetKey) {
        SetState(dsBrowse);
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *field = fields_[size_t(i)].get();
        // Lazy fields that were never read are skipped. Their buffer slot is null but the stored
        // value stays as it is, so it must not count as missing.
        if (field->Required() && field->DataType() != ftAutoInc && loaded_.testBit(i) && buffer_[i].isNull())
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(field->FieldName()));
    }
    // If InternalPost throws, the buffer and the edit state are kept, so the record can be
    // corrected or cancelled.
    InternalPost(state_ == dsInsert, insertMode_, buffer_, changed_);
    buffer_.clear();
    modified_ = false;
    bof_ = eof_ = false;
    if (!InternalHasRecord())
        bof_ = eof_ = true;
    SetState(dsBrowse);
    DataEvent(nullptr);
}

// Only the buffer is discarded; the storage is not touched. In browse or inactive state nothing
// happens.
void TDataSet::Cancel() {
    if (state_ == dsEdit || state_ == dsInsert || state_ == dsSetKey) {
        buffer_.clear();
        modified_ = false;
        SetState(dsBrowse);
        DataEvent(nullptr);
    }
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting a record that is being inserted only discards the insert.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    // Unposted edits are discarded, not posted, before the stored record is removed.
    if (state_ == dsEdit || state_ == dsSetKey)
        Cancel();
    if (!InternalHasRecord())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!InternalCanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    const bool following = InternalDelete();
    if (!InternalHasRecord()) {
        bof_ = eof_ = true;
    } else {
        bof_ = false;
        // Eof is set when InternalDelete made the previous record current, meaning the deleted
        // record was the last one.
        eof_ = !following;
    }
    DataEvent(nullptr);
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) {
        // Post may throw, which leaves the dataset in edit and stops the move that called this.
        if (modified_)
            Post();
        else
            Cancel();
    } else if (state_ == dsSetKey) {
        SetState(dsBrowse);
    }
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) {
    CheckActive();
    CheckBrowseMode();
    const QList<int> indexes = FieldIndexes(keyFields);
    if (indexes.isEmpty())
        throw EDatabaseError(QStringLiteral("Locate needs at least one field"));
    QVariantList values;
    // A single field may take a plain value. Otherwise the value is read as a list, so "a;b" needs
    // a list of two values.
    if (indexes.size() == 1 && keyValues.typeId() != QMetaType::QVariantList)
        values.append(keyValues);
    else
        values = keyValues.toList();
    if (values.size() != indexes.size())
        throw EDatabaseError(QStringLiteral("Locate got %1 values for %2 fields").arg(values.size()).arg(indexes.size()));
    for (int i = 0; i < indexes.size(); ++i) {
        const TField *field = fields_[size_t(indexes[i])].get();
        const bool text = field->DataType() == ftString || field->DataType() == ftMemo;
        // Text fields are compared as text with null kept as null. Other fields are converted to
        // the field's type, which can raise an error.
        values[i] = text ? (values[i].isNull() ? QVariant() : QVariant(FieldCodec::ToText(values[i])))
                         : FieldCodec::Coerce(values[i], field->DataType(), field->FieldName());
    }
    if (!InternalLocate(indexes, values, options))
        return false;
    bof_ = eof_ = false;
    DataEvent(nullptr);
    return true;
}

TableFilter TDataSet::CompileFilter(const QString &text, TFilterOptions options) const {
    return TableFilter::Parse(text, FilterFields(), options);
}

void TDataSet::SetFilter(const QString &filter) {
    if (Active() && filtered_) {
        CheckBrowseMode();
        // The filter is compiled before anything is assigned, so a parse error keeps the previous
        // text and filter in force.
        TableFilter compiled = CompileFilter(filter, filterOptions_);
        filterText_ = filter;
        compiledFilter_ = std::move(compiled);
        InternalFilterChanged();
        PositionFirst();
    } else {
        // The text is only stored here; Open parses it if the dataset is filtered.
        filterText_ = filter;
    }
}

void TDataSet::SetFiltered(bool filtered) {
    if (filtered == filtered_)
        return;
    if (Active()) {
        CheckBrowseMode();
        if (filtered)
            compiledFilter_ = CompileFilter(filterText_, filterOptions_);
        else
            compiledFilter_.reset();
        filtered_ = filtered;
        InternalFilterChanged();
        PositionFirst();
    } else {
        filtered_ = filtered;
    }
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
    if (options == filterOptions_)
        return;
    if (Active() && filtered_) {
        CheckBrowseMode();
        TableFilter compiled = CompileFilter(filterText_, options);
        filterOptions_ = options;
        compiledFilter_ = std::move(compiled);
        InternalFilterChanged();
        PositionFirst();
    } else {
        filterOptions_ = options;
    }
}

TBookmark TDataSet::GetBookmark() const {
    if (!Active() || !InternalHasRecord())
        return TBookmark();
    return InternalBookmark();
}

void TDataSet::GotoBookmark(const TBookmark &bookmark) {
    CheckActive();
    CheckBrowseMode();
    if (!bookmark.IsValid() || !InternalGotoBookmark(bookmark))
        throw EDatabaseError(QStringLiteral("Record not found"));
    bof_ = eof_ = false;
    DataEvent(nullptr);
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const {
    return Active() && bookmark.IsValid() && InternalBookmarkValid(bookmark);
}

void TDataSet::Refresh() {
    CheckActive();
    CheckBrowseMode();
    InternalRefresh();
    // Both flags are cleared when a record remains after the refresh, and both are set when none
    // does.
    if (!InternalHasRecord())
        bof_ = eof_ = true;
    else
        bof_ = eof_ = false;
    DataEvent(nullptr);
}

void TDataSet::DisableControls() { ++disableCount_; }

void TDataSet::EnableControls() {
    // An unmatched enable is ignored. Only the outermost enable sends the held signals,
    // stateChange before dataChange.
    if (disableCount_ == 0)
        return;
    if (--disableCount_ == 0) {
        if (pendingState_) {
            pendingState_ = false;
            emit stateChange();
        }
        if (pendingData_) {
            pendingData_ = false;
            emit dataChange(nullptr);
        }
    }
}

QVariant TDataSet::GetFieldValue(int index) const {
    switch (state_) {
    case dsEdit:
    case dsInsert:
        if (!loaded_.testBit(index)) {
            // The mutable buffer lets a const read cache a lazy value so later reads in the same
            // edit reuse it.
            buffer_[index] = InternalValue(index);
            loaded_.setBit(index);
        }
        return buffer_[index];
    case dsSetKey:
        return keyBuffer_.value(index);
    case dsInactive:
        return QVariant();
    case dsBrowse:
        break;
    }
    return InternalHasRecord() ? InternalValue(index) : QVariant();
}

void TDataSet::SetFieldValue(int index, const QVariant &value) {
    if (state_ == dsSetKey) {
        // Key values go to the key buffer and send no data event.
        keyBuffer_[index] = value;
        keyAssigned_.setBit(index);
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    buffer_[index] = value;
    loaded_.setBit(index);
    changed_.setBit(index);
    // modified_ makes CheckBrowseMode post the record rather than cancel it.
    modified_ = true;
    DataEvent(fields_[size_t(index)].get());
}

TField *TDataSet::AddField(const QString &name, TFieldType type, int size, bool required) {
    const int index = FieldCount();
    std::unique_ptr<TField> field;
    if (type == ftBlob || type == ftMemo)
        field = std::make_unique<TBlobField>(this, index, name, type, size, required);
    else
        field = std::make_unique<TField>(this, index, name, type, size, required);
    TField *raw = field.get();
    fields_.push_back(std::move(field));
    // When two names differ only in case, the first field keeps the name, and the later one is
    // reachable only by index.
    if (!fieldIndex_.contains(name.toLower()))
        fieldIndex_.insert(name.toLower(), index);
    return raw;
}

void TDataSet::ClearFields() {
    fields_.clear();
    fieldIndex_.clear();
}

void TDataSet::CheckActive() const {
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckInactive(const QString &what) const {
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot change %1 of an open dataset").arg(what));
}

void TDataSet::DataEvent(TField *field) {
    if (disableCount_ > 0) {
        pendingData_ = true;
        return;
    }
    emit dataChange(field);
}

void TDataSet::SetState(TDataSetState state) {
    // Setting the current state again returns early, so re-entering dsSetKey does not clear the
    // key values already entered.
    if (state == state_)
        return;
    state_ = state;
    if (state == dsSetKey) {
        keyBuffer_ = QVector<QVariant>(FieldCount());
        keyAssigned_ = QBitArray(FieldCount(), false);
    }
    if (disableCount_ > 0) {
        pendingState_ = true;
        return;
    }
    emit stateChange();
}

const TableFilter *TDataSet::ActiveFilter() const {
    // A filter that compiled to nothing counts as no filter.
    if (!compiledFilter_ || compiledFilter_->IsEmpty())
        return nullptr;
    return &*compiledFilter_;
}

QList<TableFilter::Field> TDataSet::FilterFields() const {
    QList<TableFilter::Field> list;
    for (const auto &field : fields_)
        list.append({field->FieldName(), field->DataType()});
    return list;
}

QList<int> TDataSet::FieldIndexes(const QString &names) const {
    QList<int> indexes;
    // Blank parts are skipped, so "a; ;b" yields two indexes. An unknown name makes FieldByName
    // throw.
    for (const QString &part : names.split(u';')) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        indexes.append(FieldByName(name)->Index());
    }
    return indexes;
}

bool TDataSet::InternalIsLazy(int) const { return false; }

QVector<QVariant> TDataSet::InternalRecord() const {
    QVector<QVariant> values(FieldCount());
    for (int i = 0; i < FieldCount(); ++i) {
        // Lazy fields are left null here and are fetched on demand by GetFieldValue.
        if (!InternalIsLazy(i))
            values[i] = InternalValue(i);
    }
    return values;
}
