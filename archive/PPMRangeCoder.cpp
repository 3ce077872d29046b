/*
 * Starts the range coder for either direction, and ends encoding by writing out low.
 */
#include "PPMRangeCoder.h"

void PPMRangeCoder::StartEncoding(uint8_t *out, size_t capacity) {
    low_ = 0;
    range_ = 0xFFFFFFFFu;
    out_ = out;
    capacity_ = capacity;
    written_ = 0;
    overflow_ = false;
    broken_ = false;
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
    // Loads code with the first four bytes, most significant first, the order in which Flush
    // writes them; bytes past the end of the input read as 0xFF.
    for (int i = 0; i < 4; ++i)
        code_ = (code_ << 8) | GetByte();
}

