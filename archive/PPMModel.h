#pragma once
// The context model of PPMd variant G: contexts up to a fixed order with
// symbol frequencies, binary contexts with adaptive probabilities, secondary
// escape estimation, and a restart from the initial state whenever the
// sub-allocator runs out of memory. One object codes one stream.

#include "PPMRangeCoder.h"
#include "PPMSubAllocator.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class PPMModel {
public:
    // The model lives in `memory`, which must be started; `maxOrder` 2..16.
    // `textCapacity` bounds the symbols one stream codes.
    PPMModel(PPMSubAllocator &memory, int maxOrder, size_t textCapacity);

    // Codes one byte (0..255) or, with -1, the end marker. False when the
    // model cannot go on (never for a sound model).
    bool Encode(PPMRangeCoder &coder, int symbol);
    // Codes `length` bytes (not the end marker); false as Encode.
    bool EncodeBytes(PPMRangeCoder &coder, const uint8_t *bytes, size_t length);
    // Decodes bytes into out[0..capacity) up to the end marker: their count,
    // or -1 when the stream is damaged or holds more bytes.
    ptrdiff_t DecodeBytes(PPMRangeCoder &coder, uint8_t *out, size_t capacity);

    // Number of model restarts so far (memory used up).
    int Restarts() const { return restarts_; }

