// Temporary names, folders, folder deletion and small text and system tests.

#include "Utility.h"

#include "AppFolder.h"
#include "FolderRemoval.h"
#include "TIniFile.h"
#include "TempFolder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QToolBar>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <limits>

// Names are drawn from the process-wide generator, seeded once from the
// system's entropy: two draws in the same second differ, so callers that
// draw again while a name exists find a free one at once.
QString RandomLetters(int n) {
    QString letters;
    // qMax keeps a negative n away from reserve; the loop then runs zero times and the result is
    // empty.
    letters.reserve(qMax(n, 0));
    for (int i = 0; i < n; ++i)
        letters.append(QChar(u'A' + QRandomGenerator::global()->bounded(26)));
    return letters;
}

QString MakeTempFileName(const QString &ext) {
    const QString folder = GetTempFolder();
    auto *random = QRandomGenerator::global();
    // The first try is a decimal number from 0 to 65534, e.g. "1234.cll" for ext "cll".
    QString candidate = folder + QString::number(random->bounded(65535)) + u'.' + ext;
    // exists follows links, so a link that points nowhere reports false; isSymLink makes such a
    // dangling link count as taken too.
    while (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink()) {
        // Each retry joins two numbers written as four zero-padded hexadecimal digits each and
        // upper-cased, e.g. 255 and 6699 give "00FF1A2B".
        candidate = folder + QStringLiteral("%1%2")
                                 .arg(random->bounded(65535), 4, 16, QLatin1Char('0'))
                                 .arg(random->bounded(65535), 4, 16, QLatin1Char('0'))
                                 .toUpper() +
                    u'.' + ext;
    }
    return candidate;
}

QString GetTempFolder() { return TempFolder::path(); }

QString AppFolder() { return AppFolder::path(); }

QString TempSubfolder(const QString &folder) {
    QString path = folder.trimmed();
    path.replace(u'\\', u'/');
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty() || QDir(path).isRoot())
        return QString();
    const QFileInfo info(path);
    // A link given as the folder itself is refused, since its canonical path would be the folder
    // it points to.
    if (!info.isDir() || info.isSymLink())
        return QString();
    const QString canonical = info.canonicalFilePath();
    const QString temp = QFileInfo(GetTempFolder()).canonicalFilePath();
    // The temporary folder followed by "/" must be a prefix: the temporary folder itself is
    // refused, and with it at /t/app a folder /t/app2 does not match.
    if (canonical.isEmpty() || temp.isEmpty() || !canonical.startsWith(temp + u'/'))
        return QString();
    return canonical;
}

bool DeleteFolderTree(const QString &folder) {
    // Only a path that passes TempSubfolder is removed, and then by its canonical form.
    const QString canonical = TempSubfolder(folder);
    return !canonical.isEmpty() && FolderRemoval::RemoveNow(canonical);
}

QString GetIniSysPropertyTail(const QString &key) {
    const TIniFile ini(AppFolder::settingsFile());
    // Without the section the result is empty and no key is read.
    if (!ini.SectionExists(QStringLiteral("SysProperty")))
        return QString();
    const QString value = ini.ReadString(QStringLiteral("SysProperty"), key, QString());
    const qsizetype semicolon = value.indexOf(u';');
    // Only the first ";" splits: a value "a;b;c" gives "b;c".
    return semicolon < 0 ? QString() : value.mid(semicolon + 1);
}

void EnableToolBarControls(QWidget *bar, bool enabled) {
    if (!bar)
        return;
    // Actions are not widgets, so a tool bar's actions are switched here; the loop below reaches
    // its buttons and every nested widget.
    if (auto *toolBar = qobject_cast<QToolBar *>(bar)) {
        for (QAction *action : toolBar->actions())
            action->setEnabled(enabled);
    }
    for (QObject *child : bar->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            widget->setEnabled(enabled);
            EnableToolBarControls(widget, enabled);
        }
    }
}

QString FirstNamesText(const QStringList &names, int shown, qsizetype all) {
    // mid clamps to the list, so a shown above names.size() lists every name.
    QString text = names.mid(0, shown).join(u'\n');
    // E.g. ten names, shown 3, all -1: three lines and then the "……" line; an explicit all lets a
    // message mark names beyond those passed in.
    if ((all < 0 ? names.size() : all) > shown)
        text += QStringLiteral("\n……");
    return text;
}

QString ElideMiddle(const QString &name, int chars) {
    // Each end keeps chars / 2 characters: with chars 9 a 20-character name becomes 4 characters,
    // "……", 4 characters.
    return name.size() > chars ? name.left(chars / 2) + QStringLiteral("……") + name.right(chars / 2) : name;
}

QString StripLineBreaks(const QString &text) {
    qsizetype begin = 0, end = text.size();
    // The ends lose every code unit up to 0x20 (blanks, tabs, control characters); inside only CR,
    // LF and space go, so " a b\tc\n" gives "ab\tc".
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    QString out;
    out.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r' && c != u' ')
            out.append(c);
    }
    return out;
}

bool IsNumberText(const QString &text) {
    if (text.isEmpty())
        return false;
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A "-" anywhere but first, a second ".", or any other non-digit ends the test with false.
        if (c == u'-') {
            if (i != 0)
                return false;
        } else if (c == u'.') {
            if (++points > 1)
                return false;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

bool IsIntegerText(const QString &text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only spaces are skipped before the sign; any character after the digits fails below as a
    // non-digit.
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    // Hexadecimal is marked right after the sign by "$", "x"/"X" or "0x"/"0X", e.g. "-$1F" or "
    // 0x1f".
    if (i < n && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i < n && (text.at(i) == u'x' || text.at(i) == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digit after it, fails.
    if (i >= n)
        return false;
    quint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return false;
        value = value * quint64(base) + quint64(digit);
        // Testing after every digit keeps value at most 0xFFFFFFFF before the next multiply, so
        // the 64-bit product never wraps.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    // The sign widens the range by one: "-2147483648" passes, "2147483648" fails.
    if (base == 10) // decimal values must fit a signed 32-bit integer
        return negative ? value <= quint64(std::numeric_limits<qint32>::max()) + 1
                        : value <= quint64(std::numeric_limits<qint32>::max());
    return true; // hexadecimal: any 32-bit pattern
}

bool IsWinXPOrLater() { return false; }

bool IsXPBeforeSP2() { return false; }

QString LastErrorText() {
    // errno is taken first, before any call below can change it.
    const int code = errno;
    if (code == 0)
        return QString();
    return QString::fromLocal8Bit(std::strerror(code)) + QStringLiteral("\r\n");
}

bool IsSameFile(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    // canonicalFilePath is empty for a missing file, hence the absolute path, which drops "." and
    // ".." without resolving links.
    const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
    const QString cb = fb.exists() ? fb.canonicalFilePath() : fb.absoluteFilePath();
    return ca == cb;
}

int CellAlignCode(bool left, bool centre, bool right, bool top, bool middle, bool bottom) {
    // The first true flag of each group wins: left with right gives 1; left with bottom gives 1 +
    // 16 = 17; no flags give 0.
    const int horizontal = left ? 1 : centre ? 4 : right ? 2 : 0;
    const int vertical = top ? 8 : middle ? 32 : bottom ? 16 : 0;
    return horizontal + vertical;
}
