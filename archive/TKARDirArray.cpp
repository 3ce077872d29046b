/*
 * Keeps directory items in a vector with its own capacity count, plus a case-folded name index
 * that FileExists builds lazily. The index covers the items below indexed_, so items appended
 * later are added on the next lookup. Any shrink, delete, rename or copy that reaches below
 * indexed_ clears the index through NamesChanged, and the next lookup rebuilds it from zero.
 * Out-of-range positions throw EKARException with a code per operation.
 */
#include "TKARDirArray.h"

#include "EKARException.h"
#include "KARMatch.h"
#include "KARNames.h"

#include <atomic>
#include <climits>

namespace {

QString nameKey(const QString &name) {
    return KAR::FoldedName(name);
}

// One counter for the whole process; it rises only when an index is started from zero over a
// non-empty array.
std::atomic<int> indexBuilds{0};

} // namespace

int TKARDirArray::IndexBuildsForTests() { return indexBuilds.load(); }

void TKARDirArray::Clear() {
    items_.clear();
    NamesChanged();
}

void TKARDirArray::NamesChanged() const {
    index_.clear();
    indexed_ = 0;
}

void TKARDirArray::SetCount(int n) {
    if (n < 0)
        throw EKARException(1);
    // A count of 0 also gives back the vector's memory and resets capacity_, unlike Clear, which
    // keeps both.
    if (n == 0) {
        items_.clear();
        items_.shrink_to_fit();
        capacity_ = 0;
        NamesChanged();
        return;
    }
    if (n > capacity_)
        grow(n);
    // Shrinking below indexed_ would leave index entries pointing past the new end, so the index
    // is dropped.
    if (n < indexed_)
        NamesChanged();
    items_.resize(static_cast<size_t>(n));
}

TDirItem TKARDirArray::GetItem(int i) const {
    if (i < 0 || i >= GetCount())
        throw EKARException(2);
    return items_[static_cast<size_t>(i)];
}

TDirItem *TKARDirArray::GetItemPtr(int i) {
    if (i < 0 || i >= GetCount())
        throw EKARException(3);
    return &items_[static_cast<size_t>(i)];
}

const TDirItem *TKARDirArray::GetItemPtr(int i) const {
    if (i < 0 || i >= GetCount())
        throw EKARException(3);
    return &items_[static_cast<size_t>(i)];
}

// An item that keeps its name (an entry replaced by a newer file) keeps its
// place in the name index; only a new name makes the index be built again.
void TKARDirArray::SetItem(int i, const TDirItem &item) {
    if (i < 0 || i >= GetCount())
        throw EKARException(1);
    TDirItem &slot = items_[static_cast<size_t>(i)];
    // Only a slot already in the index can make it stale, and comparing folded keys means a change
    // of letter case alone keeps the index.
    if (i < indexed_ && nameKey(slot.Name) != nameKey(item.Name))
        NamesChanged();
    slot = item;
}

void TKARDirArray::DeleteItem(int i) {
    if (i < 0 || i >= GetCount())
        throw EKARException(4);
    items_.erase(items_.begin() + i);
    if (i < indexed_)
        NamesChanged();
}

void TKARDirArray::DeleteItems(const std::vector<int> &places) {
    if (places.empty())
        return;
    // All places are checked before anything moves, so a bad place throws with the array
    // untouched.
    for (const int i : places)
        if (i < 0 || i >= GetCount())
            throw EKARException(4);
    // Compaction starts at the first place because items before it stay put. For example, places
    // {1,3} over five items skip 1, move 2 to 1, skip 3, move 4 to 2 and resize to 3. Repeated
    // places are consumed together, and the walk relies on ascending order.
    size_t kept = static_cast<size_t>(places.front());
    size_t next = 0;
    for (size_t i = kept; i < items_.size(); ++i) {
        if (next < places.size() && static_cast<size_t>(places[next]) == i) {
            while (next < places.size() && static_cast<size_t>(places[next]) == i)
                ++next;
            continue;
        }
        items_[kept++] = std::move(items_[i]);
    }
    items_.resize(kept);
    // Every item after the first deleted place shifts down, so an index that covers that place is
    // dropped.
    if (places.front() < indexed_)
        NamesChanged();
}

void TKARDirArray::Assign(const TKARDirArray &other) {
    if (&other == this)
        return;
    NamesChanged();
    if (other.GetCount() > capacity_)
        grow(other.GetCount());
    // Each item copied once, into place (no default item first).
    items_ = other.items_;
}

void TKARDirArray::ClearTags() {
    for (auto &item : items_)
        item.Tagged = false;
}

bool TKARDirArray::FileExists(const QString &name, int &index) const {
    return FileExists(name, nameKey(name), index);
}

// The index is first extended over items appended since the last call. A hit is then checked
// against the item's own name. A mismatch means names were changed in place without notice, so the
// index is cleared and the second pass rebuilds it from zero. There are at most two passes.
bool TKARDirArray::FileExists(const QString &name, const QString &folded, int &index) const {
    for (int pass = 0; pass < 2; ++pass) {
        // Only a build from an empty index counts, not an extension over appended items.
        if (indexed_ == 0 && GetCount() > 0)
            ++indexBuilds;
        if (indexed_ == 0)
            index_.reserve(GetCount());
        for (; indexed_ < GetCount(); ++indexed_) {
            const QString key = nameKey(items_[static_cast<size_t>(indexed_)].Name);
            if (!index_.contains(key)) // the first of equal names answers
                index_.insert(key, indexed_);
        }
        const auto it = index_.constFind(folded);
        if (it == index_.constEnd())
            break;
        // A hit is checked against the item itself; a stale one rebuilds.
        if (*it < GetCount() && KARSameText(items_[static_cast<size_t>(*it)].Name, name)) {
            index = *it;
            return true;
        }
        NamesChanged();
    }
    index = -1;
    return false;
}

void TKARDirArray::grow(int n) {
    // For example, capacity 8 asked for 9 becomes max(9, 16) = 16. The doubling is capped at
    // INT_MAX / 2 but never goes below n.
    capacity_ = qMax(n, qMin(capacity_ * 2, INT_MAX / 2));
    items_.reserve(static_cast<size_t>(capacity_));
}

void TKARDirArray::Reserve(int n) {
    if (n > capacity_) {
        capacity_ = n;
        items_.reserve(static_cast<size_t>(capacity_));
    }
}

int TKARDirArray::Append(const TDirItem &item) {
    // Copies once, then moves the copy through the rvalue overload so the capacity logic lives in
    // one place.
    return Append(TDirItem(item));
}

int TKARDirArray::Append(TDirItem &&item) {
    const int n = GetCount();
    if (n >= capacity_)
        grow(n + 1);
    items_.push_back(std::move(item));
    return n;
}
