/*
 * Device helpers for archive reading and writing: bounded and exact reads, writes that throw
 * EKARException 46 on failure, range copies, and truncation across QFileDevice, QBuffer and
 * KARWriteBuffer. KARWriteBuffer is a write-only device that gathers small contiguous writes in
 * memory and hands them to its target. Headers can be patched in place while still pending, and
 * truncation stays consistent with what is pending. KARRunningCrc keeps a CRC32 and a byte count
 * over streamed data. KARWindow serves reads and pattern searches from a cached slice of a device.
 */
#include "KARStreamIO.h"

#include "EKARException.h"
#include "KARCodec.h"
#include "ReplaceFile.h"

#include <QBuffer>
#include <QFileDevice>

#include <cstring>

QByteArray KARReadAt(QIODevice *dev, qint64 pos, qint64 length) {
    if (pos < 0 || length <= 0 || pos >= dev->size() || !dev->seek(pos))
        return QByteArray();
    // The length is cut at the device's end, and the array shrinks to what was read: with size
    // 100, pos 90 and length 50, 10 bytes come back.
    length = qMin(length, dev->size() - pos);
    QByteArray out(length, Qt::Uninitialized);
    const qint64 got = dev->read(out.data(), length);
    out.resize(qMax<qint64>(got, 0));
    return out;
}

