#pragma once
// Small stream helpers of the archive: positioned reads, checked writes,
// copies, and a read window for forward scans over large files.

#include "ByteReader.h"

#include <QByteArray>
#include <QIODevice>

// Up to `length` bytes at `pos`; shorter at the end of the stream, empty when
// pos lies outside it.
QByteArray KARReadAt(QIODevice *dev, qint64 pos, qint64 length);
// Reads exactly `length` bytes at the current position into `buf`.
bool KARReadExact(QIODevice *dev, char *buf, qint64 length);
// Writes all bytes at the current position; a short write raises native 46.
void KARWriteAll(QIODevice *dev, const QByteArray &bytes);
void KARWriteAll(QIODevice *dev, const char *data, qint64 length);
// Copies `length` bytes from `src` at `srcPos` to the current position of
// `dst`; false when the source is short. A short write raises native 46.
bool KARCopyRange(QIODevice *src, qint64 srcPos, QIODevice *dst, qint64 length);
// Cuts a file or memory stream, or a KARWriteBuffer, to `size` bytes.
bool KARTruncate(QIODevice *dev, qint64 size);

// Collects the bytes written to a stream and hands them on in large pieces,
// so that many small records cost few system calls. Write-only. What has
// not been handed on yet is kept until it has been: when handing on fails
// (a full disk), the write that caused it fails, and once the stream is cut
// back (KARTruncate) the next hand-on writes the kept bytes again, so that
// a retry loses nothing written before. Flush before the target is synced,
// read or closed.
class KARWriteBuffer : public QIODevice {
public:
    explicit KARWriteBuffer(QIODevice *target, qint64 capacity = 256 << 10);
    QIODevice *Target() const { return target_; }
    // Hands on everything collected; a failed write raises native 46.
    void Flush();
    bool Truncate(qint64 size);

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool handOn();

    QIODevice *target_;
    qint64 capacity_;
    QByteArray pending_;
    qint64 pendingStart_ = 0; // where pending_ goes in the target
    qint64 size_;
};

// The CRC-32 of bytes seen piece by piece, and how many there were.
struct KARRunningCrc {
    quint32 crc = 0;
    quint64 length = 0;
    void add(const char *data, qint64 n);
};

// A window of up to 1 MiB over a stream, reloaded as reads move forward, so
// that scans touch every byte about once.
class KARWindow {
public:
    explicit KARWindow(QIODevice *dev, qint64 windowSize = 1 << 20);
    // A reader over the `length` bytes at `pos`, failed when the stream is
    // shorter. It points into the window: a later At or Find may move that.
    ByteReader At(qint64 pos, qint64 length);
    // First occurrence of `pattern` at or after `pos`; -1 when none.
    qint64 Find(qint64 pos, const QByteArray &pattern);
    qint64 Size() const { return size_; }

private:
    bool load(qint64 pos, qint64 minLength);

    QIODevice *dev_;
    qint64 windowSize_;
    qint64 size_;
    qint64 start_ = 0;
    QByteArray data_;
};
