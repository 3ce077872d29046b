#pragma once
// The growable array of directory entries: the current directory of an open
// archive, and the snapshot taken when an update begins.

#include "TDirItem.h"

#include <QHash>
#include <QString>

#include <vector>

class TKARDirArray {
public:
    TKARDirArray() = default;

    // Frees every item's extra-field data; count 0, capacity kept.
    void Clear();
    // Grows or shrinks to n items; 0 releases all. Capacity grows
    // geometrically, so filling an array one item at a time is linear and
    // the capacity never exceeds twice the count it grew for.
    void SetCount(int n);
    int GetCount() const { return static_cast<int>(items_.size()); }
    int Capacity() const { return capacity_; }
    TDirItem GetItem(int i) const;          // native 2 when out of range
    TDirItem *GetItemPtr(int i);            // native 3 when out of range
    const TDirItem *GetItemPtr(int i) const;
    void SetItem(int i, const TDirItem &item); // native 1 when out of range
    void DeleteItem(int i);                 // native 4 when out of range
    // Deletes the items at these places (ascending) in one pass.
    void DeleteItems(const std::vector<int> &places);
    void Assign(const TKARDirArray &other);
    void ClearTags();
    // First item whose name equals `name` ignoring case; -1 when none.
    // Answered from a name index built as needed, so adding many entries
    // one by one stays linear.
    bool FileExists(const QString &name, int &index) const;
    // The same for a name whose case-folded form (KAR::FoldedName)
    // the caller holds already.
    bool FileExists(const QString &name, const QString &folded, int &index) const;
    // Appends one item and returns its index.
    int Append(const TDirItem &item);
    int Append(TDirItem &&item);
    // Makes room for n items at once (a count known beforehand).
    void Reserve(int n);
    // Tells the name index that names of existing items were changed in
    // place (through GetItemPtr); appended items, items replaced through
    // SetItem and names set before the next FileExists need no notice.
    void NamesChanged() const;
    // For tests: how many times the name index has been built afresh over
    // the items of an array (every array so far).
    static int IndexBuildsForTests();

private:
    void grow(int n);

    std::vector<TDirItem> items_;
    int capacity_ = 0;
    // Case-folded name -> first index, for the items below indexed_.
    mutable QHash<QString, int> index_;
    mutable int indexed_ = 0;
};
