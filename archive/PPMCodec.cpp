/*
 * Turns the PPM model and range coder into whole-block calls. Compression writes a little-endian
 * parameter word, codes every byte, then codes an end marker. Decompression reads the word back,
 * builds the same model with the same memory size and decodes until the marker. Each call starts
 * its own sub-allocator, so both sides build identical models.
 */
#include "PPMCodec.h"

#include "PPMModel.h"
#include "PPMRangeCoder.h"
#include "PPMSubAllocator.h"

const int PPM_MO[9] = {2, 3, 4, 5, 7, 8, 10, 13, 16};
const int PPM_SA[9] = {2, 3, 7, 16, 22, 25, 40, 100, 100};

namespace {
constexpr uint32_t VariantG = 6;

void putWord(uint8_t *out, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(w >> (8 * i));
}
} // namespace

size_t PPMOutputBound(size_t length) {
    return length + length / 20 + 50;
}

// Order - 1 takes the low 4 bits, memory - 1 bits 4 to 11, and the variant the bits above. Order 4
// with 7 MiB gives 3 + 6*16 + 0x6000 = 0x6063, which PPMDecompressBuf splits back into 4 and 7.
uint32_t PPMParameterWord(int order, int memoryMiB) {
    return static_cast<uint32_t>(order - 1) + static_cast<uint32_t>(memoryMiB - 1) * 16 + (VariantG << 12);
}

size_t PPMCompressBuf(const uint8_t *input, size_t length, uint8_t *output, int order, int memoryMiB) {
    if (order < 2 || order > 16 || memoryMiB < 1 || memoryMiB > 256 || (length && !input) || !output)
        return 0;
    const size_t bound = PPMOutputBound(length);
    PPMSubAllocator memory;
    if (!memory.Start(static_cast<uint32_t>(memoryMiB) << 20))
        return 0;
    putWord(output, PPMParameterWord(order, memoryMiB));
    PPMRangeCoder coder;
    coder.StartEncoding(output + 4, bound - 4);
    PPMModel model(memory, order, length);
    // The coder's state is looked at every 64 KiB: past the end of the
    // buffer it writes nothing.
    for (size_t at = 0; at < length; at += 0x10000) {
        if (!model.EncodeBytes(coder, input + at, length - at < 0x10000 ? length - at : 0x10000) ||
            coder.Overflowed() || coder.Broken())
            return 0;
    }
    // Symbol -1 matches no state, so it escapes through every context and past the root. That is
    // the end marker the decoder stops at.
    model.Encode(coder, -1);
    coder.Flush();
    if (coder.Overflowed() || coder.Broken())
        return 0;
    return 4 + coder.Written();
}

size_t PPMDecompressBuf(const uint8_t *input, size_t length, size_t expected, uint8_t *output) {
    if (!input || length < 4 || (expected && !output))
        return 0;
    const uint32_t word = static_cast<uint32_t>(input[0]) | static_cast<uint32_t>(input[1]) << 8 |
                          static_cast<uint32_t>(input[2]) << 16 | static_cast<uint32_t>(input[3]) << 24;
    if ((word >> 12) != VariantG)
        return 0;
    const int order = static_cast<int>(word & 0x0F) + 1;
    const int memoryMiB = static_cast<int>((word >> 4) & 0xFF) + 1;
    if (order < 2)
        return 0;
    PPMSubAllocator memory;
    if (!memory.Start(static_cast<uint32_t>(memoryMiB) << 20))
        return 0;
    PPMRangeCoder coder;
    coder.StartDecoding(input + 4, length - 4);
    PPMModel model(memory, order, expected);
    // A damaged stream may break the coder's range: it then decodes on
    // without reading out of bounds, and the stream is refused at its end.
    const ptrdiff_t produced = model.DecodeBytes(coder, output, expected);
    // DecodeBytes answers -1 for a damaged stream, and also when there are more bytes than
    // expected.
    if (produced < 0 || coder.Broken())
        return 0;
    return static_cast<size_t>(produced);
}
