#pragma once
// The carry-less range coder under the PPM model. The encoder writes into a
// caller's buffer and never past its end (Overflowed() then tells); the
// decoder reads bytes past the end of its input as 0xFF.

#include <cstddef>
#include <cstdint>

class PPMRangeCoder {
public:
    static constexpr int BinaryShift = 14;

    // Encoder: output goes to out[0..capacity).
    void StartEncoding(uint8_t *out, size_t capacity);
    // Codes the interval [cum, cum + freq) of total.
    void Encode(uint32_t cum, uint32_t freq, uint32_t total) {
        DivideRange(total);
        low_ += cum * range_;
        range_ *= freq;
        NormalizeEncoder();
    }
    // Codes [cum, cum + freq) of 2^14.
    void EncodeBinary(uint32_t cum, uint32_t freq) {
        range_ >>= BinaryShift;
        low_ += cum * range_;
        range_ *= freq;
        NormalizeEncoder();
    }
    // Writes the four bytes of low.
    void Flush();
    size_t Written() const { return written_; }
    bool Overflowed() const { return overflow_; }
    // True once a total exceeded the range (a model fault; the output is void).
    bool Broken() const { return broken_; }

    // Decoder: reads in[0..length).
    void StartDecoding(const uint8_t *in, size_t length);
    // The next symbol is coded against `total` (or 2^14): narrows the
    // range; the symbol's interval must then be removed.
    void SetTotal(uint32_t total) { DivideRange(total); }
    void SetBinaryTotal() { range_ >>= BinaryShift; }
    // The next symbol's count against the total set.
    uint32_t Count() const { return (code_ - low_) / range_; }
    // Whether that count is below `cum`, without dividing.
    bool CountBelow(uint32_t cum) const { return code_ - low_ < cum * range_; }
    uint32_t GetCount(uint32_t total) {
        SetTotal(total);
        return Count();
    }
    void RemoveSubrange(uint32_t cum, uint32_t freq) {
        low_ += cum * range_;
        range_ *= freq;
        NormalizeDecoder();
    }
    // Bytes asked for past the end of the input so far.
    size_t ReadPastEnd() const { return pastEnd_; }

private:
    static constexpr uint32_t Top = 1u << 24;
    static constexpr uint32_t Bottom = 1u << 15;

    void PutByte(uint8_t b) {
        if (written_ < capacity_)
            out_[written_++] = b;
        else
            overflow_ = true;
    }
    uint8_t GetByte() {
        if (pos_ < length_)
            return in_[pos_++];
        ++pastEnd_;
        return 0xFF;
    }
    void DivideRange(uint32_t total) {
        // A total of 0 or above the range breaks the coder.
        if (total - 1 >= range_) {
            broken_ = true;
            range_ = 1;
            return;
        }
        range_ /= total;
    }
    // Whether the top byte of low is to be shifted out: while it is settled,
    // or while the range is too small (then cut down to reach the next
    // multiple of 2^15).
    static bool NeedsShift(uint32_t low, uint32_t &range) {
        if ((low ^ (low + range)) >= Top) {
            if (range >= Bottom)
                return false;
            range = (0u - low) & (Bottom - 1);
        }
        return true;
    }
    // Both work on copies of the coder's state: the bytes they move would
    // make the compiler reload it from memory at every step.
    void NormalizeEncoder() {
        uint32_t low = low_, range = range_;
        if (!NeedsShift(low, range))
            return;
        size_t written = written_;
        do {
            if (written < capacity_)
                out_[written++] = static_cast<uint8_t>(low >> 24);
            else
                overflow_ = true;
            range <<= 8;
            low <<= 8;
        } while (NeedsShift(low, range));
        low_ = low;
        range_ = range;
        written_ = written;
    }
    void NormalizeDecoder() {
        uint32_t low = low_, range = range_;
        if (!NeedsShift(low, range))
            return;
        uint32_t code = code_;
        do {
            code = (code << 8) | GetByte();
            range <<= 8;
            low <<= 8;
        } while (NeedsShift(low, range));
        low_ = low;
        range_ = range;
        code_ = code;
    }

    uint32_t low_ = 0, range_ = 0, code_ = 0;
    uint8_t *out_ = nullptr;
    size_t capacity_ = 0, written_ = 0;
    bool overflow_ = false;
    bool broken_ = false;
    const uint8_t *in_ = nullptr;
    size_t length_ = 0, pos_ = 0, pastEnd_ = 0;
};
