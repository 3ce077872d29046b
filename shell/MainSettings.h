#pragma once
// The settings file and the sections of it the main window and its dialogs
// keep their choices in.

#include "AppFolder.h"
#include "TIniFile.h"

#include <QString>

namespace MainSettings {

inline const QString View = QStringLiteral("View");
inline const QString SysProperty = QStringLiteral("SysProperty");

inline TIniFile settings() { return TIniFile(AppFolder::settingsFile()); }

} // namespace MainSettings
