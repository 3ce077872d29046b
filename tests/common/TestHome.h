#pragma once
// A private application folder and key-store file for one test: PALVEN_HOME
// and PALVEN_REGISTRY point into a fresh temporary folder while the object
// lives, and are restored afterwards.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    // The application folder (holds lib/, img/, project/, palven.INI ...).
    QString path() const { return dir_.path(); }
    // A path inside the application folder.
    QString file(const QString &name) const { return dir_.filePath(name); }

    // Copies the template library the build made (lib/ and img/ beside the
    // executables) into the application folder; false when the build has
    // none yet.
    bool installLibrary() const;

    // A file's bytes (empty when it cannot be read), and writing them over
    // whatever is there (false when the file cannot be written).
    static QByteArray readBytes(const QString &path);
    static bool writeBytes(const QString &path, const QByteArray &bytes);

private:
    QTemporaryDir dir_;
    QByteArray oldHome_, oldRegistry_;
    bool hadHome_, hadRegistry_;
};
