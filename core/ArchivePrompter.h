#pragma once
// The archive's failure question asked through the modal seam, so that a
// damaged entry is the user's decision, not the end of the operation.
//
// Reading or extracting: the system box with 中止, 重试 and 忽略, naming the
// file and the error. During a commit (saving a project, auto-save,
// exporting) only 重试 and 中止 are offered: an entry left out there would
// make the archive written lack the file or keep its old data.

#include "TKARPrompter.h"

#include <QString>

class ArchivePrompter : public TKARPrompter {
public:
    // Name of the commit question (a custom question of the modal seam);
    // its answer's result is IDRETRY or IDABORT.
    static const QString CommitQuestion;

    TKARAction ProcessFileFailure(const QString &text) override;
    TKARAction FileFailure(const QString &fileName, TKARProcessOperation op, const QString &message,
                           bool committing) override;

    // The program's one instance; Install makes it every archiver's default.
    static ArchivePrompter &Instance();
    static void Install();

    // Box texts.
    static QString ReadFailureText(const QString &fileName, const QString &message);
    static QString CommitFailureText(const QString &fileName, const QString &message);
};
