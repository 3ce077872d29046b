/*
 * Turns file paths into stored entry names and reads name bytes and MS-DOS times back. Paths are
 * expanded against a base folder with "." and ".." resolved, split into folder and name, and cut
 * down by the store-path mode to the name kept in the archive. Name and comment bytes are UTF-8 or
 * GB18030 by flag bit 11, and decoding falls back to UTF-8 for unflagged UTF-8 bytes. DosTimes
 * caches zone offsets per local hour. FoldedName gives the key for case-blind lookups, and
 * IsUnsafeEntryName rejects names that would leave the extraction folder.
 */
#include "KARNames.h"

#include "Gb18030.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace KAR {

namespace {

bool isSep(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// A drive is a letter and ":" as the first two characters, so "C:x" counts and "1:x" does not.
bool hasDrive(const QString &p) {
    return p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter();
}

// Splits a full path into its root ("X:/", "//", "/" or "") and the rest.
void splitRoot(const QString &p, QString &root, QString &rest) {
    if (hasDrive(p)) {
        // The root is "X:" plus "/" even without a separator after the drive: "C:x" gives root
        // "C:/" and rest "x".
        root = p.left(2) + QLatin1Char('/');
        rest = p.mid(2);
    } else if (p.size() >= 2 && isSep(p.at(0)) && isSep(p.at(1))) {
        // Both leading separators of a server name become "//", so "\\srv\s" gives root "//" and
        // rest "srv\s".
        root = QStringLiteral("//");
        rest = p.mid(2);
    } else if (!p.isEmpty() && isSep(p.at(0))) {
        root = QStringLiteral("/");
        rest = p.mid(1);
    } else {
        root.clear();
        rest = p;
    }
}

} // namespace

// A "//" server name starts with a separator and so counts as absolute too.
bool IsAbsolutePath(const QString &path) {
    return hasDrive(path) || (!path.isEmpty() && isSep(path.at(0)));
}

QString ResolveBaseDir(const QString &base) {
    QString b = base;
    if (b.isEmpty())
        b = QDir::currentPath();
    else if (!b.contains(QLatin1Char(':'))) {
        QFileInfo fi(b);
        if (fi.isDir())
            b = fi.absoluteFilePath();
    }
    b.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!b.endsWith(QLatin1Char('/')))
        b += QLatin1Char('/');
    return b;
}

QString ExpandAgainstDir(const QString &path, const QString &dir) {
    QString full;
    // Drive and server paths are already complete. A path with one leading separator takes only
    // dir's drive, if dir has one: "/x" against "C:/a/" gives "C:/x".
    if (hasDrive(path) || (path.size() >= 2 && isSep(path.at(0)) && isSep(path.at(1))))
        full = path;
    else if (!path.isEmpty() && isSep(path.at(0)))
        full = hasDrive(dir) ? dir.left(2) + path : path;
    else {
        full = dir;
        if (!full.isEmpty() && !isSep(full.back()))
            full += QLatin1Char('/');
        full += path;
    }
    full.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString root, rest;
    splitRoot(full, root, rest);
    QStringList out;
    // E.g. "../x" against "C:/a/b/" gives "C:/a/b/../x", root "C:/" and parts "", "a", "b", "..",
    // "x". The out list ends as "a", "x", and the result is "C:/a/x".
    const QStringList parts = rest.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString &c = parts.at(i);
        if (c == QLatin1String("..")) {
            // A ".." with nothing left to remove is dropped, so the result never climbs above its
            // root.
            if (!out.isEmpty())
                out.removeLast();
        } else if (c == QLatin1String(".")) {
            continue;
        } else if (c.isEmpty() && i + 1 < parts.size()) {
            continue;
        } else {
            out << c;
        }
    }
    return root + out.join(QLatin1Char('/'));
}

QString ExtractFilePath(const QString &path) {
    // Scans back for the last separator of either kind. With none, a drive prefix is the folder
    // part, so "C:f" gives "C:" here and "f" from ExtractFileName.
    for (int i = static_cast<int>(path.size()) - 1; i >= 0; --i)
        if (isSep(path.at(i)))
            return path.left(i + 1);
    return hasDrive(path) ? path.left(2) : QString();
}

QString ExtractFileName(const QString &path) {
    return path.mid(ExtractFilePath(path).size());
}

