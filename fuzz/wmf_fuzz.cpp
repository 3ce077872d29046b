// Fuzz target: the WMF player. A picture that loads is played into a small
// image, plain and antialiased, and through the picture class at its natural
// size.

#include "FuzzSupport.h"

#include "CellPicture.h"
#include "WmfPlayer.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    WmfPlayer player;
    if (!player.load(bytes))
        return 0;
    player.naturalSize();
    for (const bool antialias : {false, true}) {
        QImage img(120, 90, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, antialias);
        player.play(p, QRectF(0, 0, 120, 90));
    }
    CellPicture::fromData(bytes).toImage(QSize(64, 48));
    return 0;
}
