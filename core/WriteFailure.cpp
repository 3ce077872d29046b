#include "WriteFailure.h"

#include "EKARException.h"
#include "EProjectError.h"

QString WriteFailureCause(const std::exception &e) {
    if (const auto *archive = dynamic_cast<const EKARException *>(&e))
        return archive->Cause();
    if (const auto *project = dynamic_cast<const EProjectError *>(&e))
        return project->Cause();
    return QString();
}

QString WithWriteFailureCause(const QString &text, const std::exception &e) {
    const QString cause = WriteFailureCause(e);
    return cause.isEmpty() ? text : text + u'\n' + cause;
}
