#pragma once
// The key store in place of the Windows registry: keys under root keys, each
// with named values of text, integer or binary data, kept in one file per
// user (RegistryStore). The program keeps its recent lists and the entries of
// open projects here.
//
// Like the class it stands for, a TRegistry object has at most one key open
// at a time. A key path that starts with "\" is taken from the root key; any
// other path is taken below the open key (or from the root when none is
// open). Key and value names match without regard to letter case; subkey
// names are listed in sorted order, value names in the order of creation.
//
// Every call reads the file afresh and every change is written at once (a
// locked read-modify-write with atomic replace), so two running copies see
// each other's changes and lose none of them.
//
// Failures: OpenKey, KeyExists, DeleteKey, DeleteValue report by result
// (LastError says why a change failed).
// ReadString gives "" for a missing value. The typed reads raise
// ERegistryException for a missing value or one of another type; every write
// raises it when no key is open, the key was opened read-only or has been
// deleted meanwhile, or the file cannot be written.

#include "ERegistryException.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

enum HKEY : quint32 {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
};

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
public:
    explicit TRegistry(HKEY rootKey = HKEY_CURRENT_USER);
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    // The root key; changing it closes the open key.
    HKEY RootKey() const { return root_; }
    void SetRootKey(HKEY rootKey);

    // Path of the open key below the root, without a leading "\" ("" when
    // none is open or the root itself is open).
    QString CurrentPath() const { return open_ ? path_ : QString(); }
    bool IsOpen() const { return open_; }

    // Opens the key (closing the one open before); when it does not exist it
    // is created with its missing parents if canCreate is true, else the
    // result is false and nothing changes.
    bool OpenKey(const QString &key, bool canCreate);
    // Opens an existing key for reading only.
    bool OpenKeyReadOnly(const QString &key);
    // Why the last change through this object could not be written, in
    // Chinese with the store's file ("没有写入的权限，不能写入“…”。"); empty
    // when none failed.
    QString LastError() const { return lastError_; }
    // Makes sure the key exists (relative as for OpenKey) without opening
    // it; false only when it cannot be created.
    bool CreateKey(const QString &key);
    void CloseKey();

    bool KeyExists(const QString &key) const;
    // Deletes the key with all its subkeys and values; false when it does not
    // exist, is a root, or the file cannot be written.
    bool DeleteKey(const QString &key);
    bool HasSubKeys() const;
    // Replace strings with the open key's subkey names / value names.
    void GetKeyNames(QStringList &strings) const;
    void GetValueNames(QStringList &strings) const;

    bool ValueExists(const QString &name) const;
    bool DeleteValue(const QString &name);
    // rdUnknown when the value does not exist.
    TRegDataType GetDataType(const QString &name) const;
    // Bytes of the value's data (text as UTF-16 with its terminating zero, as
    // the original reports it); -1 when the value does not exist.
    int GetDataSize(const QString &name) const;

    QString ReadString(const QString &name) const;
    void WriteString(const QString &name, const QString &value);
    int ReadInteger(const QString &name) const;
    void WriteInteger(const QString &name, int value);
    bool ReadBool(const QString &name) const;
    void WriteBool(const QString &name, bool value);
    // Floats and date-times are kept as 8 binary bytes (a little-endian
    // double; a date-time as its DateTimeNumber).
    double ReadFloat(const QString &name) const;
    void WriteFloat(const QString &name, double value);
    QDateTime ReadDateTime(const QString &name) const;
    void WriteDateTime(const QString &name, const QDateTime &value);
    QByteArray ReadBinaryData(const QString &name) const;
    void WriteBinaryData(const QString &name, const QByteArray &data);

    // The file that holds the key store now.
    static QString FileName();

private:
    QString resolve(const QString &key) const;
    QString fullPath(const QString &relative) const;
    void write(const QString &name, int type, const QByteArray &data);
    QByteArray readTyped(const QString &name, int type) const;

    HKEY root_;
    QString path_;
    bool open_ = false;
    bool readOnly_ = false;
    QString lastError_;
};