private:
    struct See {
        uint16_t summ;
        uint8_t shift, count;
    };

    // Raw access to contexts and states in the heap. A context is NumStats
    // (16 bits), SummFreq (16), Stats (32) and Suffix (32); a state is the
    // symbol, its count and the successor (32 bits, at an even address).
    uint8_t *P(uint32_t off) const { return base_ + off; }
    static uint32_t Get16(const uint8_t *p) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    static uint32_t Get32(const uint8_t *p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void Put16(uint8_t *p, uint32_t v) {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
    }
    static void Put32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
    uint32_t NumStats(uint32_t c) const { return Get16(P(c)); }
    void SetNumStats(uint32_t c, uint32_t v) { Put16(P(c), v); }
    uint32_t SummFreq(uint32_t c) const { return Get16(P(c + 2)); }
    void SetSummFreq(uint32_t c, uint32_t v) { Put16(P(c + 2), v); }
    uint32_t Stats(uint32_t c) const { return Get32(P(c + 4)); }
    void SetStats(uint32_t c, uint32_t v) { Put32(P(c + 4), v); }
    uint32_t Suffix(uint32_t c) const { return Get32(P(c + 8)); }
    void SetSuffix(uint32_t c, uint32_t v) { Put32(P(c + 8), v); }
    static uint32_t OneState(uint32_t c) { return c + 2; }
    uint8_t Sym(uint32_t s) const { return *P(s); }
    uint8_t &Freq(uint32_t s) const { return *P(s + 1); }
    uint32_t Successor(uint32_t s) const { return Get32(P(s + 2)); }
    void SetSuccessor(uint32_t s, uint32_t v) { Put32(P(s + 2), v); }
    static uint32_t StateAt(uint32_t stats, uint32_t i) { return stats + 6 * i; }
    // A state's six bytes, held outside the heap.
    struct StateCopy {
        uint32_t a;
        uint16_t b;
    };
    StateCopy LoadState(uint32_t s) const {
        StateCopy t;
        std::memcpy(&t.a, P(s), 4);
        std::memcpy(&t.b, P(s + 4), 2);
        return t;
    }
    void StoreState(uint32_t s, StateCopy t) {
        std::memcpy(P(s), &t.a, 4);
        std::memcpy(P(s + 4), &t.b, 2);
    }
    void SwapStates(uint32_t a, uint32_t b) {
        const StateCopy ta = LoadState(a), tb = LoadState(b);
        StoreState(a, tb);
        StoreState(b, ta);
    }
    void CopyState(uint32_t dst, uint32_t src) { StoreState(dst, LoadState(src)); }
    // The state of `symbol` in the list at `stats`, which holds it.
    uint32_t FindState(uint32_t stats, uint8_t symbol) const;
    // What the model keeps of every context it follows: a unit of the heap
    // with 1..256 symbols, their states in a block of the heap holding them
    // (for more than one), and a suffix that is 0 or a unit of the heap.
    bool IsContext(uint32_t c) const;
    // Whether `s` is one of the states of the context `c`.
    bool IsStateOf(uint32_t s, uint32_t c) const;

    static bool IsText(uint32_t ref) { return (ref & TextTag) != 0; }
    uint32_t TextRef() const { return TextTag | text_; }
    static constexpr uint32_t TextTag = 0x80000000u;

    // Every place written to the text, and every new context's state below
    // the highest order (its successor a place in the text), holds one unit
    // for a context that may be built from it; held units are handed to the
    // next contexts built. The units of new contexts' states are taken at the
    // end of the update, after its symbol lists have grown.
    bool ReserveUnit();
    bool TakeOwedUnits();
    uint32_t TakeContext();
    void RestartModel();
    void ClearMask();
    // The binary estimator of the binary context at `context`.
    uint16_t &BinSumm(const uint8_t *context);
    See *MakeEscFreq(uint32_t &escFreq);
    static uint32_t SeeMean(See &s);
    static void SeeUpdate(See &s);
    void Rescale();
    uint32_t CreateSuccessors(bool skip, uint32_t p1);
    bool UpdateModel();
    void UpdateOrRestart();
    // After a symbol was coded: the next context, updating the model unless
    // the found state leads straight to a context of the highest order.
    void NextContext() {
        const uint32_t successor = Successor(foundState_);
        if (orderFall_ == 0 && successor && !IsText(successor)) {
            assert(IsContext(successor));
            minContext_ = maxContext_ = successor;
            return;
        }
        UpdateOrRestart();
    }
    [[gnu::always_inline]] bool EncodeSymbol(PPMRangeCoder &coder, int symbol);
    [[gnu::always_inline]] int DecodeSymbol(PPMRangeCoder &coder);
    // The part of coding a symbol after the first context escaped.
    [[gnu::noinline]] bool EncodeMasked(PPMRangeCoder &coder, int symbol);
    [[gnu::noinline]] int DecodeMasked(PPMRangeCoder &coder);
    // Goes down the suffix chain past contexts whose symbols are all masked;
    // false when the escape left order 0 (the end marker).
    bool NextUnmaskedContext();
    // Updates after the first symbol of a context was coded.
    void FirstHit(uint8_t *context, uint8_t *s, uint32_t scale);
    // Masks every symbol of a context that was escaped from.
    void MaskAll(uint32_t c, uint32_t ns);
    // Updates after a binary context coded its symbol or escaped.
    void BinaryHit(uint8_t *s, uint16_t &bs);
    void BinaryMiss(uint32_t s, uint16_t &bs);
    void Update1(uint8_t *context, uint8_t *s);
    void Update2(uint32_t s);

    PPMSubAllocator &mem_;
    uint8_t *const base_;
    int maxOrder_;
    // The symbols written since the (re)start; not cleared, as only written
    // places are read.
    std::unique_ptr<uint8_t[]> textBuf_;
    size_t textSize_;
    uint32_t text_ = 0;
    uint32_t reserved_ = 0;
    uint32_t owedUnits_ = 0;

    uint32_t minContext_ = 0, maxContext_ = 0, foundState_ = 0;
    int orderFall_ = 0, runLength_ = 0, initRL_ = 0;
    uint32_t initEsc_ = 0, numMasked_ = 0;
    uint32_t prevSuccess_ = 0;
    // 0xFF for each symbol not masked by an escape since the last symbol
    // coded, else 0.
    uint8_t unmasked_[256];
    uint16_t binSumm_[128][16];
    See see_[43][8];
    See dummySee_;
    int restarts_ = 0;
};
