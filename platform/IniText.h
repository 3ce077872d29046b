#pragma once
// The text of a settings file in memory: what TIniFile reads from the file
// and what its writes change before the file is replaced.
//
// Reading follows the common INI rules: sections and keys keep file order;
// section and key names match without regard to letter case; blanks around
// names and values are dropped and a value enclosed in a pair of equal quote
// characters (' or ") loses them; the first of several equal keys counts;
// lines before the first section, comment lines (";") and malformed lines are
// skipped. Writing keeps every other line of the file byte for byte, puts a
// new key after the last entry of its section and a new section at the end,
// and ends every line with CR LF. The text is GB18030.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class IniText {
public:
    explicit IniText(const QByteArray &bytes);
    QByteArray bytes() const;

    // The key's value, or def when the section or key is missing.
    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    // The section's key names in file order.
    QStringList ReadSection(const QString &section) const;
    // The section's "name=value" lines in file order (values as ReadString
    // gives them).
    QStringList ReadSectionValues(const QString &section) const;
    // The names of all sections in file order.
    QStringList ReadSections() const;
    // Replaces names with ReadSections and keys with the ReadSection of each
    // (keys[i] of names[i]), in one pass over the text.
    void ReadSectionsAndKeys(QStringList &names, QList<QStringList> &keys) const;
    // True when the text has a header of that section (even one without keys).
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;

    // Whether an entry can be written: not an empty key, a key with "=" or
    // starting with "[" or ";", a section name with "]", nor line breaks
    // anywhere: they would change other entries.
    static bool Writable(const QString &section, const QString &ident, const QString &value);
    // Sets the key of a writable entry, creating the section as needed;
    // false when the key already stood so and nothing changed.
    bool WriteString(const QString &section, const QString &ident, const QString &value);
    // Removes the section's header and all its lines (every header of that
    // name); false when it is missing.
    bool EraseSection(const QString &section);
    // Removes the key's line (every line of that key); false when it is
    // missing. The section header stays, also when it is left empty.
    bool DeleteKey(const QString &section, const QString &ident);

private:
    // One line: its bytes as they stand, and what they mean.
    struct Line {
        enum Type { Other, Section, Key };
        QByteArray raw;
        Type type = Other;
        QString name;  // section or key name, trimmed
        QString value; // key value, trimmed and unquoted
    };

    static Line parse(const QByteArray &raw);
    static bool same(const QString &a, const QString &b);
    // A name's form under which names that are the same compare equal.
    static QString caseKey(const QString &name);
    // Index of the first header of the section, or -1.
    qsizetype findSection(const QString &section) const;
    // One past the last line of the section that starts at header.
    qsizetype sectionEnd(qsizetype header) const;
    const Line *findKey(const QString &section, const QString &ident) const;
    // Key lines of the first header of the section, first of equal names only.
    std::vector<const Line *> keys(const QString &section) const;

    // Lines are parsed one by one so that a line the program does not
    // understand is kept byte for byte when the text is written.
    std::vector<Line> lines_;
};
