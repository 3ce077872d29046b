#pragma once
// The list of recently closed worksheets in the key store (HKEY_LOCAL_MACHINE
// "\SOFTWARE\KELMORATH\PALVEN\RECENT\DOCUMENTS"): one subkey of four random
// capitals per entry, with the values "time" (the closing time as a
// date-time number), "project" (the project file), "docname" (the title)
// and "pt" (the node key). FillRecentDocumentsMenu reads it.

#include <QString>

namespace RecentDocuments {

// Adds an entry for a worksheet that was closed. Entries of the same
// project and key go first, so a worksheet is listed once, as the newest;
// when the list is still full the oldest goes as well (on equal times the
// first listed; an entry whose time cannot be read counts as the oldest). A key store that cannot be
// changed shows "注册表操作发生错误。" and the close goes on.
void Add(const QString &projectPath, const QString &docName, double pt);

} // namespace RecentDocuments
