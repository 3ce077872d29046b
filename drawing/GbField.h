#pragma once
// A text field of a shape read from a drawing file, held as its GB18030
// bytes until the text is first read, or a text set as a string. The bytes
// are looked at when first used: those that TwoByteTable::roundTripLength
// accepts stay, so the decoded text is what an eager decode gives and the
// bytes are what encoding it gives; any others are decoded by the converter
// (malformed bytes become U+FFFD), cut by Cut::apply to what the field
// holds, and dropped.

#include "Gb18030.h"
#include "TwoByteTable.h"

#include <QString>
#include <cstring>
#include <utility>

template <int Capacity, class Cut>
class GbField {
public:
    // The text as bytes[0 .. length - 1] (length <= Capacity, no NUL among
    // them) or, when bytes is null, as text.
    GbField(QString text, const char *bytes, int length) : text_(std::move(text)) {
        if (bytes) {
            decoded_ = false;
            length_ = qint16(length);
            std::memcpy(bytes_, bytes, size_t(length));
            bytes_[length] = 0;
        }
    }
    GbField(const GbField &) = delete;
    GbField &operator=(const GbField &) = delete;

    // The text is held as a string (decoded or set).
    bool hasString() const { return decoded_; }
    const QString &text() const {
        if (!decoded_) {
            if (!checked_)
                check();
            if (!decoded_) {
                TwoByteTable::instance().decode(bytes_, length_, text_);
                decoded_ = true;
            }
        }
        return text_;
    }
    void setText(QString text) {
        text_ = std::move(text);
        decoded_ = true;
        length_ = -1;
    }
    // The bytes the text was read from (then byteCount() of them); null once
    // a text was set, or when they do not round-trip.
    const char *bytes() const {
        if (!checked_)
            check();
        return length_ >= 0 ? bytes_ : nullptr;
    }
    int byteCount() const { return length_; }

private:
    // Keeps the bytes when they round-trip, else decodes them.
    void check() const {
        checked_ = true;
        if (length_ < 0)
            return;
        int chars = 0;
        if (TwoByteTable::instance().roundTripLength(bytes_, length_ + 1, chars) == length_)
            return;
        QString text;
        if (!TwoByteTable::instance().decode(bytes_, length_, text))
            text = Gb18030::decode(QByteArray(bytes_, length_));
        text_ = Cut::apply(text);
        decoded_ = true;
        length_ = -1;
    }

    mutable QString text_;
    mutable bool decoded_ = true;
    mutable bool checked_ = false;
    mutable qint16 length_ = -1;
    char bytes_[Capacity + 1];
};
