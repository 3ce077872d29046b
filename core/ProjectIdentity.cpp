/*
 * Builds the names a project is shown by and numbers the unsaved projects that share a name.
 * CountAmongNamesakes scans the controller's open projects and stores a place in the project's
 * namesake field. ProjectShownName reads that field back, ProjectShortName falls back from the
 * shown name, and ProjectIdentity wraps the short name with the file path or the unsaved note.
 * Only projects that have a name and no file yet are counted; any other project gets namesake 0.
 */
#include "ProjectIdentity.h"

#include "CenterController.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString NameProperty = QStringLiteral("工程名称");

// Whether the project takes part in the count: open before its first save,
// with a name.
bool Counted(const ProjectFile *project) {
    return !project->hasFile && !project->GetProperty(NameProperty).isEmpty();
}

} // namespace

QString ProjectShownName(const ProjectFile *project) {
    const QString name = project->GetProperty(NameProperty);
    // Place 1 shows the bare name, so the first of several namesakes keeps its plain name and the
    // second reads 名（2）.
    if (Counted(project) && project->namesake >= 2)
        return QStringLiteral("%1（%2）").arg(name).arg(project->namesake);
    return name;
}

void CountAmongNamesakes(ProjectFile *project) {
    if (!Counted(project)) {
        project->namesake = 0;
        return;
    }
    const QString name = project->GetProperty(NameProperty);
    int last = 0;
    bool taken = false;
    if (const CenterController *controller = ProgramGlobals::centerController())
        for (const ProjectFile *other : controller->Projects()) {
            if (other == project || !Counted(other) || other->GetProperty(NameProperty) != name)
                continue;
            // An other project still at 0 counts as place 1. Example: others at 1 and 3 give last
            // 3; a project at 0, or at 3, becomes 4, while one at 2 keeps 2.
            const int place = std::max(other->namesake, 1);
            last = std::max(last, place);
            taken = taken || place == std::max(project->namesake, 1);
        }
    if (project->namesake == 0 || taken)
        project->namesake = last + 1;
}

QString ProjectShortName(const ProjectFile *project) {
    const QString name = ProjectShownName(project);
    if (!name.isEmpty())
        return name;
    return project->hasFile ? QFileInfo(project->GetFileName()).completeBaseName() : project->PageCaption();
}

QString ProjectIdentity(const ProjectFile *project) {
    return QStringLiteral("工程“%1”（%2）")
        .arg(ProjectShortName(project), project->hasFile ? QDir::toNativeSeparators(project->GetFileName())
                                    : QStringLiteral("还没有保存为文件"));
}
