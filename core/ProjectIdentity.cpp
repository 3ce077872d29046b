#include "ProjectIdentity.h"

#include "ProjectFile.h"

#include <QDir>
#include <QFileInfo>

QString ProjectIdentity(const ProjectFile *project) {
    QString name = project->GetProperty(QStringLiteral("工程名称"));
    if (name.isEmpty())
        name = project->hasFile ? QFileInfo(project->GetFileName()).completeBaseName() : project->PageCaption();
    return QStringLiteral("工程“%1”（%2）")
        .arg(name, project->hasFile ? QDir::toNativeSeparators(project->GetFileName())
                                    : QStringLiteral("还没有保存为文件"));
}
