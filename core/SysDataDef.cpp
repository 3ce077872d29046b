/*
 * Gives the program-wide folder and table names their start-up values, and leaves worksheets in
 * the recycle bin hidden until the main window sets the switch.
 */
#include "SysDataDef.h"

QString LibFolderName = QStringLiteral("lib");
QString SysTemplateTable = QStringLiteral("tarvelin.DB");
QString SysDocTable = QStringLiteral("sysdoc.db");
QString ProjectLibFolderName = QStringLiteral("lib");
QString ProjectTableTemplate = QStringLiteral("vivo.DB");
QString ProjectsFolderName = QStringLiteral("project");
bool ShowRecycledDocs = false;
