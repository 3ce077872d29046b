#pragma once
// The key store's file: one UTF-8 text file per user that holds the keys and
// values TRegistry offers (in place of the Windows registry). Each key is a
// section "[ROOT\path\to\key]"; each value a line "name=type:data" with type
// "sz" (text), "dword" (32-bit integer, decimal) or "hex" (bytes). Names and
// texts are percent-encoded where a character would break the line structure
// ("%", line breaks and other control characters; in names also "=", "[",
// "]", ";" and "\"). The default value has the empty name.
//
// The file is $PALVEN_REGISTRY when that is set (read at every access), else
// "palven/registry.ini" under the user's config folder. A snapshot is read
// without a lock (the file is always replaced whole); changes go through
// update(), which holds the lock file around read, change and atomic replace,
// so two running copies writing at once lose nothing. A store that holds no
// value before or after a change is written without a sync: its keys alone
// are made again when lost.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class RegistryStore {
public:
    enum class Type { String, Integer, Binary };

    struct Value {
        QString name;
        Type type = Type::String;
        QByteArray data; // String: UTF-8; Integer: 4 bytes little-endian; Binary: the bytes
    };

    struct Key {
        QString path; // full path with the root name, as first spelled
        QList<Value> values;
    };

    // The key store file in use now.
    static QString fileName();

    // A snapshot of the file; empty when it is missing or unreadable.
    static RegistryStore load();

    // Runs edit on the current content under the lock and writes the result
    // when edit returns true. False (with *error) when the file cannot be
    // locked, read or written; the file is then unchanged.
    static bool update(const std::function<bool(RegistryStore &)> &edit, QString *error = nullptr);

    static RegistryStore parse(const QByteArray &bytes);
    QByteArray serialize() const;

    // Keys by full path ("HKEY_LOCAL_MACHINE\SOFTWARE\..."), without regard
    // to letter case. A root path alone always exists.
    bool exists(const QString &path) const;
    Key *find(const QString &path);
    const Key *find(const QString &path) const;
    // Creates the key and its missing parents; returns it.
    Key &create(const QString &path);
    // Removes the key with all its subkeys; false when it does not exist or
    // is a root.
    bool remove(const QString &path);
    // Names of the direct subkeys, sorted without regard to letter case.
    QStringList subkeys(const QString &path) const;
    // Whether any key holds a value.
    bool hasValues() const;

    static const Value *findValue(const Key &key, const QString &name);
    static Value *findValue(Key &key, const QString &name);

private:
    static QString lookup(const QString &path) { return path.toUpper(); }
    QMap<QString, Key> keys_;
};
