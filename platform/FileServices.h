#pragma once
// File attributes, file times and free disk space in the terms the program
// uses (the Windows attribute bits), mapped onto the file system here.
//
// Attributes: faReadOnly when the owner may not write the file, faHidden
// when its name starts with ".", faDirectory for a folder, faArchive for
// every other file (as a freshly written file has it). Setting faReadOnly
// removes every write permission; setting it off (faNormal, or any set
// without faReadOnly) gives the owner write permission back. The other bits
// cannot be set here and are ignored.

#include <QDateTime>
#include <QString>

class FileServices {
public:
    enum : int {
        faReadOnly = 0x01,
        faHidden = 0x02,
        faSysFile = 0x04,
        faVolumeID = 0x08,
        faDirectory = 0x10,
        faArchive = 0x20,
        faNormal = 0x80,
    };

    // The attribute bits of path, -1 when it does not exist.
    static int FileGetAttr(const QString &path);
    // True for a file (not a folder) marked read-only. Told by its mode
    // bits, not by a test for write access, which a process of the
    // administrator always passes.
    static bool IsReadOnlyFile(const QString &path);
    // Sets the read-only state from attr; false when path does not exist or
    // its permissions cannot be changed.
    static bool FileSetAttr(const QString &path, int attr);

    // The last-write time of path (local time), invalid when it does not exist.
    static QDateTime FileAge(const QString &path);
    // Sets the last-write time of a file; false on failure.
    static bool FileSetDate(const QString &path, const QDateTime &time);

    // Bytes the user may still write on the volume that holds path; -1 when
    // it cannot be told.
    static qint64 DiskFree(const QString &path);
    // For tests: from now on DiskFree answers `bytes` for every path whose
    // volume it can tell, as on a nearly full disk. A negative value ends it.
    static void SetDiskFreeForTests(qint64 bytes);

    // A size as the messages give it ("812 字节", "65.0 MB（68157440 字节）").
    static QString SizeText(qint64 bytes);
};