QByteArray EncodeEntryName(const QString &name, quint16 flags) {
    return (flags & 0x0800) ? name.toUtf8() : Gb18030::encode(name);
}

// Text bytes up to the first zero byte: UTF-8 with flag bit 11, else
// GB18030; bytes that are not GB18030 but valid UTF-8 (Info-ZIP and other
// Unix writers store UTF-8 without the flag) read as UTF-8.
QString DecodeEntryText(const QByteArray &bytes, quint16 flags) {
    // Plain ASCII without a zero byte reads alike in every code page.
    if (!bytes.isEmpty() &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return c != 0 && static_cast<uchar>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    // The ASCII shortcut above already rejects any zero byte, so only mixed bytes reach the cut.
    QByteArray b = bytes;
    const int zero = b.indexOf('\0');
    if (zero >= 0)
        b.truncate(zero);
    if (flags & 0x0800)
        return QString::fromUtf8(b);
    const QString s = Gb18030::decode(b);
    // UTF-8 is tried only when GB18030 gave a replacement character that re-encoding does not turn
    // back into the same bytes. The stateless decoder reports malformed UTF-8 through hasError,
    // and in that case the GB18030 text is kept.
    if (s.contains(QChar(0xFFFD)) && Gb18030::encode(s) != b) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString u = utf8(b);
        if (!utf8.hasError())
            return u;
    }
    return s;
}

QString DecodeEntryName(const QByteArray &bytes, quint16 flags) {
    QString s = DecodeEntryText(bytes, flags);
    if (s.contains(QLatin1Char('\\')))
        s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

quint32 DateTimeToDos(const QDateTime &dt) {
    // An invalid date-time stands for the current time.
    QDateTime t = dt.isValid() ? dt.toLocalTime() : QDateTime::currentDateTime();
    QDate d = t.date();
    QTime tm = t.time();
    // Dates are clamped to the range a 7-bit year count from 1980 can hold.
    if (d.year() < 1980) {
        d = QDate(1980, 1, 1);
        tm = QTime(0, 0);
    } else if (d.year() > 2107) {
        d = QDate(2107, 12, 31);
        tm = QTime(23, 59, 58);
    }
    // Year-1980, month and day take 7, 4 and 5 bits; hour, minute and seconds/2 take 5, 6 and 5.
    // 2024-03-15 13:45:31 gives date 44*512+3*32+15 = 22639 and time 13*2048+45*32+15 = 28079, and
    // the odd second is lost.
    const quint32 date = static_cast<quint32>((d.year() - 1980) * 512 + d.month() * 32 + d.day());
    const quint32 time = static_cast<quint32>(tm.hour() * 2048 + tm.minute() * 32 + tm.second() / 2);
    return (date << 16) | time;
}

namespace {

std::pair<QDate, QTime> dosDateAndTime(quint16 date, quint16 time) {
    // Out-of-range fields are made readable, not rejected: a zero month or day becomes 1, and
    // hours, minutes and doubled seconds wrap (seconds field 31 reads as 2). A date that is still
    // invalid, like February 30, becomes 1980-01-01; after the wraps the time is always valid.
    const QDate d(1980 + (date >> 9), qMax(1, (date >> 5) & 0x0F), qMax(1, date & 0x1F));
    const QTime t((time >> 11) % 24, ((time >> 5) & 0x3F) % 60, ((time & 0x1F) * 2) % 60);
    return {d.isValid() ? d : QDate(1980, 1, 1), t.isValid() ? t : QTime(0, 0)};
}

} // namespace

QDateTime DosToDateTime(quint16 date, quint16 time) {
    const auto [d, t] = dosDateAndTime(date, time);
    return QDateTime(d, t);
}

QDateTime DosTimes::operator()(quint16 date, quint16 time) {
    const auto [d, t] = dosDateAndTime(date, time);
    if (!zone_.isValid())
        return QDateTime(d, t);
    // The key is the DOS date word above a 5-bit hour (0 to 23), one key per local hour.
    const quint32 hour = (quint32(date) << 5) | quint32(t.hour());
    auto known = hourOffsets_.constFind(hour);
    if (known == hourOffsets_.cend()) {
        // The offset is sampled at the hour's first and last second. If the two differ, a daylight
        // saving change falls inside the hour, and the int minimum marks the hour so it goes
        // through the zone on every call.
        const int first = QDateTime(d, QTime(t.hour(), 0), zone_).offsetFromUtc();
        const int last = QDateTime(d, QTime(t.hour(), 59, 59), zone_).offsetFromUtc();
        known = hourOffsets_.insert(hour, first == last ? first : std::numeric_limits<int>::min());
    }
    if (*known == std::numeric_limits<int>::min()) // the hour of a change
        return QDateTime(d, t, zone_);
    // The wall time is read as UTC and moved back by the offset, giving the same instant without a
    // zone lookup: with an offset of +3600, local 12:00 becomes 11:00 UTC.
    return QDateTime(d, t, Qt::UTC).addSecs(-*known);
}

QString FoldedName(const QString &name) {
    const char16_t *chars = reinterpret_cast<const char16_t *>(name.utf16());
    const qsizetype length = name.size();
    qsizetype first = length; // the first capital
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = chars[i];
        // Any non-ASCII character hands the whole name to the Unicode fold.
        if (c >= 0x80)
            return name.toCaseFolded();
        // first only records whether any capital was met; the copy below lowers every capital from
        // the start.
        if (first == length && c >= u'A' && c <= u'Z')
            first = i;
    }
    if (first == length)
        return name;
    QString folded(length, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = chars[i];
        out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return folded;
}

bool IsUnsafeEntryName(const QString &name) {
    // A ":" elsewhere than after a drive letter is part of a name here.
    if (name.isEmpty() || IsAbsolutePath(name))
        return true;
    // A ".." between separators (either kind) or the ends.
    for (qsizetype at = name.indexOf(QLatin1String("..")); at >= 0; at = name.indexOf(QLatin1String(".."), at + 1)) {
        const auto separator = [](QChar c) { return c == u'/' || c == u'\\'; };
        // A ".." must fill a whole component: "a/../b", "..\x" and "a/.." are caught, while
        // "a..b", "..x" and "x.." are not. Searching on from at + 1 checks overlapping runs such
        // as "...".
        if ((at == 0 || separator(name.at(at - 1))) && (at + 2 == name.size() || separator(name.at(at + 2))))
            return true;
    }
    return false;
}

} // namespace KAR

