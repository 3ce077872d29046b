/*
 * Turns an exception from a failed write into a message for the clerk. WriteFailureCause takes the
 * reason carried by an archive or project exception. FailureReason prefers that reason, then a
 * project error's own message, then an archive error code mapped to text. For codes that have a
 * file slot, the text names the file quoted in the message when there is one. Any other exception
 * gets a fixed text chosen by its type.
 */
#include "WriteFailure.h"

#include "EDatabaseError.h"
#include "EKARException.h"
#include "EProjectError.h"

#include <new>

namespace {

// The file an archive failure names ("File \"x\" not found", "... FileName
// = 'x'."), empty when it names none.
QString NamedFile(const QString &message) {
    // Double quotes are tried before single quotes. For File "a.cll" not found, open is 5 and
    // close is 11, giving a.cll. An empty pair ends the search for that quote kind, because close
    // must exceed open + 1.
    for (const QChar quote : {u'"', u'\''}) {
        const qsizetype open = message.indexOf(quote);
        const qsizetype close = open < 0 ? -1 : message.indexOf(quote, open + 1);
        if (close > open + 1)
            return message.mid(open + 1, close - open - 1);
    }
    return QString();
}

QString ArchiveFailure(const EKARException &e) {
    const QString file = NamedFile(e.Message());
    // Codes with a file slot use the quoted name when one was found, else the general text; other
    // listed codes and unlisted codes get fixed texts.
    const auto named = [&](const QString &withName, const QString &without) {
        return file.isEmpty() ? without : withName.arg(file);
    };
    switch (e.ErrorCode()) {
    case 6: return named(QStringLiteral("文件“%1”不存在。"), QStringLiteral("文件不存在。"));
    case 9:
    case 19: return named(QStringLiteral("不能建立文件“%1”。"), QStringLiteral("不能建立文件。"));
    case 12: return named(QStringLiteral("不能打开文件“%1”。"), QStringLiteral("不能打开文件。"));
    case 14: return named(QStringLiteral("不能删除文件“%1”。"), QStringLiteral("不能删除文件。"));
    case 25: return QStringLiteral("写入文件时出错。");
    case 4:
    case 17:
    case 18:
    case 24:
    case 27: return QStringLiteral("文件已损坏，或者不是工程文件。");
    default: return QStringLiteral("文件不能读取或写入。");
    }
}

} // namespace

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

QString FailureReason(const std::exception &e) {
    // A carried cause wins over a project error's own message, because Message is only consulted
    // when Cause is empty.
    if (const QString cause = WriteFailureCause(e); !cause.isEmpty())
        return cause;
    if (const auto *project = dynamic_cast<const EProjectError *>(&e))
        return project->Message();
    if (const auto *archive = dynamic_cast<const EKARException *>(&e))
        return ArchiveFailure(*archive);
    if (dynamic_cast<const EDatabaseError *>(&e))
        return QStringLiteral("工程表不能读取或写入。");
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("内存不足。");
    return QStringLiteral("程序出现了意外的错误。");
}
