#include "TKARDirArray.h"

#include "EKARException.h"
#include "KARMatch.h"

#include <climits>

namespace {

QString nameKey(const QString &name) {
    return name.toCaseFolded();
}

} // namespace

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
    if (n == 0) {
        items_.clear();
        items_.shrink_to_fit();
        capacity_ = 0;
        NamesChanged();
        return;
    }
    if (n > capacity_)
        grow(n);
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

void TKARDirArray::SetItem(int i, const TDirItem &item) {
    if (i < 0 || i >= GetCount())
        throw EKARException(1);
    if (i < indexed_)
        NamesChanged();
    items_[static_cast<size_t>(i)] = item;
}

void TKARDirArray::DeleteItem(int i) {
    if (i < 0 || i >= GetCount())
        throw EKARException(4);
    items_.erase(items_.begin() + i);
    if (i < indexed_)
        NamesChanged();
}

void TKARDirArray::Assign(const TKARDirArray &other) {
    if (&other == this)
        return;
    Clear();
    SetCount(other.GetCount());
    for (int i = 0; i < other.GetCount(); ++i)
        items_[static_cast<size_t>(i)] = other.items_[static_cast<size_t>(i)];
}

void TKARDirArray::ClearTags() {
    for (auto &item : items_)
        item.Tagged = false;
}

bool TKARDirArray::FileExists(const QString &name, int &index) const {
    for (int pass = 0; pass < 2; ++pass) {
        for (; indexed_ < GetCount(); ++indexed_) {
            const QString key = nameKey(items_[static_cast<size_t>(indexed_)].Name);
            if (!index_.contains(key)) // the first of equal names answers
                index_.insert(key, indexed_);
        }
        const auto it = index_.constFind(nameKey(name));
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
    return Append(TDirItem(item));
}

int TKARDirArray::Append(TDirItem &&item) {
    const int n = GetCount();
    if (n >= capacity_)
        grow(n + 1);
    items_.push_back(std::move(item));
    return n;
}
