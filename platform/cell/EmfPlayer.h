#pragma once
// Reads an enhanced metafile and plays it onto a QPainter as vectors through
// MetafileDc.

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

#include "ByteReader.h"

class QPainter;
class MetafileDc;

class EmfPlayer {
public:
    // Whether bytes start like an EMF (a header record with the signature).
    static bool looksLikeEmf(const QByteArray &bytes);

    // Checks the header and the whole record chain (every record inside the
    // data, an end record present); false for a damaged or foreign file.
    bool load(const QByteArray &bytes);
    // The picture frame in reference-device pixels, and its size at 96 dpi.
    QRectF frame() const { return frame_; }
    QSizeF naturalSize() const { return naturalSize_; }
    // Plays the records so that the frame fills target.
    void play(QPainter &painter, const QRectF &target) const;

private:
    void playRecord(MetafileDc &dc, quint32 type, ByteReader &s, qsizetype recordSize) const;

    QByteArray data_;
    qsizetype end_ = 0;
    QRectF frame_;
    QSizeF naturalSize_;
    double unitsPerInch_ = 96;
};
