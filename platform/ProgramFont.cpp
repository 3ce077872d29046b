/*
 * Picks the program's font family by drawing test characters rather than trusting what a font
 * claims. Each character is rendered alone into a small grayscale image and counts as drawn only
 * if some pixel comes out dark. Choose ranks installed candidate families by how many probe
 * characters they draw blank or lack, and Family keeps its answer for the run. Families puts a
 * document's own family ahead of that choice unless it draws a probe character blank, and caches
 * that verdict per name behind a mutex.
 */
#include "ProgramFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>

namespace ProgramFont {

namespace {

// Whether c drawn alone in font leaves a dark pixel.
bool DrawsInk(const QFont &font, const QString &c) {
    constexpr int Side = 48;
    QImage image(Side, Side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, Side, Side), Qt::AlignCenter, c);
    }
    // A pixel below 160 on the 0 to 255 gray scale counts as ink; the image starts all white, so
    // only the drawn text can go below it.
    for (int y = 0; y < Side; ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < Side; ++x)
            if (line[x] < 160)
                return true;
    }
    return false;
}

QFont Unmerged(const QString &family) {
    QFont font(family);
    font.setPixelSize(32);
    // Without merging, a character the family lacks is not drawn from another family, so what is
    // measured and drawn is this family's own.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

bool Installed(const QString &family) { return QFontDatabase::families().contains(family, Qt::CaseInsensitive); }

// The probe characters family leaves without ink, claimed or not.
int Failures(const QString &family) {
    // BlankCharacters takes only claimed characters and MissingCharacters only unclaimed ones, so
    // the sum counts each failing character once.
    return int(BlankCharacters(family, ProbeCharacters()).size() + MissingCharacters(family, ProbeCharacters()).size());
}

QString Choose() {
    QStringList candidates{QStringLiteral("宋体"),
                           QStringLiteral("SimSun"),
                           QStringLiteral("WenQuanYi Zen Hei"),
                           QStringLiteral("Noto Sans CJK SC"),
                           QStringLiteral("WenQuanYi Micro Hei"),
                           QStringLiteral("Noto Serif CJK SC"),
                           QStringLiteral("AR PL UMing CN"),
                           QStringLiteral("Droid Sans Fallback")};
    // Further installed Simplified Chinese families follow the fixed list, skipping names already
    // on it in any letter case.
    for (const QString &family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        if (!candidates.contains(family, Qt::CaseInsensitive))
            candidates.append(family);
    QString best;
    int bestFailures = 0;
    for (const QString &family : std::as_const(candidates)) {
        if (!Installed(family))
            continue;
        const int failures = Failures(family);
        if (failures == 0)
            return family;
        // With no perfect family, the one with the fewest failures wins and a tie keeps the
        // earlier candidate; e.g. failures 3, 1, 1 choose the second.
        if (best.isEmpty() || failures < bestFailures) {
            best = family;
            bestFailures = failures;
        }
    }
    return best;
}

} // namespace

QString ProbeCharacters() {
    return QStringLiteral("℃㎡㎜㎝㎏㎞㎎㎥ΦφΩ°±≤≥①②③④⑤⑥⑦⑧⑨⑩ⒶⒸⒹ‰′″×÷√∠△○●□■☆★≈≠²³"
                          "ⅠⅡⅢⅣⅤⅥ～·—“”、。《》（），：；质量检验批");
}

QString BlankCharacters(const QString &family, const QString &text) {
    if (!Installed(family))
        return QString();
    const QFont font = Unmerged(family);
    const QFontMetricsF metrics(font);
    QString blank;
    for (const QChar c : text)
        if (!c.isSpace() && metrics.inFont(c) && !DrawsInk(font, QString(c)))
            blank += c;
    return blank;
}

QString MissingCharacters(const QString &family, const QString &text) {
    const QFontMetricsF metrics(Unmerged(family));
    QString missing;
    for (const QChar c : text)
        if (!c.isSpace() && !metrics.inFont(c))
            missing += c;
    return missing;
}

QString Family() {
    static const QString chosen = Choose();
    return chosen;
}

QStringList Families(const QString &named) {
    const QString chosen = Family();
    if (named.isEmpty() || named.compare(chosen, Qt::CaseInsensitive) == 0)
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    static QMutex mutex;
    // The verdict per name is computed under the mutex and kept, so the image test runs at most
    // once per family name even when several threads ask.
    static QHash<QString, bool> trusted;
    bool trust;
    {
        QMutexLocker lock(&mutex);
        const auto it = trusted.constFind(named);
        if (it != trusted.constEnd()) {
            trust = it.value();
        } else {
            trust = BlankCharacters(named, ProbeCharacters()).isEmpty();
            trusted.insert(named, trust);
        }
    }
    QStringList families;
    if (trust)
        families.append(named);
    if (!chosen.isEmpty())
        families.append(chosen);
    return families;
}

} // namespace ProgramFont
