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
    void Encode(uint32_t cum, uint32_t freq, uint32_t total);
    // Codes [cum, cum + freq) of 2^14.
    void EncodeBinary(uint32_t cum, uint32_t freq);
    // Writes the four bytes of low.
    void Flush();
    size_t Written() const { return written_; }
    bool Overflowed() const { return overflow_; }
    // True once a total exceeded the range (a model fault; the output is void).
    bool Broken() const { return broken_; }

    // Decoder: reads in[0..length).
    void StartDecoding(const uint8_t *in, size_t length);
    // The count of the next symbol against total (narrows the range; the
    // symbol's interval must then be removed).
    uint32_t GetCount(uint32_t total);
    uint32_t GetBinaryCount();
    void RemoveSubrange(uint32_t cum, uint32_t freq);
    // Bytes asked for past the end of the input so far.
    size_t ReadPastEnd() const { return pastEnd_; }

private:
    void PutByte(uint8_t b);
    uint8_t GetByte();
    void DivideRange(uint32_t total);
    void NormalizeEncoder();
    void NormalizeDecoder();

    uint32_t low_ = 0, range_ = 0, code_ = 0;
    uint8_t *out_ = nullptr;
    size_t capacity_ = 0, written_ = 0;
    bool overflow_ = false;
    bool broken_ = false;
    const uint8_t *in_ = nullptr;
    size_t length_ = 0, pos_ = 0, pastEnd_ = 0;
};
