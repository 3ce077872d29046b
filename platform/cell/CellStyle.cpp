/*
 * Hashes a CellStyle over every field that operator== compares, so equal styles hash alike.
 * StyleTable uses that hash to map each distinct style to a small index. styles_ holds the styles
 * by index and index_ maps each style back to its index. Both are changed together, so
 * index_[styles_[i]] is i.
 */
#include "CellStyle.h"

size_t qHash(const CellStyle &s, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, s.font);
    seed = combine(seed, s.fontSize);
    seed = combine(seed, s.fontStyle);
    seed = combine(seed, s.textColor);
    seed = combine(seed, s.backColor);
    seed = combine(seed, s.align);
    seed = combine(seed, s.textStyle);
    seed = combine(seed, s.orientation);
    for (int i = 0; i < 4; ++i) {
        seed = combine(seed, s.border[i]);
        seed = combine(seed, s.borderColor[i]);
    }
    for (int i = 0; i < 2; ++i) {
        seed = combine(seed, s.diag[i]);
        seed = combine(seed, s.diagColor[i]);
    }
    return seed;
}

StyleTable::StyleTable() { clear(); }

// Starts over with the default style alone at index 0.
void StyleTable::clear() {
    styles_.clear();
    index_.clear();
    styles_.push_back(CellStyle());
    index_.insert(CellStyle(), 0);
}

int StyleTable::intern(const CellStyle &style) {
    auto it = index_.constFind(style);
    if (it != index_.constEnd())
        return it.value();
    // A new style takes the next index, so indices stay put until clear(). With only the default
    // present, the first new style gets 1.
    const int i = int(styles_.size());
    styles_.push_back(style);
    index_.insert(style, i);
    return i;
}

const CellStyle &StyleTable::at(int index) const {
    // An out-of-range index, negative included, answers the default that clear() keeps at index 0.
    if (index < 0 || index >= styles_.size())
        return styles_.front();
    return styles_[index];
}
