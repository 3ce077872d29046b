#pragma once
// Keys of the program in the key store, under HKEY_LOCAL_MACHINE.

#include <QString>

namespace RegistryKeys {

// Recently closed projects: value name = closing time, data = path.
inline QString RecentProjects() { return QStringLiteral("\\SOFTWARE\\KELMORATH\\PALVEN\\RECENT\\PROJECTS"); }
// Recently saved worksheets: one subkey per worksheet.
inline QString RecentDocuments() { return QStringLiteral("\\SOFTWARE\\KELMORATH\\PALVEN\\RECENT\\DOCUMENTS"); }
// Projects open at the moment, for crash recovery: one subkey per project.
inline QString OpenProjects() { return QStringLiteral("\\SOFTWARE\\KELMORATH\\PALVEN\\OPENDINGPROJECT"); }

} // namespace RegistryKeys
