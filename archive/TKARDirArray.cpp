#include "TKARDirArray.h"

#include "EKARException.h"
#include "KARMatch.h"

void TKARDirArray::Clear() {
    items_.clear();
}

void TKARDirArray::SetCount(int n) {
    if (n < 0)
        throw EKARException(1);
    if (n == 0) {
        items_.clear();
        items_.shrink_to_fit();
        capacity_ = 0;
        return;
    }
    if (n > capacity_) {
        step_ = qMin(step_ * 2, 10000);
        capacity_ = qMax(capacity_ + step_, n);
        items_.reserve(static_cast<size_t>(capacity_));
    }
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
    items_[static_cast<size_t>(i)] = item;
}

void TKARDirArray::DeleteItem(int i) {
    if (i < 0 || i >= GetCount())
        throw EKARException(4);
    items_.erase(items_.begin() + i);
}

void TKARDirArray::Assign(const TKARDirArray &other) {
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
    for (int i = 0; i < GetCount(); ++i) {
        if (KARSameText(items_[static_cast<size_t>(i)].Name, name)) {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

int TKARDirArray::Append(const TDirItem &item) {
    const int n = GetCount();
    SetCount(n + 1);
    items_[static_cast<size_t>(n)] = item;
    return n;
}
