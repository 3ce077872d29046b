#pragma once
// The questions the archive object asks when no event handler answers them:
// the file-failure box (Abort, Retry, Ignore), the overwrite confirmation and
// the password prompt. The archive library has no window of its own; a
// program with windows installs a prompter that shows boxes, while the
// default one answers at once without asking anybody.

#include "KARTypes.h"

#include <QString>

class EKARException;

class TKARPrompter {
public:
    enum OverwriteAnswer { owYes, owNo, owNoToAll, owYesToAll };

    virtual ~TKARPrompter() = default;

    // The failure box; `text` is the full box text (see FailureText).
    // Default: fxaAbort, so the operation ends and reports the error.
    virtual TKARAction ProcessFileFailure(const QString &text);
    // The failure question with its parts: the file or entry name ("\"
    // separators), the operation, the error text, and whether the archive
    // is being committed (an entry left out there would be missing from, or
    // stale in, the archive written). Default: ProcessFileFailure with the
    // box text.
    virtual TKARAction FileFailure(const QString &fileName, TKARProcessOperation op, const QString &message,
                                   bool committing);
    // The failure question while `archiveName` is committed, with the
    // failure itself (its Cause says why a write of the archive failed).
    // Default: FileFailure with the entry's name and the message.
    virtual TKARAction CommitFailure(const QString &archiveName, const QString &fileName, TKARProcessOperation op,
                                     const EKARException &e);
    // The overwrite box; `text` is "Overwrite file ... with ...".
    // Default: owNo, so nothing on disk or in the archive is replaced unasked.
    virtual OverwriteAnswer ConfirmOverwrite(const QString &text);
    // The password prompt; false when cancelled. Default: cancelled.
    virtual bool Password(const QString &title, const QString &prompt, QString &password);

    // Box texts, as the component words them.
    static QString FailureText(const QString &message);
    static QString OverwriteText(const QString &destFileName, const QString &sourceFileName);

    // The prompter used by archivers that have none of their own; never null.
    static TKARPrompter *Default();
    // Installs a process-wide prompter (null restores the non-interactive
    // one). The caller keeps ownership.
    static void SetDefault(TKARPrompter *prompter);
};
