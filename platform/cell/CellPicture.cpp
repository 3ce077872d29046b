/*
 * Recognises a picture's format from its leading bytes, decodes it once into either a raster image
 * or a metafile player, and draws or rasterises that decoded form. The decoded part is held
 * through a shared pointer to a const value, so copies of a CellPicture share it without decoding
 * again. A picture is null exactly when decoding produced nothing, yet its bytes and detected
 * format are kept even then.
 */
#include "CellPicture.h"

#include "EmfPlayer.h"
#include "JpegDecoder.h"
#include "PictureChecks.h"
#include "WmfPlayer.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <cmath>

namespace {

// No picture file is larger than this; a bigger one is refused unread.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
// Largest raster copy of a metafile, in pixels (16 MB).
constexpr double kMaxRasterPixels = 4.0 * 1024 * 1024;

// QBuffer needs a non-const array, hence the copy. The format is fixed by the caller and not
// guessed again from the content, and a failed read gives a null image.
QImage readWithQt(const QByteArray &bytes, const char *format) {
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, format);
    reader.setDecideFormatFromContent(false);
    QImage img;
    if (!reader.read(&img))
        return QImage();
    return img;
}

// A metafile player over bytes with its natural size, or null when the file
// does not load.
template <class Player>
std::shared_ptr<Player> loadedPlayer(const QByteArray &bytes, QSizeF &natural) {
    // natural is written only when the load succeeds.
    auto player = std::make_shared<Player>();
    if (!player->load(bytes))
        return nullptr;
    natural = player->naturalSize();
    return player;
}

} // namespace

struct CellPicture::Decoded {
    QImage image;                       // raster formats
    std::shared_ptr<WmfPlayer> wmf;     // or a Windows metafile
    std::shared_ptr<EmfPlayer> emf;     // or an enhanced metafile
    QSizeF natural;
};

CellPicture::Format CellPicture::detect(const QByteArray &b) {
    // The raster signatures are tried first, in this order, then the two metafile tests; anything
    // else is Unknown.
    if (b.startsWith("BM"))
        return Bmp;
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return Gif;
    if (b.startsWith("\xFF\xD8\xFF"))
        return Jpeg;
    if (b.startsWith("\x89PNG\r\n\x1A\n"))
        return Png;
    if (WmfPlayer::looksLikeWmf(b))
        return Wmf;
    if (EmfPlayer::looksLikeEmf(b))
        return Emf;
    return Unknown;
}

CellPicture CellPicture::fromData(const QByteArray &bytes) {
    CellPicture p;
    p.data_ = bytes;
    p.format_ = detect(bytes);
    auto d = std::make_shared<Decoded>();
    switch (p.format_) {
    case Bmp:
        // BMP and GIF are decoded only after PictureChecks accepts the bytes, whereas PNG goes
        // straight to Qt and JPEG to JpegDecoder.
        if (PictureChecks::bmpComplete(bytes))
            d->image = readWithQt(bytes, "bmp");
        break;
    case Gif:
        if (PictureChecks::gifComplete(bytes))
            d->image = readWithQt(bytes, "gif");
        break;
    case Png: d->image = readWithQt(bytes, "png"); break;
    case Jpeg: d->image = JpegDecoder::decode(bytes); break;
    case Wmf: d->wmf = loadedPlayer<WmfPlayer>(bytes, d->natural); break;
    case Emf: d->emf = loadedPlayer<EmfPlayer>(bytes, d->natural); break;
    case Unknown: break;
    }
    // A raster picture's natural size is its pixel size; loadedPlayer sets the natural size for
    // metafiles.
    if (!d->image.isNull())
        d->natural = QSizeF(d->image.size());
    // When decoding fails, decoded_ stays empty, and that is what isNull() tests.
    if (!d->image.isNull() || d->wmf || d->emf)
        p.decoded_ = std::move(d);
    return p;
}

CellPicture CellPicture::fromFile(const QString &path) {
    QFile f(path);
    // A file that cannot be opened, or is larger than 256 MB, gives a null picture without being
    // read.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes)
        return CellPicture();
    return fromData(f.readAll());
}

bool CellPicture::isNull() const { return !decoded_; }

QSizeF CellPicture::naturalSize() const { return decoded_ ? decoded_->natural : QSizeF(); }

void CellPicture::draw(QPainter &painter, const QRectF &target) const {
    // Nothing is drawn for a null picture or an empty target.
    if (!decoded_ || target.isEmpty())
        return;
    if (decoded_->wmf) {
        decoded_->wmf->play(painter, target);
    } else if (decoded_->emf) {
        decoded_->emf->play(painter, target);
    } else {
        painter.save();
        // Smooth scaling is turned on only when the target differs from the natural size. The save
        // and restore keep that hint from staying on the caller's painter.
        if (target.size() != decoded_->natural)
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, decoded_->image);
        painter.restore();
    }
}

QImage CellPicture::toImage(const QSize &size) const {
    if (!decoded_)
        return QImage();
    // A raster picture is returned as it is when size is empty; otherwise it is scaled to exactly
    // that size, ignoring the aspect ratio.
    if (!decoded_->image.isNull())
        return size.isEmpty() ? decoded_->image
                              : decoded_->image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QSizeF s = size.isEmpty() ? decoded_->natural : QSizeF(size);
    // Metafile output is scaled down, keeping its aspect, to at most 4194304 pixels. A 4000 × 2000
    // request (8,000,000 pixels) is multiplied by about 0.724, giving about 2896 × 1448.
    if (s.width() * s.height() > kMaxRasterPixels)
        s *= std::sqrt(kMaxRasterPixels / (s.width() * s.height()));
    // Each side is rounded and bounded to 1..32767, so a zero natural size still gives a 1 × 1
    // image.
    const QSize px(int(qBound(1.0, std::round(s.width()), 32767.0)), int(qBound(1.0, std::round(s.height()), 32767.0)));
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    // If the image cannot be allocated, the null image is returned as it is.
    if (img.isNull())
        return img;
    // The image starts transparent, so areas the metafile does not paint stay clear.
    img.fill(Qt::transparent);
    QPainter painter(&img);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Drawing through draw() uses the same metafile playback as on-screen painting.
    draw(painter, QRectF(QPointF(0, 0), QSizeF(px)));
    return img;
}