bool KARReadExact(QIODevice *dev, char *buf, qint64 length) {
    qint64 done = 0;
    while (done < length) {
        const qint64 got = dev->read(buf + done, length - done);
        // End of data (0) and error (-1) both end the loop with false; buf may then hold a partial
        // read.
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

void KARWriteAll(QIODevice *dev, const char *data, qint64 length) {
    qint64 done = 0;
    while (done < length) {
        const qint64 put = dev->write(data + done, length - done);
        if (put <= 0) {
            // A file being replaced says why (a full disk ...).
            const auto *buffer = dynamic_cast<const KARWriteBuffer *>(dev);
            const QString cause = ReplaceFile::DeviceFailure(buffer ? buffer->Target() : dev);
            throw EKARException(46, {}, QString(), cause).WithCause(cause);
        }
        done += put;
    }
}

void KARWriteAll(QIODevice *dev, const QByteArray &bytes) {
    KARWriteAll(dev, bytes.constData(), bytes.size());
}

bool KARCopyRange(QIODevice *src, qint64 srcPos, QIODevice *dst, qint64 length) {
    if (length <= 0)
        return true;
    if (!src->seek(srcPos))
        return false;
    // Copies in 1 MiB pieces through one buffer no larger than the range: 2.5 MiB goes as 1, 1 and
    // 0.5 MiB. A short source read returns false, while a failed write throws from KARWriteAll.
    constexpr qint64 Piece = 1 << 20;
    QByteArray buf(qMin(length, Piece), Qt::Uninitialized);
    while (length > 0) {
        const qint64 n = qMin(length, Piece);
        if (!KARReadExact(src, buf.data(), n))
            return false;
        KARWriteAll(dst, buf.constData(), n);
        length -= n;
    }
    return true;
}

bool KARTruncate(QIODevice *dev, qint64 size) {
    // KARWriteBuffer is tested first so its pending bytes are handled. For a QBuffer, the position
    // is clamped to the new size.
    if (auto *w = dynamic_cast<KARWriteBuffer *>(dev))
        return w->Truncate(size);
    if (auto *f = qobject_cast<QFileDevice *>(dev))
        return f->resize(size);
    if (auto *b = qobject_cast<QBuffer *>(dev)) {
        const qint64 pos = qMin(b->pos(), size);
        b->buffer().resize(size);
        return b->seek(pos);
    }
    return false;
}

KARWriteBuffer::KARWriteBuffer(QIODevice *target, qint64 capacity)
    : target_(target), capacity_(capacity), size_(target->size()) {
    // Unbuffered keeps QIODevice from holding writes of its own, so every write reaches writeData
    // with pos() at the caller's position.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    pending_.reserve(capacity_);
}

bool KARWriteBuffer::handOn() {
    if (pending_.isEmpty())
        return true;
    // Pending bytes belong at pendingStart_, which can differ from where the target was left, e.g.
    // after a large write went straight to it.
    if (target_->pos() != pendingStart_ && !target_->seek(pendingStart_))
        return false;
    for (qint64 done = 0; done < pending_.size();) {
        const qint64 put = target_->write(pending_.constData() + done, pending_.size() - done);
        // Kept whole: what reached the target before the failure is
        // written again once the target has been cut back.
        if (put <= 0)
            return false;
        done += put;
    }
    pending_.resize(0);
    return true;
}

void KARWriteBuffer::Flush() {
    if (!handOn()) {
        const QString cause = ReplaceFile::DeviceFailure(target_);
        throw EKARException(46, {}, QString(), cause).WithCause(cause);
    }
}

qint64 KARWriteBuffer::writeData(const char *data, qint64 length) {
    const qint64 at = pos();
    const qint64 pendingEnd = pendingStart_ + pending_.size();
    // E.g. with a capacity of 64 KiB, 10 bytes at 0 make pending [0,10). A 4-byte write at 2 then
    // falls inside and is copied over bytes 2 to 5 without touching the target.
    if (!pending_.isEmpty() && at >= pendingStart_ && at + length <= pendingEnd) {
        // A header put right over bytes still pending.
        std::memcpy(pending_.data() + (at - pendingStart_), data, static_cast<size_t>(length));
        return length;
    }
    // Pending is handed on first when the new write does not continue it or would take it past
    // capacity, so pending stays one contiguous run from pendingStart_.
    if (!pending_.isEmpty() && (at != pendingEnd || pending_.size() + length > capacity_) && !handOn()) {
        setErrorString(target_->errorString());
        return -1;
    }
    // Pending is always empty here, since any pending byte plus a piece of capacity bytes or more
    // exceeds capacity.
    if (length >= capacity_) {
        // Large pieces go on as they are.
        qint64 put = -1;
        if (target_->pos() == at || target_->seek(at))
            put = target_->write(data, length);
        if (put <= 0) {
            setErrorString(target_->errorString());
            return -1;
        }
        // size_ grows to the furthest end written, whether the bytes went to the target or are
        // pending.
        size_ = qMax(size_, at + put);
        return put;
    }
    if (pending_.isEmpty())
        pendingStart_ = at;
    pending_.append(data, length);
    size_ = qMax(size_, at + length);
    return length;
}

bool KARWriteBuffer::Truncate(qint64 size) {
    const qint64 pendingEnd = pendingStart_ + pending_.size();
    bool cut;
    // A cut inside the pending run shortens pending and cuts the target back to pendingStart_. A
    // cut before the run drops pending; a cut after it hands pending on first, then resizes the
    // target, which can also extend it.
    if (!pending_.isEmpty() && size >= pendingStart_ && size <= pendingEnd) {
        // The target keeps nothing from where the pending bytes go on: what
        // a failed hand-on left there is written again with them.
        pending_.resize(size - pendingStart_);
        cut = KARTruncate(target_, pendingStart_);
    } else {
        if (size < pendingStart_)
            pending_.resize(0);
        cut = handOn() && KARTruncate(target_, size);
    }
    if (!cut)
        return false;
    size_ = size;
    // The position is pulled back to the new end when it lay beyond it.
    return pos() <= size || seek(size);
}

void KARRunningCrc::add(const char *data, qint64 n) {
    // crc holds the finished value between calls, so it is inverted back into the register before
    // the update and inverted again after.
    length += static_cast<quint64>(n);
    // CRC32Update keeps the register before its final inversion.
    crc = ~CRC32Update(~crc, data, n);
}

// size_ is taken once here; bytes the device gains later lie outside every range check.
KARWindow::KARWindow(QIODevice *dev, qint64 windowSize)
    : dev_(dev), windowSize_(windowSize), size_(dev->size()) {}

bool KARWindow::load(qint64 pos, qint64 minLength) {
    if (pos < 0 || minLength < 0 || pos > size_ || minLength > size_ - pos)
        return false;
    // The window is at least windowSize bytes, or more when one request needs it, and load
    // succeeds only when minLength bytes arrived.
    data_ = KARReadAt(dev_, pos, qMax(windowSize_, minLength));
    start_ = pos;
    return data_.size() >= minLength;
}

ByteReader KARWindow::At(qint64 pos, qint64 length) {
    ByteReader none;
    none.fail();
    if (pos < 0 || length < 0 || pos > size_ || length > size_ - pos)
        return none;
    // A request outside the device gives a failed reader. One not wholly inside the current window
    // reloads the window at pos, and the reader is then narrowed to exactly length bytes.
    if (pos < start_ || pos + length > start_ + data_.size()) {
        if (!load(pos, length))
            return none;
    }
    ByteReader window(data_);
    window.skip(pos - start_);
    return window.sub(length);
}

qint64 KARWindow::Find(qint64 pos, const QByteArray &pattern) {
    const qint64 len = pattern.size();
    pos = qMax<qint64>(pos, 0);
    while (len > 0 && pos + len <= size_) {
        if (pos < start_ || pos + len > start_ + data_.size()) {
            if (!load(pos, len))
                return -1;
        }
        const qint64 hit = data_.indexOf(pattern, pos - start_);
        if (hit >= 0)
            return start_ + hit;
        const qint64 end = start_ + data_.size();
        if (end >= size_)
            return -1;
        // On a miss the next window starts len - 1 bytes before the end, so a match spanning two
        // windows is still found: a 4096-byte window at 0 with a 4-byte pattern goes on at 4093.
        // An empty pattern gives -1.
        pos = end - len + 1;
    }
    return -1;
}
