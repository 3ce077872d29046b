#pragma once
// What the renderer may keep from one paint to the next on screen: texts
// laid out once (QStaticText) and pictures drawn once at the size they take
// on the device. Repainting a window of cells then costs little more than
// copying glyphs and pixels, which keeps scrolling smooth. Printing paints
// without a cache.
//
// Texts are looked up by their content, font, width and alignment, so an
// entry never goes stale. Pictures are looked up by their place in the
// workbook's list and their size; the owner clears them when that list
// changes.

#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QString>

class QFont;
class CellPicture;

class CellRenderCache {
public:
    // Entries kept before the cache starts over.
    static constexpr int MaxTexts = 8000;
    static constexpr int MaxPictures = 256;

    // text laid out in font (whose QFont::key() is fontKey): within width,
    // wrapped at it when wrap, each line aligned horizontally as align says.
    const QStaticText &text(const QString &text, const QFont &font, const QString &fontKey, double width, bool wrap,
                            Qt::Alignment align);
    // Picture index of the workbook drawn onto a transparent image of size
    // device pixels, as CellPicture::draw draws it.
    const QImage &picture(int index, const CellPicture &picture, const QSize &size);

    void clearPictures() { pictures_.clear(); }
    void clear();

private:
    QHash<QString, QStaticText> texts_;
    QHash<quint64, QImage> pictures_;
};
