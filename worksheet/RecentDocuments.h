#pragma once
// The list of recently closed worksheets in the key store (HKEY_LOCAL_MACHINE
// "\SOFTWARE\KELMORATH\PALVEN\RECENT\DOCUMENTS"): one subkey of four random
// capitals per entry, with the values "time" (the closing time as a
// date-time number), "project" (the project file), "docname" (the title)
// and "pt" (the node key). FillRecentDocumentsMenu reads it.

#include <QString>

namespace RecentDocuments {

// Adds an entry for a worksheet that was closed. Below MaxRecentDocuments
// entries nothing is removed (closing the same worksheet again adds another
// entry); from there on the first entry of the same project and key is
// replaced, else the oldest (on equal times the first listed; an entry whose
// time cannot be read counts as the oldest). A key store that cannot be
// changed shows "注册表操作发生错误。" and the close goes on.
void Add(const QString &projectPath, const QString &docName, double pt);

} // namespace RecentDocuments
