/*
 * Routes every exception that escapes event delivery to an error box, and turns each exception
 * into a message for the user. notify wraps the base dispatch and hands a caught exception to one
 * of the two ShowException overloads. The std::exception overload asks ExceptionText for the main
 * text and passes the exception's own text as the details.
 */
#include "TApplication.h"

#include "EKARException.h"
#include "EProjectError.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "WriteFailure.h"

#include <new>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    // The catch blocks report the exception and let the event loop continue rather than ending the
    // program.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowException(e);
    } catch (...) {
        ShowException(QString());
    }
    // An event whose handler threw counts as not handled.
    return false;
}

void TApplication::ShowException(const QString &message) {
    Modal::messageBox(nullptr, message, QString(), MB_OK | MB_ICONERROR);
}

void TApplication::ShowException(const std::exception &e) {
    Modal::messageBox(nullptr, ExceptionText(e), QString(), MB_OK | MB_ICONERROR, QString::fromUtf8(e.what()));
}

// Order matters: a project error keeps its own message even when a write failure caused it, while
// other exceptions are checked for a write-failure cause before the generic file message.
QString TApplication::ExceptionText(const std::exception &e) {
    if (const auto *project = dynamic_cast<const EProjectError *>(&e))
        return WithWriteFailureCause(project->Message(), e);
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("内存不足，操作没有完成。");
    if (const QString cause = WriteFailureCause(e); !cause.isEmpty())
        return QStringLiteral("操作没有完成。\n") + cause;
    if (dynamic_cast<const EKARException *>(&e))
        return QStringLiteral("操作没有完成：文件不能读取或写入。");
    return QStringLiteral("操作没有完成：程序出现了意外的错误。");
}
