#pragma once
// Reads a Windows metafile (placeable or plain) and plays it onto a QPainter
// as vectors through MetafileDc.

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

#include "ByteReader.h"

class QPainter;
class MetafileDc;

class WmfPlayer {
public:
    // Whether bytes start like a WMF (placeable key, or a plain header).
    static bool looksLikeWmf(const QByteArray &bytes);

    // Checks the headers and the whole record chain (every record inside
    // the data, an end record present); false for a damaged or foreign file.
    bool load(const QByteArray &bytes);
    bool isPlaceable() const { return placeable_; }
    // The picture's frame in its own units, and its size at 96 dpi.
    QRectF frame() const { return frame_; }
    QSizeF naturalSize() const;
    // Plays the records so that the frame fills target.
    void play(QPainter &painter, const QRectF &target) const;

private:
    void playRecords(MetafileDc &dc) const;
    void playRecord(MetafileDc &dc, quint16 function, ByteReader &s) const;
    QRectF contentBounds() const;

    QByteArray data_;
    qsizetype recordsStart_ = 0;
    qsizetype recordsEnd_ = 0;
    bool placeable_ = false;
    QRectF frame_;
    double unitsPerInch_ = 96;
    int objectCount_ = 0;
};
