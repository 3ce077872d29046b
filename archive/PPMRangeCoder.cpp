#include "PPMRangeCoder.h"

namespace {
constexpr uint32_t Top = 1u << 24;
constexpr uint32_t Bottom = 1u << 15;
} // namespace

void PPMRangeCoder::StartEncoding(uint8_t *out, size_t capacity) {
    low_ = 0;
    range_ = 0xFFFFFFFFu;
    out_ = out;
    capacity_ = capacity;
    written_ = 0;
    overflow_ = false;
    broken_ = false;
}

void PPMRangeCoder::PutByte(uint8_t b) {
    if (written_ < capacity_)
        out_[written_++] = b;
    else
        overflow_ = true;
}

void PPMRangeCoder::NormalizeEncoder() {
    for (;;) {
        if ((low_ ^ (low_ + range_)) >= Top) {
            if (range_ >= Bottom)
                return;
            range_ = (0u - low_) & (Bottom - 1);
        }
        PutByte(static_cast<uint8_t>(low_ >> 24));
        range_ <<= 8;
        low_ <<= 8;
    }
}

void PPMRangeCoder::Encode(uint32_t cum, uint32_t freq, uint32_t total) {
    DivideRange(total);
    low_ += cum * range_;
    range_ *= freq;
    NormalizeEncoder();
}

void PPMRangeCoder::EncodeBinary(uint32_t cum, uint32_t freq) {
    range_ >>= BinaryShift;
    low_ += cum * range_;
    range_ *= freq;
    NormalizeEncoder();
}

void PPMRangeCoder::DivideRange(uint32_t total) {
    if (total == 0 || range_ < total) {
        broken_ = true;
        range_ = 1;
        return;
    }
    range_ /= total;
}

void PPMRangeCoder::Flush() {
    for (int i = 0; i < 4; ++i) {
        PutByte(static_cast<uint8_t>(low_ >> 24));
        low_ <<= 8;
    }
}

void PPMRangeCoder::StartDecoding(const uint8_t *in, size_t length) {
    in_ = in;
    length_ = length;
    pos_ = 0;
    pastEnd_ = 0;
    broken_ = false;
    low_ = 0;
    code_ = 0;
    range_ = 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i)
        code_ = (code_ << 8) | GetByte();
}

uint8_t PPMRangeCoder::GetByte() {
    if (pos_ < length_)
        return in_[pos_++];
    ++pastEnd_;
    return 0xFF;
}

void PPMRangeCoder::NormalizeDecoder() {
    for (;;) {
        if ((low_ ^ (low_ + range_)) >= Top) {
            if (range_ >= Bottom)
                return;
            range_ = (0u - low_) & (Bottom - 1);
        }
        code_ = (code_ << 8) | GetByte();
        range_ <<= 8;
        low_ <<= 8;
    }
}

uint32_t PPMRangeCoder::GetCount(uint32_t total) {
    DivideRange(total);
    return (code_ - low_) / range_;
}

uint32_t PPMRangeCoder::GetBinaryCount() {
    range_ >>= BinaryShift;
    return (code_ - low_) / range_;
}

void PPMRangeCoder::RemoveSubrange(uint32_t cum, uint32_t freq) {
    low_ += cum * range_;
    range_ *= freq;
    NormalizeDecoder();
}
