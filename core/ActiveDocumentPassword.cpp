// The worksheet password of the project on the navigator's active page.

#include "Utility.h"

#include "ProgramGlobals.h"
#include "ProjectFile.h"

QString GetActiveDocumentPassword() {
    const ProjectFile *project = ProgramGlobals::activeProject();
    return project ? project->GetWorksheetPassword() : QString();
}
