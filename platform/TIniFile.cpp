/*
 * Reads go through IniTextCache, which returns the parsed text of the file as it stands now,
 * within the size bound. Writes go through change, which takes SharedFileUpdate's lock, parses the
 * current bytes, applies one IniText edit and replaces the file only when the edit reports a
 * change. Each public writer first asks the current text whether the write would change anything
 * and returns early if not, so an unchanged setting costs no lock and no write. The typed readers
 * and writers convert to and from the text handled by ReadString and WriteString.
 */
#include "TIniFile.h"

#include "IniText.h"
#include "IniTextCache.h"
#include "SharedFileUpdate.h"

#include <QDir>
#include <QLocale>

#include <climits>
#include <memory>
#include <optional>

namespace {

// Runs edit on the parsed file under the lock; writes only when edit reports
// a change. A file over maxBytes is not written, nor a result over it: both
// raise, as does any other failure (EIniFileException).
void change(const QString &fileName, qint64 maxBytes, const std::function<bool(IniText &)> &edit) {
    // A file that is already over its bound is refused before the lock is taken, with the same
    // message used when it grows past the bound under the lock.
    if (const std::optional<qint64> size = IniTextCache::Refused(fileName, maxBytes))
        throw EIniFileException(IniTextCache::RefusedWriteText(fileName, *size, maxBytes));
    QString error;
    QByteArray written;
    std::shared_ptr<const IniText> text;
    std::optional<qint64> grownTo; // the file grew past the bound since it was looked at
    bool wouldPass = false;         // the result would pass the bound
    // The callback gets the file's bytes as they stand under the lock; returning nullopt writes
    // nothing, so the three refusals (the file grew, nothing changed, the result is too large) are
    // told apart afterwards through grownTo and wouldPass.
    const bool ok = SharedFileUpdate::apply(
        fileName,
        [&](const QByteArray &current, bool) -> std::optional<QByteArray> {
            // Checked again here because another copy may have grown the file after the Refused
            // check.
            if (current.size() > maxBytes) {
                grownTo = current.size();
                return std::nullopt;
            }
            // The parse is reused when the bytes match the cached ones; copying it lets the edit
            // run without touching the cached object.
            IniText ini(*IniTextCache::Parsed(fileName, current));
            if (!edit(ini))
                return std::nullopt;
            if (ini.bytes().size() > maxBytes) {
                wouldPass = true;
                return std::nullopt;
            }
            written = ini.bytes();
            // The edited text is kept so the cache can be given it after the write, and the next
            // read need not parse the file again.
            text = std::make_shared<const IniText>(std::move(ini));
            return written;
        },
        &error);
    if (!ok)
        throw EIniFileException(error);
    if (grownTo)
        throw EIniFileException(IniTextCache::RefusedWriteText(fileName, *grownTo, maxBytes));
    // The bound is shown in whole megabytes by shifting out 20 bits: MaxFileBytes shows as 4.
    if (wouldPass)
        throw EIniFileException(QStringLiteral("设置没有写入：写入后“%1”会大于 %2 MB。")
                                    .arg(QDir::toNativeSeparators(fileName))
                                    .arg(maxBytes >> 20));
    // text is set only when bytes were actually written, so an edit that changes nothing leaves
    // the cache as it was.
    if (text)
        IniTextCache::Wrote(fileName, written, text);
}

// A 32-bit integer in the forms the settings use: decimal with sign, "$hex"
// or "0xhex".
std::optional<int> toInteger(const QString &text) {
    // The sign is taken before the prefix, so "-$10" reads as -16.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    // A second sign after the prefix, as in "$-1" or "--1", is rejected here because toLongLong
    // would accept it.
    if (t.isEmpty() || t.startsWith(u'-') || t.startsWith(u'+'))
        return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    const qlonglong s = negative ? -v : v;
    // Unsigned hex up to 32 bits is taken bit for bit: "$FFFFFFFF" gives -1 and "0x80000000" gives
    // INT_MIN. Decimal 4294967295 is out of range, and ReadInteger then falls back to def.
    if (base == 16 && !negative && v <= 0xFFFFFFFFLL)
        return int(quint32(v)); // hex names the 32 bits
    if (s < INT_MIN || s > INT_MAX)
        return std::nullopt;
    return int(s);
}

} // namespace

TIniFile::TIniFile(const QString &fileName, qint64 maxBytes) : fileName_(fileName), maxBytes_(maxBytes) {}

