/*
 * Answers the archive's failure callbacks with message boxes. Read failures go through
 * `Modal::messageBox` with abort, retry and ignore. Commit failures become a custom `Modal::ask`
 * question offering only retry and abort. The static text builders compose the Chinese box texts,
 * and `WrittenFile` asks the center controller whether an open project uses the archive. `Install`
 * registers the single function-local instance as the `TKARPrompter` default. A commit failure
 * during an automatic save returns abort without asking.
 */
#include "ArchivePrompter.h"

#include "BaseArchiver.h"
#include "CenterController.h"
#include "EKARException.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "Utility.h"

#include <QMessageBox>
#include <QPushButton>

// The name by which `Modal::ask` knows the commit question, so it can be told apart from other
// custom questions.
const QString ArchivePrompter::CommitQuestion = QStringLiteral("ArchiveCommitFailure");

namespace {

const QString Caption = QStringLiteral("文件处理错误");

// Only `IDRETRY` and `IDIGNORE` map to their actions; `IDABORT`, closing the box or any other
// result aborts.
TKARAction readQuestion(const QString &text, const QString &detail = QString()) {
    switch (Modal::messageBox(nullptr, text, Caption, MB_ABORTRETRYIGNORE | MB_ICONERROR, detail)) {
    case IDRETRY: return fxaRetry;
    case IDIGNORE: return fxaIgnore;
    default: return fxaAbort;
    }
}

// 重试 or 中止; closing the box aborts.
TKARAction commitQuestion(const QString &text, const QString &detail = QString()) {
    Modal::Question q;
    q.kind = Modal::Kind::Custom;
    q.name = ArchivePrompter::CommitQuestion;
    q.caption = Caption;
    q.text = text;
    q.detail = detail;
    // The lambda builds and runs the box; its result is `IDRETRY` only when the retry button was
    // the one clicked.
    const Modal::Answer answer = Modal::ask(q, [&] {
        QMessageBox box;
        box.setWindowTitle(Caption);
        box.setIcon(QMessageBox::Critical);
        box.setText(text);
        if (!detail.isEmpty())
            box.setDetailedText(detail);
        QPushButton *retry = box.addButton(QStringLiteral("重试(&R)"), QMessageBox::AcceptRole);
        QPushButton *abort = box.addButton(QStringLiteral("中止(&A)"), QMessageBox::RejectRole);
        // Enter picks retry, while Escape or closing the window counts as the abort button, so
        // both give `IDABORT`.
        box.setDefaultButton(retry);
        box.setEscapeButton(abort);
        box.exec();
        Modal::Answer a;
        a.result = box.clickedButton() == retry ? IDRETRY : IDABORT;
        return a;
    });
    // Any answer other than `IDRETRY` aborts, so an unexpected result never retries forever.
    return answer.result == IDRETRY ? fxaRetry : fxaAbort;
}

} // namespace

QString ArchivePrompter::ReadFailureText(const QString &fileName, const QString &message) {
    return QStringLiteral("不能读取“%1”：\n%2").arg(fileName, message);
}

QString ArchivePrompter::DamagedEntryText(const QString &what, const QString &place) {
    QString text = what + QStringLiteral("已损坏，不能读取。");
    if (!place.isEmpty())
        text += QStringLiteral("\n位置：") + place;
    return text + QStringLiteral("\n\n中止：不打开工程。重试：再读一次。忽略：打开工程，其中缺少这一项。");
}

QString ArchivePrompter::OversizedEntryText(const QString &what, const QString &entry, quint64 limit) {
    // The limit is shown in whole MB by integer division: a limit of 100,000,000 bytes prints as
    // 95 MB.
    return QStringLiteral("%1已损坏：其中的“%2”解开后大于 %3 MB，不能读取。").arg(what, entry).arg(limit / (1024 * 1024));
}

QString ArchivePrompter::OversizedArchiveText(const QString &what, quint64 limit) {
    return QStringLiteral("%1已损坏：其中的内容解开后共大于 %2 MB，不能读取。").arg(what).arg(limit / (1024 * 1024));
}

QString ArchivePrompter::CommitFailureText(const QString &fileName, const QString &message) {
    return QStringLiteral("不能写入“%1”：\n%2\n\n中止后文件保持上次保存的内容。").arg(fileName, message);
}

// The name is looked up only when a controller exists and a project uses this archive; otherwise
// the archive name is quoted as it is.
QString ArchivePrompter::WrittenFile(const QString &archiveName) {
    if (const CenterController *controller = ProgramGlobals::centerController())
        if (const ProjectFile *project = controller->ProjectUsing(archiveName))
            return QStringLiteral("工程“%1”").arg(project->DisplayName());
    return QStringLiteral("“%1”").arg(archiveName);
}

TKARAction ArchivePrompter::CommitFailure(const QString &archiveName, const QString &fileName, TKARProcessOperation,
                                          const EKARException &e) {
    // An automatic save asks nothing: the failure is told once it ends.
    if (const CenterController *controller = ProgramGlobals::centerController(); controller && controller->IsAutoSaving())
        return fxaAbort;
    // Backslashes become slashes for display: `a\b.kwt` is shown as `a/b.kwt`.
    const QString entry = QString(fileName).replace(u'\\', u'/');
    // A write of the archive says why; any other failure is the entry's.
    const QString why = e.Cause().isEmpty() ? QStringLiteral("不能处理其中的“%1”。").arg(entry) : e.Cause();
    // The box text names the project or file, while the details carry the entry on one line and
    // the exception's own text below it.
    return commitQuestion(QStringLiteral("不能写入%1：\n%2\n\n中止后文件保持上次保存的内容。").arg(WrittenFile(archiveName), why),
                          entry + u'\n' + e.Text());
}

TKARAction ArchivePrompter::ProcessFileFailure(const QString &text) {
    return readQuestion(text);
}

TKARAction ArchivePrompter::DamagedEntry(const QString &text, const QString &detail) {
    return readQuestion(text, detail);
}

TKARAction ArchivePrompter::FileFailure(const QString &fileName, TKARProcessOperation, const QString &message,
                                        bool committing) {
    // `committing` alone picks the question: two answers while writing, three while reading.
    return committing ? commitQuestion(CommitFailureText(fileName, message))
                      : readQuestion(ReadFailureText(fileName, message));
}

// Built on the first call and kept until the program ends, so the pointer handed to `SetDefault`
// stays valid.
ArchivePrompter &ArchivePrompter::Instance() {
    static ArchivePrompter prompter;
    return prompter;
}

void ArchivePrompter::Install() {
    TKARPrompter::SetDefault(&Instance());
}
