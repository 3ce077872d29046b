#pragma once
// The workbook of a worksheet record: its "FileName" (a base name) plus
// ".cll" in the project's working folder. The name comes from the project
// file, which may have been crafted; one that is not a plain file name (a
// separator of either kind, ":", "." or "..", a control character, or no
// name at all) could lead outside the folder, so it is refused here and
// never joined anywhere else. So is a name too long for the hidden names
// that every save puts beside the workbook (".<name>.cll.~xxxxxxxx", within
// the 255 bytes a file name has on disk).

#include <QString>

namespace WorkbookPath {

// The longest file name a worksheet record may have, in bytes on disk
// (UTF-8).
constexpr int MaxNameBytes = 255 - int(sizeof(".cll") - 1) - int(sizeof("..~xxxxxxxx") - 1);

// Why fileName cannot name a workbook in a working folder, in Chinese; empty
// when it can.
QString Refusal(const QString &fileName);
// folder + "/" + fileName + ".cll"; empty, with the reason in *why, for a
// refused name.
QString In(const QString &folder, const QString &fileName, QString *why = nullptr);

} // namespace WorkbookPath
