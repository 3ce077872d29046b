#pragma once
// A private folder for one piece of work in the program's temporary folder
// (TempFolder): "<prefix>XXXXXX", removed with all it holds when the object
// goes. While it lives it holds a lock of its process inside, so that a
// later start tells the folders that runs which ended abnormally left
// behind (plain copies of worksheets among them) from those a running copy
// still uses: RemoveLeftovers.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QLockFile;

class ScratchFolder {
public:
    // prefix is one of Prefixes().
    explicit ScratchFolder(const QString &prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }
    // Why the folder could not be made.
    QString errorString() const { return dir_.errorString(); }

    // The kinds of scratch folder the program makes.
    static const QStringList &Prefixes();
    // Removes the scratch folders in the temporary folder whose run has
    // ended: named by a prefix and six letters or digits, no link, with a
    // lock that no running copy holds. One without a lock (made by an
    // earlier version, or being made this moment) goes once it is an hour
    // old. The number removed.
    static int RemoveLeftovers();

private:
    QTemporaryDir dir_;
    std::unique_ptr<QLockFile> lock_; // let go before the folder goes
};
