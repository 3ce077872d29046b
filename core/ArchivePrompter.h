#pragma once
// The archive's failure question asked through the modal seam, so that a
// damaged entry is the user's decision, not the end of the operation.
//
// Reading or extracting: the system box with 中止, 重试 and 忽略, naming the
// file and the error. During a commit (saving a project, auto-save,
// exporting) only 重试 and 中止 are offered: an entry left out there would
// make the archive written lack the file or keep its old data.

#include "BaseArchiver.h"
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
    // Names what could not be written (a project by its file, or by its
    // name before its first save) and why; the entry and the archive's own
    // words go to the details.
    TKARAction CommitFailure(const QString &archiveName, const QString &fileName, TKARProcessOperation op,
                             const EKARException &e) override;

    // The program's one instance; Install makes it every archiver's default.
    static ArchivePrompter &Instance();
    static void Install();

    // The read question about an entry the caller can name to the clerk:
    // text says in Chinese what is damaged, detail carries the entry's name
    // and the archive's own error.
    TKARAction DamagedEntry(const QString &text, const QString &detail);

    // Box texts.
    static QString ReadFailureText(const QString &fileName, const QString &message);
    // What is damaged ("工作表“甲”" with its place, or the entry) and what
    // each answer of the read question does.
    static QString DamagedEntryText(const QString &what, const QString &place);
    static QString CommitFailureText(const QString &fileName, const QString &message);
    // A file (what: "工程文件", "文件“甲.kwt”") whose entry is larger than
    // limit (by default what a read into memory takes): called damaged,
    // naming the entry.
    static QString OversizedEntryText(const QString &what, const QString &entry,
                                      quint64 limit = TBaseArchiver::MaxInMemoryEntry);
    // A file whose entries together are larger than limit: called damaged.
    static QString OversizedArchiveText(const QString &what, quint64 limit);
    // What is written, for the commit question: 工程“…” for an open
    // project's file or working copy, else the file in quotes.
    static QString WrittenFile(const QString &archiveName);
};
