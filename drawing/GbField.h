#pragma once
// A text field of a shape read from a drawing file, held as its GB18030
// bytes until the text is first read, or a text set as a string. Only bytes
// that TwoByteTable::roundTripLength accepts are held, so the decoded text
// is what an eager decode gives and the bytes are what encoding it gives.
//
// The first read decodes and keeps the text without a lock: a shape is read
// on one thread first (BandedPaint's note pass draws every item before the
// bands may), and only then on others.

#include "TwoByteTable.h"

#include <QString>
#include <cstring>
#include <utility>

template <int Capacity>
class GbField {
public:
    // The text as bytes[0 .. length - 1] (length <= Capacity, accepted by
    // roundTripLength) or, when bytes is null, as text.
    GbField(QString text, const char *bytes, int length) : text_(std::move(text)) {
        if (bytes) {
            decoded_ = false;
            length_ = qint16(length);
            std::memcpy(bytes_, bytes, size_t(length));
        }
    }
    GbField(const GbField &) = delete;
    GbField &operator=(const GbField &) = delete;

    // The text is held as a string (decoded or set).
    bool hasString() const { return decoded_; }
    const QString &text() const {
        if (!decoded_) {
            TwoByteTable::instance().decode(bytes_, length_, text_);
            decoded_ = true;
        }
        return text_;
    }
    void setText(QString text) {
        text_ = std::move(text);
        decoded_ = true;
        length_ = -1;
    }
    // The bytes the text was read from; null once a text was set.
    const char *bytes() const { return length_ >= 0 ? bytes_ : nullptr; }
    int byteCount() const { return length_; }

private:
    mutable QString text_;
    mutable bool decoded_ = true;
    qint16 length_ = -1;
    char bytes_[Capacity];
};