QString MakeStoredName(const QString &path, const QString &resolvedBase, TKARStorePathMode mode) {
    using namespace KAR;
    QString base = resolvedBase;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // A relative path is placed inside base. A trailing "/" is dropped except for a bare "/", and
    // a final "." goes, so "file." is stored as "file".
    QString full = ExpandAgainstDir(path, base);
    if (full.endsWith(QLatin1Char('/')) && full.size() > 1)
        full.chop(1);
    if (full.endsWith(QLatin1Char('.')))
        full.chop(1);

    QString name;
    switch (mode) {
    case spNoPath:
        name = ExtractFileName(full);
        break;
    case spRelativePath: {
        // The base prefix is matched ignoring case only for drive bases. With base "/home/u/",
        // "docs/a.txt" gives "docs/a.txt"; a path outside the base keeps its full form and loses
        // only its root below.
        const Qt::CaseSensitivity cs = hasDrive(base) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        name = full.startsWith(base, cs) ? full.mid(base.size()) : full;
        break;
    }
    case spFullPath:
    case spFullPathWithDrive:
        name = full;
        break;
    }
    // Every mode except spFullPathWithDrive strips the root: a "C:" drive, or a server name
    // through its next separator, then one leading separator. So "//srv/share/x" gives "share/x"
    // and "/home/u/a" gives "home/u/a".
    if (mode != spFullPathWithDrive) {
        if (hasDrive(name)) {
            name = name.mid(2);
        } else {
            int dbl = -1;
            for (int i = 0; i + 1 < name.size(); ++i)
                if (isSep(name.at(i)) && isSep(name.at(i + 1))) {
                    dbl = i;
                    break;
                }
            if (dbl >= 0) {
                int next = dbl + 2;
                while (next < name.size() && !isSep(name.at(next)))
                    ++next;
                // With no separator after the server name, next equals the length and the name
                // becomes empty.
                name = name.mid(next + 1);
            }
        }
        if (!name.isEmpty() && isSep(name.at(0)))
            name.remove(0, 1);
    }
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}
