#pragma once
// One picture of a workbook: the bytes as they were added (kept in the
// workbook as they are) and their decoded form for drawing.
// Raster formats (BMP, GIF, JPEG, PNG) and metafiles (WMF, EMF) are read.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <memory>

class QPainter;

class CellPicture {
public:
    enum Format { Unknown, Bmp, Gif, Jpeg, Png, Wmf, Emf };

    CellPicture() = default;

    // Decodes bytes; the result isNull() when the bytes are no readable picture.
    static CellPicture fromData(const QByteArray &bytes);
    // Reads a picture file; isNull() when it is missing or unreadable.
    static CellPicture fromFile(const QString &path);
    // Recognises the format from the first bytes.
    static Format detect(const QByteArray &bytes);

    bool isNull() const;
    Format format() const { return format_; }
    // The bytes as added; what the workbook stores.
    const QByteArray &data() const { return data_; }
    // Natural size in pixels at 96 dpi (a metafile's frame at that resolution).
    QSizeF naturalSize() const;
    // Draws the picture scaled into target (metafiles as vectors).
    void draw(QPainter &painter, const QRectF &target) const;
    // A raster copy of the given size (natural size when size is empty).
    QImage toImage(const QSize &size = QSize()) const;

private:
    struct Decoded;
    Format format_ = Unknown;
    QByteArray data_;
    std::shared_ptr<const Decoded> decoded_;
};
