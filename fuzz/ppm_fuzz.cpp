// Fuzz target: the PPM decoder on arbitrary streams. The first 4 bytes give
// the expected length (little-endian), the rest is the stream. The decoder
// must never crash, hang, or write past the expected length; a stream it
// accepts must survive a round trip at the same order.
// The model works in 1 MiB (the stream's choice of up to 256 MiB is cut
// down to it), so that a run is not spent getting and freeing the memory.
// Most runs ask for up to 256 bytes; a length word whose top four bits are
// all set (one in sixteen) asks for up to 64 KiB, enough to use the model's
// memory up, so that the model's restart and the allocator's rarer paths
// are reached too while most runs stay short.

#include "PPMCodec.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4)
        return 0;
    const uint32_t length = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                            static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    const size_t maxExpected = (length >> 28) == 0xF ? 64 * 1024 : 256;
    const size_t expected = (length & 0x0FFFFFFFu) % (maxExpected + 1);
    // Memory (MiB) - 1 in bits 4..11 of the parameter word.
    std::vector<uint8_t> input(data + 4, data + size);
    if (input.size() >= 2) {
        input[0] &= 0x0F;
        input[1] &= 0xF0;
    }
    // The exact size, so that the sanitizer sees any write past it.
    std::vector<uint8_t> out(expected);
    const size_t produced = PPMDecompressBuf(input.data(), input.size(), expected, out.data());
    if (produced > expected)
        std::abort();
    if (produced == 0 || size < 8)
        return 0;
    out.resize(produced);
    const uint32_t word = input[0] | input[1] << 8;
    const int order = static_cast<int>(word & 0x0F) + 1;
    const int memory = static_cast<int>((word >> 4) & 0xFF) + 1;
    std::vector<uint8_t> stream(PPMOutputBound(produced));
    const size_t written = PPMCompressBuf(out.data(), produced, stream.data(), order, memory);
    if (written == 0)
        return 0; // beyond the output bound: the encoder refuses
    std::vector<uint8_t> back(produced);
    if (PPMDecompressBuf(stream.data(), written, produced, back.data()) != produced || back != out)
        std::abort();
    return 0;
}
