#pragma once
// The settings file: an INI file in GB18030 (the form every copy of the
// program reads and writes), also used for "CustomDropDownList.ini", ".dpd"
// and ".prp" files.
//
// The object holds only the file name: every read looks at the file afresh
// (a file unchanged since this process parsed it is not parsed again:
// IniTextCache) and every write is one locked read-modify-write that
// replaces the file atomically, so several objects and several running
// copies on one file always see each other's writes and never half a file.
// A write that would leave the file as it is writes nothing.
//
// Reading and writing follow the rules of IniText, the file's text in
// memory.
//
// Failed writes raise EIniFileException; reads never raise (a missing or
// unreadable file reads as empty).
//
// No file is read or written beyond its bound: MaxFileBytes for the
// settings, far more than the program ever writes into them, and
// MaxListFileBytes for the list and property files, which hold what a clerk
// imports. A larger file reads as empty (the callers' defaults hold), its
// first read tells the clerk once, and no write replaces it: every write
// raises. A write whose result would be larger raises too.

#include "EIniFileException.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TIniFile {
public:
    // The bound of the settings file.
    static constexpr qint64 MaxFileBytes = 4 << 20;
    // The bound of "CustomDropDownList.ini", ".dpd" and ".prp" files, the
    // size of list and property files earlier versions imported.
    static constexpr qint64 MaxListFileBytes = 16 << 20;

    // The file fileName, read and written within maxBytes: MaxFileBytes for
    // the settings, MaxListFileBytes for a list or property file.
    explicit TIniFile(const QString &fileName, qint64 maxBytes = MaxFileBytes);

    QString FileName() const { return fileName_; }

    // The key's value, or def when the section or key is missing.
    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    // Sets the key, creating section and file as needed. Refuses (raises) an
    // empty key, a key with "=" or starting with "[" or ";", a section name
    // with "]", and line breaks anywhere: they would change other entries.
    void WriteString(const QString &section, const QString &ident, const QString &value);

    // A decimal, "$hex" or "0xhex" 32-bit integer; def when missing or not one.
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    void WriteInteger(const QString &section, const QString &ident, int value);

    // A non-zero integer or "true" is true, "0" or "false" false (any case);
    // def otherwise. Written as "1" or "0".
    bool ReadBool(const QString &section, const QString &ident, bool def) const;
    void WriteBool(const QString &section, const QString &ident, bool value);

    // A number with "." as decimal point whatever the locale; def when missing
    // or not a number. Written in the shortest form that reads back exactly.
    double ReadFloat(const QString &section, const QString &ident, double def) const;
    void WriteFloat(const QString &section, const QString &ident, double value);

    // A date and time as "yyyy-MM-dd HH:mm:ss" (also "yyyy/M/d", "T" between
    // date and time, seconds or the time left out); def when missing or not a
    // date. Written as "yyyy-MM-dd HH:mm:ss".
    QDateTime ReadDateTime(const QString &section, const QString &ident, const QDateTime &def) const;
    void WriteDateTime(const QString &section, const QString &ident, const QDateTime &value);

    // Replaces strings with the section's key names in file order.
    void ReadSection(const QString &section, QStringList &strings) const;
    // Replaces strings with the section's "name=value" lines in file order
    // (values as ReadString gives them).
    void ReadSectionValues(const QString &section, QStringList &strings) const;
    // Replaces strings with the names of all sections in file order.
    void ReadSections(QStringList &strings) const;
    // Replaces names with the names of all sections and keys with the key
    // names of each (keys[i] of names[i]), as ReadSections and ReadSection
    // give them, from one reading of the file.
    void ReadSectionsAndKeys(QStringList &names, QList<QStringList> &keys) const;

    // True when the file has a header of that section (even one without keys).
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;

    // Removes the section's header and all its lines (every header of that
    // name); nothing happens when it is missing.
    void EraseSection(const QString &section);
    // Removes the key's line (every line of that key); nothing happens when
    // it is missing. The section header stays, also when it is left empty.
    void DeleteKey(const QString &section, const QString &ident);

    // Kept for callers written for a buffered settings object; every write is
    // already on disk.
    void UpdateFile() {}

private:
    QString fileName_;
    qint64 maxBytes_;
};
