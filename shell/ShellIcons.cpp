#include "ShellIcons.h"

#include <QFile>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initShellResource() { Q_INIT_RESOURCE(shell); }

void ShellIcons::Init() {
    static const bool done = [] {
        initShellResource();
        return true;
    }();
    Q_UNUSED(done);
}

QIcon ShellIcons::Get(const QString &name) {
    Init();
    const QString path = QStringLiteral(":/shell/icons/") + name + QStringLiteral(".png");
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
