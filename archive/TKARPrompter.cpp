/*
 * Supplies the answers given when no prompter is installed, and the process-wide default. Failure
 * questions pass from CommitFailure through FileFailure to ProcessFileFailure, which aborts, so a
 * subclass that overrides only ProcessFileFailure still sees every failure.
 */
#include "TKARPrompter.h"

#include "EKARException.h"

#include <atomic>

namespace {

// A function-local static is built on first use, which is why Default never returns null.
TKARPrompter &silentPrompter() {
    static TKARPrompter p;
    return p;
}

// Atomic, so SetDefault and Default may run on different threads; null means none is installed.
std::atomic<TKARPrompter *> installed{nullptr};

} // namespace

TKARAction TKARPrompter::ProcessFileFailure(const QString &) {
    return fxaAbort;
}

TKARAction TKARPrompter::FileFailure(const QString &, TKARProcessOperation, const QString &message, bool) {
    return ProcessFileFailure(FailureText(message));
}

TKARAction TKARPrompter::CommitFailure(const QString &, const QString &fileName, TKARProcessOperation op,
                                       const EKARException &e) {
    return FileFailure(fileName, op, e.Message(), true);
}

TKARPrompter::OverwriteAnswer TKARPrompter::ConfirmOverwrite(const QString &) {
    return owNo;
}

bool TKARPrompter::Password(const QString &, const QString &, QString &) {
    return false;
}

QString TKARPrompter::FailureText(const QString &message) {
    return QStringLiteral("%1. File processing error, possibly disk is full").arg(message);
}

QString TKARPrompter::OverwriteText(const QString &destFileName, const QString &sourceFileName) {
    return QStringLiteral("Overwrite file \"%1\" with \"%2\"").arg(destFileName, sourceFileName);
}

TKARPrompter *TKARPrompter::Default() {
    TKARPrompter *p = installed.load();
    return p ? p : &silentPrompter();
}

void TKARPrompter::SetDefault(TKARPrompter *prompter) {
    installed.store(prompter);
}
