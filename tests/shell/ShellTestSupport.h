#pragma once
// Test support for the shell: a private program home (application folder
// with the shipped library, key store, temporary folder and desktop data
// folder) and helpers to make and read settings.

#include "TestHome.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

class TformMain;
class TformRecoveryProject;

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace shelltest {

// Sets an environment variable while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    QByteArray old_;
    bool had_;
};

// A home for one test: TestHome with the shipped library installed, its own
// TMPDIR (the program's temporary folder and the record of running copies)
// and XDG_DATA_HOME.
class ShellHome {
public:
    ShellHome();
    ~ShellHome();

    QString path() const { return home.path(); }
    QString file(const QString &name) const { return home.file(name); }
    QString settingsFile() const;
    // Writes a key of the settings file.
    void setSetting(const QString &section, const QString &key, const QString &value) const;
    QString setting(const QString &section, const QString &key) const;

    TestHome home;
    QTemporaryDir temp;
    QTemporaryDir data;
    std::unique_ptr<ScopedEnv> tmpdir, xdgData;
};

// A main window as the program makes it (with its recovery window), shown
// with no command line; the start-up tip is switched off unless wanted.
std::unique_ptr<TformMain> ShowMainWindow(const ShellHome &home, bool startupTip = false);

} // namespace shelltest
