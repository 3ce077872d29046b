/*
 * Keeps laid-out static texts and pictures rendered at device size in two hashes. Each call builds
 * a key, returns the stored entry when there is one, and otherwise builds and inserts it. A hash
 * that reaches its cap is emptied whole first. The returned references point into the hashes, so a
 * caller uses each one before the next call that inserts or clears.
 */
#include "CellRenderCache.h"

#include "CellPicture.h"

#include <QFont>
#include <QPainter>
#include <QTextOption>

#include <cmath>

const QStaticText &CellRenderCache::text(const QString &text, const QFont &font, const QString &fontKey,
                                         double width, bool wrap, Qt::Alignment align) {
    // Width is kept in quarter pixels, so near-equal widths share an entry: 100.3 becomes 401,
    // which lays out at 100.25.
    const int w = std::max(1, int(std::lround(width * 4)));
    const int mode = int(align & Qt::AlignHorizontal_Mask) | (wrap ? 0x10000 : 0);
    QString key;
    key.reserve(fontKey.size() + text.size() + 6);
    key += fontKey;
    key += QChar(0x1F);
    // Width and mode go into the key as 16-bit halves after the separator, so the same text in
    // another width, alignment or wrap gets its own entry.
    key += QChar(ushort(w & 0xFFFF));
    key += QChar(ushort(w >> 16));
    key += QChar(ushort(mode & 0xFFFF));
    key += QChar(ushort(mode >> 16));
    key += text;
    auto it = texts_.find(key);
    if (it != texts_.end())
        return it.value();
    // The cache starts over rather than evicting single entries.
    if (texts_.size() >= MaxTexts)
        texts_.clear();
    QStaticText st;
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    st.setTextOption(option);
    st.setTextWidth(w / 4.0);
    QString lines = text;
    lines.replace(u'\n', QChar::LineSeparator);
    st.setText(lines);
    // Laying out up front makes each later draw a copy of prepared glyphs.
    st.prepare(QTransform(), font);
    return texts_.insert(key, st).value();
}

const QImage &CellRenderCache::picture(int index, const CellPicture &picture, const QSize &size) {
    // Index fills the high 32 bits; width and height take 16 bits each.
    const quint64 key = (quint64(quint32(index)) << 32) | (quint64(quint16(size.width())) << 16) |
                        quint64(quint16(size.height()));
    auto it = pictures_.find(key);
    if (it != pictures_.end())
        return it.value();
    if (pictures_.size() >= MaxPictures)
        pictures_.clear();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A transparent start lets only the picture's own ink cover the cell.
    img.fill(Qt::transparent);
    QPainter p(&img);
    picture.draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
    return pictures_.insert(key, img).value();
}

void CellRenderCache::clear() {
    texts_.clear();
    pictures_.clear();
}
