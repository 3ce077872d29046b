#pragma once
// Exchange archives: a worksheet travels as a ".kwt" archive (one "*.cll"
// workbook entry), a template as a ".kwm" archive (workbook entry "cell");
// both carry the "property" entry describing the node they came from. A
// worksheet archive also carries the worksheet's sketch drawings, one entry
// "sketch!<cell part>" each; an archive without them reads as one whose
// worksheet has no sketches.
//
// "property" holds three GB18030 lines, each ending in CR LF:
// "parent=" Fpt, "origin=" OriginPt, "title=" the node's caption. Names are
// read without regard to case; a missing line reads as empty, a key that
// does not convert as 0.

#include <QByteArray>
#include <QString>

#include <map>

struct ExchangeProperty {
    double parent = 0;
    double origin = 0;
    QString title;
};

namespace ExchangeArchive {

inline const QString PropertyEntry = QStringLiteral("property");
// The workbook entry of a template archive.
inline const QString TemplateEntry = QStringLiteral("cell");
// The workbook entry of a worksheet archive is the first entry matching this.
inline const QString WorksheetMask = QStringLiteral("*.cll");
// A sketch entry is this followed by the sketch's cell part.
inline const QString SketchPrefix = QStringLiteral("sketch!");

// Sketch drawings by cell part ("<sheet>!<label>[!n]").
using Sketches = std::map<QString, QByteArray>;

QByteArray PropertyBytes(const ExchangeProperty &property);
ExchangeProperty ReadProperty(const QByteArray &bytes);

// Writes an archive holding workbook under entryName, "property" and the
// sketches. An existing file at path is replaced only by a complete
// archive. Raises on failure (the target then is as it was).
void Write(const QString &path, const QString &entryName, const QByteArray &workbook,
           const ExchangeProperty &property, const Sketches &sketches = {});

// The most one read of an archive takes into memory, all its entries
// together (each also costs EntryCost): as much as one entry read into
// memory may take, hundreds of times what a worksheet with its sketches
// holds, so that a small hostile file cannot make an import take more.
inline constexpr quint64 ReadBudget = 64ull * 1024 * 1024;
inline constexpr quint64 EntryCost = 1024;

// An archive weighed entry by entry as Read weighs it, so that what an
// export writes can be imported again.
class Weight {
public:
    // Adds an entry of size bytes; false once the entries are too heavy
    // together.
    bool Add(quint64 size) {
        total_ += size + EntryCost;
        return total_ <= ReadBudget;
    }

private:
    quint64 total_ = 0;
};

// Reads the first entry matching workbookMask and "property" from the
// archive at path, and, when sketches is given, the sketch entries. False
// when either of the first two is missing; raises when the file is no
// readable archive, EProjectError (the file called damaged) before anything
// is decoded when an entry is larger than a read into memory takes, a
// sketch larger than a sketch file may be (the entry named), or the entries
// together larger than ReadBudget.
bool Read(const QString &path, const QString &workbookMask, QByteArray &workbook, ExchangeProperty &property,
          Sketches *sketches = nullptr);

} // namespace ExchangeArchive
