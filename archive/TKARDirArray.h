#pragma once
// The growable array of directory entries: the current directory of an open
// archive, and the snapshot taken when an update begins.

#include "TDirItem.h"

#include <QString>

#include <vector>

class TKARDirArray {
public:
    TKARDirArray() = default;

    // Frees every item's extra-field data; count 0, capacity kept.
    void Clear();
    // Grows (doubling the step up to 10000) or shrinks to n items; 0 releases all.
    void SetCount(int n);
    int GetCount() const { return static_cast<int>(items_.size()); }
    int Capacity() const { return capacity_; }
    TDirItem GetItem(int i) const;          // native 2 when out of range
    TDirItem *GetItemPtr(int i);            // native 3 when out of range
    const TDirItem *GetItemPtr(int i) const;
    void SetItem(int i, const TDirItem &item); // native 1 when out of range
    void DeleteItem(int i);                 // native 4 when out of range
    void Assign(const TKARDirArray &other);
    void ClearTags();
    // First item whose name equals `name` ignoring case; -1 when none.
    bool FileExists(const QString &name, int &index) const;
    // Appends one item and returns its index.
    int Append(const TDirItem &item);

private:
    std::vector<TDirItem> items_;
    int capacity_ = 0;
    int step_ = 500;
};
