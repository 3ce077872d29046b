/*
 * Lists the folder once through SketchNames::FilesIn and groups the names by the key text before
 * the first "!", keeping the rest as the cell part. Lookups and Set turn the key into text with
 * KeyText::FromDouble, the same text the file names carry.
 */
#include "SketchIndex.h"

#include "KeyText.h"
#include "SketchNames.h"

#include <algorithm>

SketchIndex::SketchIndex(const QString &folder) : folder_(folder) {
    for (const QString &name : SketchNames::FilesIn(folder)) {
        // FilesIn passes only names with a "!" after the first character, so bang is never -1.
        const qsizetype bang = name.indexOf(u'!');
        parts_[name.left(bang)].append(name.mid(bang + 1));
    }
    for (QStringList &parts : parts_)
        std::sort(parts.begin(), parts.end());
}

QStringList SketchIndex::CellPartsOf(double pt) const { return parts_.value(KeyText::FromDouble(pt)); }

void SketchIndex::Set(double pt, QStringList parts) {
    std::sort(parts.begin(), parts.end());
    // An empty list removes the key, so CellPartsOf returns an empty list for it as for an unknown
    // key.
    if (parts.isEmpty())
        parts_.remove(KeyText::FromDouble(pt));
    else
        parts_.insert(KeyText::FromDouble(pt), parts);
}