QString TIniFile::ReadString(const QString &section, const QString &ident,
                             const QString &def) const {
    return IniTextCache::Current(fileName_, maxBytes_)->ReadString(section, ident, def);
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
    // This check comes before the no-change test, so such an entry raises even when it would match
    // what the file already holds.
    if (!IniText::Writable(section, ident, value))
        throw EIniFileException(QStringLiteral("设置项“[%1] %2”含有不能写入的字符，没有写入“%3”。")
                                    .arg(section, ident, QDir::toNativeSeparators(fileName_)));
    // A key that already stands so needs no write (a file that is not read
    // has no key).
    if (!IniTextCache::Current(fileName_, maxBytes_)->WouldChange(section, ident, value))
        return;
    change(fileName_, maxBytes_, [&](IniText &ini) { return ini.WriteString(section, ident, value); });
}

int TIniFile::ReadInteger(const QString &section, const QString &ident, int def) const {
    // A missing, empty or partly numeric value such as "12abc" fails toInteger, and def is
    // returned.
    return toInteger(ReadString(section, ident, QString())).value_or(def);
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value) {
    WriteString(section, ident, QString::number(value));
}

bool TIniFile::ReadBool(const QString &section, const QString &ident, bool def) const {
    const QString text = ReadString(section, ident, QString());
    // "true" and "false" are tested before integers; any other non-numeric text, "yes" for
    // instance, gives def.
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<int> v = toInteger(text);
    return v ? *v != 0 : def;
}

void TIniFile::WriteBool(const QString &section, const QString &ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString &section, const QString &ident, double def) const {
    const QString text = ReadString(section, ident, QString());
    bool ok = false;
    // The C locale fixes "." as the decimal point; an empty text fails to convert and gives def.
    const double v = QLocale::c().toDouble(text, &ok);
    return ok ? v : def;
}

void TIniFile::WriteFloat(const QString &section, const QString &ident, double value) {
    // The shortest round-trip form writes 0.1 as "0.1" rather than a long expansion.
    WriteString(section, ident, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

QDateTime TIniFile::ReadDateTime(const QString &section, const QString &ident,
                                 const QDateTime &def) const {
    QString text = ReadString(section, ident, QString()).trimmed();
    if (text.isEmpty())
        return def;
    // Normalising the separators lets four formats, tried from the most to the least precise,
    // accept slash dates and a "T" before the time; the one-letter patterns also accept
    // single-digit parts.
    text.replace(u'/', u'-').replace(u'T', u' ');
    static const char *const formats[] = {"yyyy-M-d H:m:s.z", "yyyy-M-d H:m:s", "yyyy-M-d H:m",
                                          "yyyy-M-d"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    return def;
}

void TIniFile::WriteDateTime(const QString &section, const QString &ident, const QDateTime &value) {
    // Only whole seconds are written; milliseconds are dropped, although the reader accepts them.
    WriteString(section, ident, value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TIniFile::ReadSection(const QString &section, QStringList &strings) const {
    strings = IniTextCache::Current(fileName_, maxBytes_)->ReadSection(section);
}

void TIniFile::ReadSectionValues(const QString &section, QStringList &strings) const {
    strings = IniTextCache::Current(fileName_, maxBytes_)->ReadSectionValues(section);
}

void TIniFile::ReadSections(QStringList &strings) const {
    strings = IniTextCache::Current(fileName_, maxBytes_)->ReadSections();
}

void TIniFile::ReadSectionsAndKeys(QStringList &names, QList<QStringList> &keys) const {
    IniTextCache::Current(fileName_, maxBytes_)->ReadSectionsAndKeys(names, keys);
}

bool TIniFile::SectionExists(const QString &section) const {
    return IniTextCache::Current(fileName_, maxBytes_)->SectionExists(section);
}

bool TIniFile::ValueExists(const QString &section, const QString &ident) const {
    return IniTextCache::Current(fileName_, maxBytes_)->ValueExists(section, ident);
}

void TIniFile::EraseSection(const QString &section) {
    // Nothing to erase, nothing written; but a file too large to be read
    // cannot be seen to hold nothing, and its write raises.
    if (!IniTextCache::Current(fileName_, maxBytes_)->WouldErase(section) &&
        !IniTextCache::Refused(fileName_, maxBytes_))
        return;
    change(fileName_, maxBytes_, [&](IniText &ini) { return ini.EraseSection(section); });
}

// As in EraseSection: an absent key writes nothing, except for an over-bound file, whose write
// raises in change.
void TIniFile::DeleteKey(const QString &section, const QString &ident) {
    if (!IniTextCache::Current(fileName_, maxBytes_)->WouldDelete(section, ident) &&
        !IniTextCache::Refused(fileName_, maxBytes_))
        return;
    change(fileName_, maxBytes_, [&](IniText &ini) { return ini.DeleteKey(section, ident); });
}
