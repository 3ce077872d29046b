#pragma once
// The PPM compression method of the archive's blocks: PPMd variant G behind
// a 4-byte parameter word. Every call owns its model and memory, so calls on
// different threads do not meet.

#include <cstddef>
#include <cstdint>

// Model order and memory (MiB) per compression mode 1..9, indexed by mode - 1.
extern const int PPM_MO[9];
extern const int PPM_SA[9];

// The most bytes PPMCompressBuf writes for `length` input bytes.
size_t PPMOutputBound(size_t length);
// The parameter word of an order (2..16) and memory (1..256 MiB).
uint32_t PPMParameterWord(int order, int memoryMiB);

// Compresses a block into `output` (room for PPMOutputBound(length) bytes):
// the parameter word, then the coded bytes, the end marker and 4 flush
// bytes. Answers the bytes written, or 0 when the parameters are out of
// range, the memory cannot be had or the stream would exceed the bound.
size_t PPMCompressBuf(const uint8_t *input, size_t length, uint8_t *output, int order, int memoryMiB);

// Decodes a stream into `output` (room for `expected` bytes). Answers the
// bytes produced, or 0 when the parameter word is not one of variant G with
// order 2 or more, the memory cannot be had, the stream is damaged or it
// does not end with the end marker right after at most `expected` bytes.
size_t PPMDecompressBuf(const uint8_t *input, size_t length, size_t expected, uint8_t *output);
