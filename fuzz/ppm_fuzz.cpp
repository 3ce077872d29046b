// Fuzz target: the PPM decoder on arbitrary streams. The first 4 bytes give
// the expected length (little-endian), the rest is the stream. The decoder
// must never crash, hang, or write past the expected length; a stream it
// accepts must survive a round trip at the same order.
// A length word whose top four bits are all set (one in sixteen) takes the
// codec's own calls, the model in 1 MiB (the stream's choice of up to 256
// MiB is cut down to it), for up to 256 bytes. Other runs make the calls
// here as the codec makes them, with the model in the least heap the
// allocator takes (195 KiB), for up to 256 bytes, or 16 KiB for one input
// in sixteen: some 10 KiB of varied bytes use that heap up and the model
// restarts (in 1 MiB it takes some 35 KiB). The long inputs are picked by a
// hash of all their bytes, so that most of a long input's mutations run
// short: a long run costs a hundred short ones, and a corpus soon holds
// long inputs mostly.

#include "PPMCodec.h"
#include "PPMModel.h"
#include "PPMRangeCoder.h"
#include "PPMSubAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The least heap PPMSubAllocator::Start takes: its reserve of 128 blocks of
// 128 units, and 256 units more.
constexpr size_t LeastHeap = (128 * 128 + 256) * PPMSubAllocator::UnitSize;

// Decodes as PPMDecompressBuf does, the model in a heap of `heap` bytes:
// the bytes decoded, or -1 when the stream is refused.
ptrdiff_t Decode(const std::vector<uint8_t> &stream, size_t heap, std::vector<uint8_t> &out) {
    if (stream.size() < 4)
        return -1;
    const int order = (stream[0] & 0x0F) + 1;
    if (order < 2)
        return -1;
    PPMSubAllocator memory;
    if (!memory.Start(static_cast<uint32_t>(heap)))
        std::abort();
    PPMRangeCoder coder;
    coder.StartDecoding(stream.data() + 4, stream.size() - 4);
    PPMModel model(memory, order, out.size());
    const ptrdiff_t produced = model.DecodeBytes(coder, out.data(), out.size());
    return produced < 0 || coder.Broken() ? -1 : produced;
}

// Encodes as PPMCompressBuf does in a heap of `heap` bytes, the order in the
// first byte: the stream, or none when it would pass the codec's bound.
std::vector<uint8_t> Encode(const std::vector<uint8_t> &bytes, int order, size_t heap) {
    const size_t bound = PPMOutputBound(bytes.size());
    std::vector<uint8_t> stream(bound);
    stream[0] = static_cast<uint8_t>(order - 1);
    PPMSubAllocator memory;
    if (!memory.Start(static_cast<uint32_t>(heap)))
        std::abort();
    PPMRangeCoder coder;
    coder.StartEncoding(stream.data() + 4, bound - 4);
    PPMModel model(memory, order, bytes.size());
    if (!model.EncodeBytes(coder, bytes.data(), bytes.size()) || coder.Overflowed() || coder.Broken())
        return {};
    model.Encode(coder, -1);
    coder.Flush();
    if (coder.Overflowed() || coder.Broken())
        return {};
    stream.resize(4 + coder.Written());
    return stream;
}

// Whether an input makes a long run: one in sixteen, by its bytes.
__attribute__((no_sanitize("coverage"))) bool LongRun(const uint8_t *data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return (hash >> 28) == 0;
}

// The codec's own calls, the model in 1 MiB.
void ThroughTheCodec(std::vector<uint8_t> input, size_t expected) {
    // Memory (MiB) - 1 in bits 4..11 of the parameter word.
    if (input.size() >= 2) {
        input[0] &= 0x0F;
        input[1] &= 0xF0;
    }
    // The exact size, so that the sanitizer sees any write past it.
    std::vector<uint8_t> out(expected);
    const size_t produced = PPMDecompressBuf(input.data(), input.size(), expected, out.data());
    if (produced > expected)
        std::abort();
    if (produced == 0 || input.size() < 4)
        return;
    out.resize(produced);
    const int order = (input[0] & 0x0F) + 1;
    std::vector<uint8_t> stream(PPMOutputBound(produced));
    const size_t written = PPMCompressBuf(out.data(), produced, stream.data(), order, 1);
    if (written == 0)
        return; // beyond the output bound: the encoder refuses
    std::vector<uint8_t> back(produced);
    if (PPMDecompressBuf(stream.data(), written, produced, back.data()) != produced || back != out)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4)
        return 0;
    const uint32_t length = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                            static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    const bool codec = (length >> 28) == 0xF;
    const size_t expected = (length & 0x0FFFFFFFu) % ((!codec && LongRun(data, size) ? 16 * 1024 : 256) + 1);
    std::vector<uint8_t> input(data + 4, data + size);
    if (codec) {
        ThroughTheCodec(std::move(input), expected);
        return 0;
    }
    std::vector<uint8_t> out(expected);
    const ptrdiff_t produced = Decode(input, LeastHeap, out);
    if (produced > static_cast<ptrdiff_t>(expected))
        std::abort();
    if (produced <= 0)
        return 0;
    out.resize(static_cast<size_t>(produced));
    const int order = (input[0] & 0x0F) + 1;
    const std::vector<uint8_t> stream = Encode(out, order, LeastHeap);
    if (stream.empty())
        return 0;
    std::vector<uint8_t> back(out.size());
    if (Decode(stream, LeastHeap, back) != produced || back != out)
        std::abort();
    return 0;
}
