#pragma once
// The file a project is saved to under a new name: asked for until the clerk
// names one that may be written.

#include <QString>

#include <functional>

class QWidget;

namespace ProjectTarget {

// Shows the save dialog (title, proposed name, the project filter) until the
// clerk names a file that taken() does not claim (a file an open project
// holds, a working copy) and that is not marked read-only; each refusal is
// told in Chinese and the dialog comes again with that name. adjust, when
// given, sees every chosen name first and gives the one to check and use.
// An empty string when the clerk cancels.
QString Ask(QWidget *parent, const QString &title, QString proposed, const std::function<bool(const QString &)> &taken,
            const std::function<QString(const QString &)> &adjust = {});

} // namespace ProjectTarget
