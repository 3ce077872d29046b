#pragma once
// Byte compares, the character tables behind them and the entry-name matcher.
// Names are matched as GB18030 bytes: a double-byte character is two bytes,
// "?" takes one byte, and case is folded for ASCII letters.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

// The four 256-byte tables of the case-blind compares. On this platform the
// sort order of single bytes is their value, so the rank tables are the
// identity and UseRankTables holds.
struct KARCharTables {
    unsigned char ToAnsiChars[256];
    unsigned char ToOemChars[256];
    unsigned char ToUpperChars[256];
    unsigned char ToLowerChars[256];
    bool UseRankTables;
};
const KARCharTables &KARTables();

// Byte compares: the difference of the first two differing bytes (unsigned),
// 0 when equal; a null pointer counts as an empty string.
int Q_PCompStr(const char *a, const char *b);
int Q_CompStrL(const char *a, const char *b, int maxL);
int Q_PCompText(const char *a, const char *b);
int Q_CompTextL(const char *a, const char *b, int maxL);
char *Q_PStrToAnsi(char *s);
char *Q_PStrToOem(char *s);
int Q_AnsiPCompStr(const char *a, const char *b);
int Q_AnsiCompStrL(const char *a, const char *b, int maxL);
int Q_AnsiPCompText(const char *a, const char *b);
int Q_AnsiCompTextL(const char *a, const char *b, int maxL);

// Wildcard match of a zero-terminated byte string against a pattern.
bool IsStrMatchPattern(const char *str, const char *pattern, bool ignoreCase);

// A mask prepared once for matching many entry names ("*.*" matches every
// name, "*." names without an extension, "abc." matches "abc"; an empty mask
// matches nothing). Names and mask are matched as GB18030 bytes; a name and
// a mask of ASCII characters alone (their GB18030 bytes are their
// characters) are matched as they are, without converting the name.
class KARNameMask {
public:
    explicit KARNameMask(const QString &mask);
    bool Matches(QStringView name) const;

private:
    QString mask_;     // "*.*" taken as "*", a final "." taken off
    QByteArray bytes_; // mask_ as GB18030
    bool empty_ = true;
    bool everything_ = false;
    bool endsWithDot_ = false;
    bool ascii_ = false;
};

// The masks of one search through a directory: a single mask with its
// exclusion, or the component's lists of masks.
struct KARSearchMasks {
    KARNameMask mask{QString()};
    KARNameMask exclusion{QString()};
    std::vector<KARNameMask> files;
    std::vector<KARNameMask> exclusions;
};

// An entry name against a mask, as KARNameMask matches it.
bool KARIsInternalFileMatchMask(const QString &name, const QString &mask);
// Entry names compared as the directory compares them: ignoring case.
bool KARSameText(const QString &a, const QString &b);
