#pragma once
// Program-wide names of the library and project folders and tables, the
// limits of the recent lists and the recycle-bin view switch. The texts are
// set when the program starts; the start-up may replace the two table names
// by their regional variants, so readers always take the current value.

#include <QString>
#include <QtGlobal>

// Folder of the template library beside the executable.
extern QString LibFolderName;
// Template library table in that folder ("tarvelin.DB" or a regional variant).
extern QString SysTemplateTable;
// System document table in that folder.
extern QString SysDocTable;
// Folder that holds the project-table pattern.
extern QString ProjectLibFolderName;
// Project-table pattern copied into every new project ("vivo.DB" or a
// regional variant).
extern QString ProjectTableTemplate;
// Folder of working copies (beside the executable) and of working folders
// (under the temporary folder).
extern QString ProjectsFolderName;

// Most entries kept in the recent-project list.
constexpr qint16 MaxRecentProjects = 3;
// Most entries kept in the recent-worksheet list.
constexpr qint16 MaxRecentDocuments = 6;

// Worksheets in the recycle bin stay visible in trees built with mode 0;
// set by the main window from its view setting "ShowTrashDoc".
extern bool ShowRecycledDocs;
