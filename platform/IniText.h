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
//
// The file is decoded once and its names are indexed, so that a text of any
// shape (one huge line, a million keys in one section, a million sections)
// takes time and memory in proportion to its size, and every look-up after
// that costs about as much as the name looked up.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class IniText {
public:
    // bytes is kept as it is (shared, never changed).
    explicit IniText(const QByteArray &bytes);
    QByteArray bytes() const;
    // The memory the text takes for its lines, in bytes (also what it still
    // keeps of lines since replaced or removed).
    qsizetype HeldBytes() const;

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
    // Whether WriteString would change the text (the key does not already
    // stand so).
    bool WouldChange(const QString &section, const QString &ident, const QString &value) const;
    // Sets the key of a writable entry, creating the section as needed;
    // false when the key already stood so and nothing changed.
    bool WriteString(const QString &section, const QString &ident, const QString &value);
    // Removes the section's header and all its lines (every header of that
    // name); false when it is missing.
    bool EraseSection(const QString &section);
    // Whether EraseSection would change the text.
    bool WouldErase(const QString &section) const;
    // Removes the key's line (every line of that key); false when it is
    // missing. The section header stays, also when it is left empty.
    bool DeleteKey(const QString &section, const QString &ident);
    // Whether DeleteKey would change the text.
    bool WouldDelete(const QString &section, const QString &ident) const;

private:
    // One line: its bytes as they stand, and what they mean. The views point
    // into the stores below, which hold every byte and character the lines
    // were made of (until settle drops what is no longer used) and are never
    // changed, so copies of the text share them.
    struct Line {
        enum Type : quint8 { Other, Section, Key };
        QByteArrayView raw;
        QStringView name;  // section or key name, trimmed
        QStringView value; // key value, trimmed and unquoted
        size_t hash = 0;   // nameHash of name (sections and keys)
        Type type = Other;
        // The first header of its name, or the first key of its name in its
        // block: the one that counts.
        bool first = false;
    };
    // A name in the index: the hash of its folded form, the header of the
    // block it is in (keys; -1 for headers) and its line.
    struct Named {
        size_t hash;
        qsizetype block;
        qsizetype line;
        bool operator<(const Named &o) const {
            return block != o.block ? block < o.block : hash != o.hash ? hash < o.hash : line < o.line;
        }
    };

    static Line parse(QByteArrayView raw, QStringView text);
    // A new line of these bytes, kept in the stores.
    Line own(const QByteArray &raw);
    static bool same(QStringView a, QStringView b);
    // The hash under which names that are the same are equal.
    static size_t nameHash(QStringView name);
    // Rebuilds the index and the lines' first marks after the lines changed.
    void reindex();
    // What follows every change of the lines: reindex, or parse the lines
    // afresh once the stores hold well more than the lines still use, so
    // that a text's memory, and the cost of copying it, stay in proportion
    // to its content however many lines were written before.
    void settle();
    // The first of the index entries of block with the name's hash whose line
    // is named so, or -1.
    qsizetype firstNamed(const std::vector<Named> &index, qsizetype block, QStringView name) const;
    // Index of the first header of the section, or -1.
    qsizetype findSection(QStringView section) const;
    // One past the last line of the section that starts at header.
    qsizetype sectionEnd(qsizetype header) const;
    const Line *findKey(QStringView section, QStringView ident) const;
    // Key lines of the block of header, first of equal names only.
    std::vector<const Line *> keys(qsizetype header) const;

    // Lines are parsed one by one so that a line the program does not
    // understand is kept byte for byte when the text is written.
    std::vector<Line> lines_;
    QList<QByteArray> rawStore_;
    QList<QString> textStore_;
    std::vector<Named> sections_; // every header
    std::vector<Named> keys_;     // every key line below a header
};
