#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "TIniFile.h"
#include "TformMain.h"
#include "TformRecoveryProject.h"

#include <QTest>

namespace shelltest {

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        qputenv(name_, old_);
    else
        qunsetenv(name_);
}

ShellHome::ShellHome() {
    tmpdir = std::make_unique<ScopedEnv>("TMPDIR", temp.path().toUtf8());
    xdgData = std::make_unique<ScopedEnv>("XDG_DATA_HOME", data.path().toUtf8());
    home.installLibrary();
}

ShellHome::~ShellHome() = default;

QString ShellHome::settingsFile() const { return AppFolder::settingsFile(); }

void ShellHome::setSetting(const QString &section, const QString &key, const QString &value) const {
    TIniFile(settingsFile()).WriteString(section, key, value);
}

QString ShellHome::setting(const QString &section, const QString &key) const {
    return TIniFile(settingsFile()).ReadString(section, key, QStringLiteral("<none>"));
}

std::unique_ptr<TformMain> ShowMainWindow(const ShellHome &home, bool startupTip) {
    if (!startupTip)
        home.setSetting(QStringLiteral("View"), QStringLiteral("启动时显示提示"), QStringLiteral("0"));
    auto main = std::make_unique<TformMain>();
    main->SetCommandLine({});
    auto *recovery = new TformRecoveryProject(main.get(), main.get());
    main->SetRecoveryWindow(recovery);
    main->show();
    QCoreApplication::processEvents();
    return main;
}

} // namespace shelltest
