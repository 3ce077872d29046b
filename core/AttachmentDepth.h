#pragma once
// How deep the attachment folder of a project is taken: entries and folders
// nested deeper are neither unpacked by an open nor written by a save (their
// entries stay in the project file as they are), so the work of both stays
// in proportion to the names they handle.

#include <QStringView>

namespace AttachmentDepth {

// Far more levels than a clerk's folders have, and more than the names
// of the earlier program (260 characters in all) could hold.
constexpr int MaxLevels = 64;

// The levels of an entry or path below the attachment folder: "T/a.doc" and
// "T/sub/" are 1, "T/sub/a.doc" is 2; 0 for the folder itself.
inline int Of(QStringView name) {
    if (name.endsWith(u'/'))
        name.chop(1);
    const qsizetype slash = name.indexOf(u'/');
    return slash < 0 ? 0 : int(name.mid(slash).count(u'/'));
}

} // namespace AttachmentDepth
