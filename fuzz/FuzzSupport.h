#pragma once
// Helpers shared by the fuzz targets: the input as bytes, a Qt application
// for the targets that paint or build widgets, a scratch folder, and the
// drawing of a workbook read by a target.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The fuzzer's input as a QByteArray (a copy, so that readers may keep it).
inline QByteArray FuzzBytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// An offscreen application for the whole run; call from LLVMFuzzerInitialize.
// It is never destroyed: the fuzzer ends the process with exit(), after Qt's
// own statics may be gone.
inline void FuzzApplication() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

// A folder for the whole run, removed at exit.
inline QString FuzzFolder() {
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        fprintf(stderr, "no scratch folder\n");
        std::abort();
    }
    return dir.path();
}

// Stops the run with a message: the input broke a promise of the code.
[[noreturn]] inline void FuzzFail(const char *what) {
    fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// Plays a metafile of one player type (WmfPlayer, EmfPlayer): a picture that
// loads is played into a small image, plain and antialiased, and drawn
// through the picture class.
template <class Player, class Picture> void FuzzPlayMetafile(const QByteArray &bytes) {
    Player player;
    if (!player.load(bytes))
        return;
    player.naturalSize();
    for (const bool antialias : {false, true}) {
        QImage img(120, 90, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, antialias);
        player.play(p, QRectF(0, 0, 120, 90));
    }
    Picture::fromData(bytes).toImage(QSize(64, 48));
}

#ifdef PALVEN_FUZZ_WORKBOOK
#include "CellRenderer.h"
#include "CellRange.h"
#include "CllCodec.h"
#include "Sheet.h"
#include "SheetLayout.h"
#include "Workbook.h"

// Draws the top left of every sheet (headings too), as the screen would.
inline void FuzzRenderWorkbook(const Workbook &book) {
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int s = 0; s < book.sheetCount() && s < 4; ++s) {
        const Sheet &sheet = *book.sheet(s);
        const SheetLayout layout(sheet, true, true);
        RenderOptions options;
        CellRenderer::paint(p, book, s, layout, CellRange(1, 1, qMin(sheet.cols() - 1, 12), qMin(sheet.rows() - 1, 24)),
                            options);
        CellRenderer::paintColumnHeadings(p, layout, 1, qMin(sheet.cols() - 1, 12), 0, 20);
        CellRenderer::paintRowHeadings(p, layout, 1, qMin(sheet.rows() - 1, 24), 0, 30);
    }
}

// Checks what the reader promises about a read (rc) into book: a failed read
// leaves it as it was; what was read is drawn, and writes and reads back to
// the same workbook.
inline void FuzzCheckRead(int rc, const Workbook &book) {
    if (rc != CllCodec::Ok) {
        if (CllCodec::encodePayload(book) != CllCodec::encodePayload(Workbook()))
            FuzzFail("a failed read changed the workbook");
        return;
    }
    FuzzRenderWorkbook(book);
    const QByteArray written = CllCodec::encodePayload(book);
    Workbook again;
    if (CllCodec::decodePayload(written, again) != CllCodec::Ok)
        FuzzFail("a workbook that was read cannot be read back after writing");
    if (CllCodec::encodePayload(again) != written)
        FuzzFail("a workbook changes on a second write");
}
#endif
