// Placeholder decoder (raster formats through QImage only); replaced by the
// full picture and metafile readers.
#include "CellPicture.h"

#include <QFile>
#include <QPainter>

struct CellPicture::Decoded {
    QImage image;
};

CellPicture::Format CellPicture::detect(const QByteArray &b) {
    if (b.startsWith("BM")) return Bmp;
    if (b.startsWith("GIF8")) return Gif;
    if (b.startsWith("\xFF\xD8")) return Jpeg;
    if (b.startsWith("\x89PNG")) return Png;
    return Unknown;
}

CellPicture CellPicture::fromData(const QByteArray &bytes) {
    CellPicture p;
    p.data_ = bytes;
    p.format_ = detect(bytes);
    QImage img;
    if (p.format_ != Unknown && img.loadFromData(bytes))
        p.decoded_ = std::make_shared<Decoded>(Decoded{img});
    return p;
}

CellPicture CellPicture::fromFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return CellPicture();
    return fromData(f.readAll());
}

bool CellPicture::isNull() const { return !decoded_; }

QSizeF CellPicture::naturalSize() const { return decoded_ ? QSizeF(decoded_->image.size()) : QSizeF(); }

void CellPicture::draw(QPainter &painter, const QRectF &target) const {
    if (decoded_)
        painter.drawImage(target, decoded_->image);
}

QImage CellPicture::toImage(const QSize &size) const {
    if (!decoded_)
        return QImage();
    return size.isEmpty() ? decoded_->image : decoded_->image.scaled(size);
}
