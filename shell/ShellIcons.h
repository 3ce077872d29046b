#pragma once
// The shell's menu and toolbar pictures (resources/shell.qrc).

#include <QIcon>
#include <QString>

class ShellIcons {
public:
    // Registers the pictures (the resource lives in a static library, so it
    // is registered by hand); safe to call more than once.
    static void Init();
    // The picture of that name (":/shell/icons/<name>.png"), read when it is
    // first drawn; an empty icon when there is none.
    static QIcon Get(const QString &name);
};
