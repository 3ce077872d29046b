/*
 * Runs a PPM context model on a sub-allocator heap addressed by 32-bit offsets from base_. A
 * context is 12 bytes: the symbol count, then either the count sum and the list offset or, with
 * one symbol, that state inline at byte 2, then the suffix at byte 8. A state is 6 bytes: symbol,
 * count, and a successor that is a context or a tagged position in textBuf_. Each symbol is coded
 * in minContext_ or escaped down the suffixes with symbols already seen masked. UpdateModel then
 * adds it to the contexts it escaped from and builds higher ones. Encoder and decoder make the
 * same updates in the same order.
 */
#include "PPMModel.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A count above this makes the context halve all its counts (Rescale).
constexpr uint32_t MaxFreq = 124;
// A suffix's state is raised by 2 only while its count is below this.
constexpr uint32_t SuffixRaiseLimit = 108;
constexpr int IntBits = 7;
constexpr int PeriodBits = 7;
constexpr uint32_t BinScale = 1u << (IntBits + PeriodBits);
constexpr uint32_t Interval = 1u << IntBits;
constexpr int MaxOrderLimit = 64;

constexpr uint8_t ExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr uint16_t InitBinEsc[16] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x5FFB, 0x5545, 0x63D1, 0x5D9D,
                                     0x64A1, 0x5ABC, 0x6632, 0x6051, 0x68F6, 0x549B, 0x6BCA, 0x3AB0};

struct Tables {
    uint8_t ns2BSIndx[256]; // suffix symbol count - 1 -> binary column (even)
    uint8_t ns2Indx[256];   // unmasked symbol count - 1 -> escape estimator row
    Tables() {
        // Binary column: the suffix's symbol count 1..6 each, 7..50, and
        // 51 or more.
        for (int n = 1; n <= 256; ++n)
            ns2BSIndx[n - 1] = static_cast<uint8_t>(2 * (n < 7 ? n - 1 : n <= 50 ? 6 : 7));
        // Estimator row: counts 1..4 each, then two counts per row up to
        // row 7, four per row up to row 15 and eight per row from there,
        // which ends at row 42 with 256 counts.
        for (int i = 0; i < 256; ++i) {
            const int row = i < 4 ? i : i < 12 ? 4 + (i - 4) / 2 : i < 44 ? 8 + (i - 12) / 4 : 16 + (i - 44) / 8;
            ns2Indx[i] = static_cast<uint8_t>(row);
        }
    }
};
const Tables tables;

// This is bs / 128, rounded. With bs = 8000, (8000 + 32) >> 7 = 62.
uint16_t getMean(uint32_t summ) {
    return static_cast<uint16_t>((summ + (1u << (PeriodBits - 2))) >> PeriodBits);
}

} // namespace

// The text buffer gets textCapacity + 8 bytes. dummySee_ serves the 256-symbol root, whose escape
// count is always 1, so its fields never feed an escape count.
PPMModel::PPMModel(PPMSubAllocator &memory, int maxOrder, size_t textCapacity)
    : mem_(memory), base_(memory.Ptr(0)), maxOrder_(maxOrder), textBuf_(new uint8_t[textCapacity + 8]),
      textSize_(textCapacity + 8) {
    dummySee_.summ = 0;
    dummySee_.shift = PeriodBits;
    dummySee_.count = 64;
    RestartModel();
}

// The list must hold the symbol, because neither loop has an end bound. The answer is an offset
// from base_.
uint32_t PPMModel::FindState(uint32_t stats, uint8_t symbol) const {
#if defined(__SSE2__)
    // Eight states (48 bytes) at a time: the symbols are the bytes at 0, 6,
    // ..., 42 of the group. Reads up to 47 bytes past the last state, which
    // the heap's read slack covers.
    const uint8_t *g = P(stats);
    const __m128i v = _mm_set1_epi8(static_cast<char>(symbol));
    for (;; g += 48) {
        const uint64_t m0 = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(g)), v)));
        const uint64_t m1 = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(g + 16)), v)));
        const uint64_t m2 = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(g + 32)), v)));
        // The mask keeps bits 0, 6, ..., 42, which are the symbol bytes. The lowest set bit is
        // therefore the matching state's byte offset in the group, a multiple of 6.
        const uint64_t m = (m0 | m1 << 16 | m2 << 32) & 0x041041041041ull;
        if (m)
            return static_cast<uint32_t>(g - base_) + static_cast<uint32_t>(__builtin_ctzll(m));
    }
#else
    uint32_t s = stats;
    while (Sym(s) != symbol)
        s += 6;
    return s;
#endif
}

// A plausibility check for asserts. The block must be live, the count 1..256, a list must span (ns
// + 1) / 2 units, and the suffix must be zero or live.
bool PPMModel::IsContext(uint32_t c) const {
    if (!mem_.IsBlock(c, 1))
        return false;
    const uint32_t ns = NumStats(c), suffix = Suffix(c);
    return ns >= 1 && ns <= 256 && (ns == 1 || mem_.IsBlock(Stats(c), (ns + 1) / 2)) &&
           (suffix == 0 || mem_.IsBlock(suffix, 1));
}

bool PPMModel::IsStateOf(uint32_t s, uint32_t c) const {
    const uint32_t ns = NumStats(c);
    if (ns == 1)
        return s == OneState(c);
    const uint32_t stats = Stats(c);
    return s >= stats && s < StateAt(stats, ns) && (s - stats) % 6 == 0;
}

// 0xFF marks a symbol unmasked and masking writes 0, so count & unmasked_[sym] drops masked
// counts.
void PPMModel::ClearMask() {
    std::memset(unmasked_, 0xFF, sizeof(unmasked_));
}

// Sets one context unit aside, so a later TakeContext draws on it before the heap. Fails when the
// heap has no unit left.
bool PPMModel::ReserveUnit() {
    const uint32_t unit = mem_.AllocContext();
    if (!unit)
        return false;
    // Held units form a stack through their first four bytes.
    Put32(P(unit), reserved_);
    reserved_ = unit;
    return true;
}

// Reserves the units CreateSuccessors counted, one per new context below the highest order. On
// failure the rest stay owed and the update fails.
bool PPMModel::TakeOwedUnits() {
    for (; owedUnits_ != 0; --owedUnits_)
        if (!ReserveUnit())
            return false;
    return true;
}

uint32_t PPMModel::TakeContext() {
    if (!reserved_)
        return mem_.AllocContext();
    const uint32_t unit = reserved_;
    assert(mem_.IsBlock(unit, 1));
    reserved_ = Get32(P(unit));
    return unit;
}

// Rebuilds the root with all 256 symbols at count 1 (sum 257), then the binary chain and both
// estimator tables, so encoder and decoder restart in step. initRL_ is -min(order, 12) - 1, so
// order 4 gives -5.
void PPMModel::RestartModel() {
    ClearMask();
    mem_.Reset();
    reserved_ = 0;
    text_ = 0;
    initRL_ = -(maxOrder_ < 12 ? maxOrder_ : 12) - 1;
    runLength_ = initRL_;
    prevSuccess_ = 0;

    const uint32_t c = mem_.AllocContext();
    SetSuffix(c, 0);
    SetNumStats(c, 256);
    SetSummFreq(c, 257);
    const uint32_t stats = mem_.AllocUnits(256 / 2);
    SetStats(c, stats);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t s = StateAt(stats, i);
        *P(s) = static_cast<uint8_t>(i);
        Freq(s) = 1;
        SetSuccessor(s, 0);
    }
    minContext_ = maxContext_ = c;
    foundState_ = stats;
    // The initial model also holds a chain of binary contexts for symbol 0
    // up to one below the highest order, where coding starts. The top
    // state's successor is the start of the text: the context above it is
    // built, like any other, once that state is found, and then holds the
    // first symbol written after the (re)start.
    uint32_t parentState = stats;
    uint32_t below = c;
    for (int order = 1; order < maxOrder_; ++order) {
        const uint32_t child = mem_.AllocContext();
        SetNumStats(child, 1);
        const uint32_t one = OneState(child);
        *P(one) = *P(parentState);
        Freq(one) = 1;
        SetSuccessor(one, 0);
        SetSuffix(child, below);
        SetSuccessor(parentState, child);
        below = child;
        parentState = one;
    }
    maxContext_ = minContext_ = below;
    SetSuccessor(parentState, TextRef());
    ReserveUnit();
    orderFall_ = 1;

    // Each row starts at BinScale less InitBinEsc[k] / (row + 2), so later rows start nearer
    // BinScale.
    for (int i = 0; i < 128; ++i)
        for (int k = 0; k < 16; ++k)
            binSumm_[i][k] = static_cast<uint16_t>(BinScale - InitBinEsc[k] / (i + 2));
    // Each escape estimator starts at shift 3 with mean 4 * row + 10, and its period doubles after
    // three updates.
    for (int i = 0; i < 43; ++i)
        for (int k = 0; k < 8; ++k) {
            see_[i][k].shift = PeriodBits - 4;
            see_[i][k].summ = static_cast<uint16_t>((4 * i + 10) << see_[i][k].shift);
            see_[i][k].count = 3;
        }
}

// The row is the inline count - 1, capped at 127. The column is the suffix's even column plus
// prevSuccess_. A count of 5 after a first-place hit, with a three-symbol suffix, gives row 4,
// column 4 + 1 = 5.
uint16_t &PPMModel::BinSumm(const uint8_t *context) {
    const uint32_t row = context[3] - 1u;
    const uint32_t col = prevSuccess_ + tables.ns2BSIndx[NumStats(Get32(context + 8)) - 1];
    return binSumm_[row < 128 ? row : 127][col];
}

// Removes the mean summ >> shift from summ and answers it, never less than 1; an escape later adds
// its total back. summ 80 at shift 3 gives 10 and leaves 70.
uint32_t PPMModel::SeeMean(See &s) {
    const uint32_t r = s.summ >> s.shift;
    s.summ = static_cast<uint16_t>(s.summ - r);
    return r + (r == 0);
}

// While shift is below 7 and count runs out, summ doubles and shift rises. This keeps the mean but
// lengthens the period: at shift 3 the new count is 24.
void PPMModel::SeeUpdate(See &s) {
    if (s.shift < PeriodBits && --s.count == 0) {
        s.summ = static_cast<uint16_t>(s.summ + s.summ);
        s.count = static_cast<uint8_t>(3 << s.shift++);
    }
}

// The row comes from diff, the number of unmasked symbols, plus three column bits. +1 when diff is
// below the suffix's extra symbols, +2 when the sum is under 11 per symbol, +4 when more symbols
// are masked than not. Five symbols with 2 masked give row 2.
PPMModel::See *PPMModel::MakeEscFreq(uint32_t &escFreq) {
    const uint32_t ns = NumStats(minContext_);
    if (ns == 256) {
        escFreq = 1;
        return &dummySee_;
    }
    const uint32_t diff = ns - numMasked_;
    See *see = &see_[tables.ns2Indx[diff - 1]][0];
    see += (diff < static_cast<uint32_t>(NumStats(Suffix(minContext_))) - ns) +
           2 * (SummFreq(minContext_) < 11 * ns) + 4 * (numMasked_ > diff);
    escFreq = SeeMean(*see);
    return see;
}

// Needs foundState_ in minContext_'s list of at least two states. Counts are halved, rounding up
// except at the highest order. The escape share (sum less all counts) grows by one per dropped
// zero count and is halved into the new sum. Counts 128, 3, 1 with sum 143 at the highest order:
// escape 11, counts 66, 1, 0, the last is dropped, escape 12, new sum 67 + 12 - 6 = 73.
void PPMModel::Rescale() {
    const uint32_t c = minContext_;
    const uint32_t stats = Stats(c);
    uint8_t *const first = P(stats);
    uint8_t *q = P(foundState_);
    uint8_t tmp[6];
    // The found state goes first, then every count is halved and the list
    // sorted again by count (a stable insertion sort).
    if (q != first) {
        std::memcpy(tmp, q, 6);
        std::memmove(first + 6, first, static_cast<size_t>(q - first));
        std::memcpy(first, tmp, 6);
        q = first;
    }
    uint32_t escFreq = SummFreq(c) - q[1];
    q[1] = static_cast<uint8_t>(q[1] + 4);
    const uint32_t adder = orderFall_ != 0;
    q[1] = static_cast<uint8_t>((q[1] + adder) >> 1);
    uint32_t sumFreq = q[1];
    uint32_t i = NumStats(c) - 1;
    do {
        q += 6;
        escFreq -= q[1];
        q[1] = static_cast<uint8_t>((q[1] + adder) >> 1);
        sumFreq += q[1];
        if (q[1] > q[-5]) {
            std::memcpy(tmp, q, 6);
            uint8_t *at = q - 6;
            while (at != first && tmp[1] > at[-5])
                at -= 6;
            std::memmove(at + 6, at, static_cast<size_t>(q - at));
            std::memcpy(at, tmp, 6);
        }
    } while (--i);
    uint32_t s = static_cast<uint32_t>(q - base_);
    if (Freq(s) == 0) {
        const uint32_t numStats = NumStats(c);
        do {
            ++i;
            s -= 6;
        } while (Freq(s) == 0);
        escFreq += i;
        SetNumStats(c, numStats - i);
        // With one survivor the context turns binary. Its count and the escape are halved together
        // until the escape is at most 1, and the list's units are freed.
        if (NumStats(c) == 1) {
            std::memcpy(tmp, first, 6);
            do {
                tmp[1] = static_cast<uint8_t>(tmp[1] - (tmp[1] >> 1));
                escFreq >>= 1;
            } while (escFreq > 1);
            mem_.FreeUnits(stats, (numStats + 1) >> 1);
            foundState_ = OneState(c);
            std::memcpy(P(foundState_), tmp, 6);
            return;
        }
        const uint32_t n0 = (numStats + 1) >> 1, n1 = (NumStats(c) + 1) >> 1;
        if (n0 != n1)
            SetStats(c, mem_.ShrinkUnits(stats, n0, n1));
    }
    SetSummFreq(c, sumFreq + escFreq - (escFreq >> 1));
    foundState_ = Stats(c);
}

// Walks down the suffixes, stacking each state of the found symbol whose successor is still the
// same text position. It stops at the first state that leads to a context. Then it builds one
// binary context per stacked state, each one order higher and suffixed by the one before, holding
// the symbol the text shows next. skip leaves foundState_ out, and p1 saves the first suffix
// lookup. Answers the top context, or 0 when no unit is left.
uint32_t PPMModel::CreateSuccessors(bool skip, uint32_t p1) {
    uint32_t c = minContext_;
    const uint32_t upBranch = Successor(foundState_);
    const uint8_t fSymbol = Sym(foundState_);
    uint32_t ps[MaxOrderLimit];
    int numPs = 0;
    if (!skip) {
        ps[numPs++] = foundState_;
        if (!Suffix(c))
            goto NoLoop;
    }
    if (p1) {
        c = Suffix(c);
        goto LoopEntry;
    }
    do {
        c = Suffix(c);
        assert(IsContext(c));
        if (NumStats(c) != 1) {
            p1 = FindState(Stats(c), fSymbol);
        } else {
            p1 = OneState(c);
        }
    LoopEntry:
        if (Successor(p1) != upBranch) {
            c = Successor(p1);
            assert(IsContext(c));
            break;
        }
        ps[numPs++] = p1;
    } while (Suffix(c));
NoLoop:
    if (numPs == 0)
        return c;
    {
        const uint32_t pos = upBranch & ~TextTag;
        assert(IsText(upBranch) && pos < text_);
        const uint8_t upSymbol = textBuf_[pos];
        const uint32_t upSuccessor = upBranch + 1;
        uint8_t upFreq;
        if (NumStats(c) != 1) {
            // Takes cf = count - 1 and s0 = sum - ns - cf. A count of 11 in a 5-symbol context
            // with sum 40 gives cf 10 and s0 25; since 20 <= 25, upFreq = 1 + (50 > 25) = 2.
            const uint32_t s = FindState(Stats(c), upSymbol);
            const uint32_t cf = Freq(s) - 1;
            const uint32_t s0 = SummFreq(c) - NumStats(c) - cf;
            upFreq = static_cast<uint8_t>(
                1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / (2 * s0))));
        } else {
            upFreq = Freq(OneState(c));
        }
        // The new contexts end with the successor of the found state: one
        // order above the current context, or the highest order itself.
        int order = (skip ? maxOrder_ : maxOrder_ - orderFall_ + 1) - numPs;
        do {
            const uint32_t c1 = TakeContext();
            if (!c1)
                return 0;
            SetNumStats(c1, 1);
            const uint32_t one = OneState(c1);
            *P(one) = upSymbol;
            Freq(one) = upFreq;
            SetSuccessor(one, upSuccessor);
            if (++order < maxOrder_)
                ++owedUnits_;
            SetSuffix(c1, c);
            SetSuccessor(ps[--numPs], c1);
            c = c1;
        } while (numPs != 0);
    }
    return c;
}

// Raises the found symbol in the suffix while its count is below 31. At the highest order it only
// builds successors. Otherwise it appends the symbol to the text, turns a text successor into
// contexts, and adds the symbol to each context from maxContext_ down to minContext_, the ones it
// escaped from. Answers false when memory or text runs out.
bool PPMModel::UpdateModel() {
    assert(IsStateOf(foundState_, minContext_));
    const uint8_t fSymbol = Sym(foundState_);
    const uint8_t fFreq = Freq(foundState_);
    uint32_t fSuccessor = Successor(foundState_);
    uint32_t p = 0;
    uint32_t c;
    owedUnits_ = 0;
    if (fFreq < MaxFreq / 4 && (c = Suffix(minContext_)) != 0) {
        assert(IsContext(c));
        const uint32_t s = NumStats(c) != 1 ? FindState(Stats(c), fSymbol) : OneState(c);
        // At the highest order the suffix's state is raised only while it
        // still waits for the same successor as the found state.
        if (orderFall_ != 0 || Successor(s) == fSuccessor) {
            p = s;
            if (NumStats(c) != 1) {
                if (p != Stats(c) && Freq(p) >= Freq(p - 6)) {
                    SwapStates(p, p - 6);
                    p -= 6;
                }
                if (Freq(p) < SuffixRaiseLimit) {
                    Freq(p) += 2;
                    SetSummFreq(c, SummFreq(c) + 2);
                }
            } else {
                Freq(p) += (Freq(p) < 32);
            }
        }
    }
    if (orderFall_ == 0) {
        minContext_ = maxContext_ = CreateSuccessors(true, p);
        if (!minContext_)
            return false;
        SetSuccessor(foundState_, minContext_);
        return TakeOwedUnits();
    }
    assert(text_ < textSize_);
    textBuf_[text_++] = fSymbol;
    uint32_t successor = TextRef();
    if (text_ + 1 >= textSize_)
        return false;
    // The place just written holds one unit for a context that may be built
    // from it, unless this symbol takes the model back to the highest order
    // (then no state is left pointing there).
    if (!(fSuccessor && orderFall_ == 1) && !ReserveUnit())
        return false;
    if (fSuccessor) {
        if (IsText(fSuccessor)) {
            fSuccessor = CreateSuccessors(false, p);
            if (!fSuccessor)
                return false;
        }
        // Back at the highest order, new states lead to that context. After an escape, text_ steps
        // back so the next symbol overwrites this one.
        if (--orderFall_ == 0) {
            successor = fSuccessor;
            text_ -= (maxContext_ != minContext_);
        }
    } else {
        // With no successor yet, the found state points at the text just written and coding stays
        // in minContext_.
        SetSuccessor(foundState_, successor);
        fSuccessor = minContext_;
    }
    const uint32_t ns = NumStats(minContext_);
    const uint32_t s0 = SummFreq(minContext_) - ns - (fFreq - 1);
    for (c = maxContext_; c != minContext_; c = Suffix(c)) {
        assert(IsContext(c));
        uint32_t ns1 = NumStats(c);
        if (ns1 != 1) {
            // An even count fills its units exactly, so the list grows by one unit first.
            if ((ns1 & 1) == 0) {
                const uint32_t stats = mem_.ExpandUnits(Stats(c), ns1 >> 1);
                if (!stats)
                    return false;
                SetStats(c, stats);
            }
            SetSummFreq(c, SummFreq(c) + (2 * ns1 < ns) +
                               2 * ((4 * ns1 <= ns) & (SummFreq(c) <= 8 * ns1)));
        } else {
            // A binary context becomes a one-unit list. Its count doubles, capped at 120, and
            // initEsc_, plus one when minContext_ has over 3 symbols, forms the escape part.
            const uint32_t s = mem_.AllocUnits(1);
            if (!s)
                return false;
            CopyState(s, OneState(c));
            SetStats(c, s);
            if (Freq(s) < MaxFreq / 4 - 1)
                Freq(s) = static_cast<uint8_t>(Freq(s) * 2);
            else
                Freq(s) = MaxFreq - 4;
            SetSummFreq(c, Freq(s) + initEsc_ + (ns > 3));
        }
        // Weighs fFreq by this context's sum against s0. With fFreq 3, sum 20 and s0 30: cf = 156
        // and sf = 50; 156 < 300, so cf = 1 + 1 + 0 = 2 and the sum rises by 3.
        uint32_t cf = 2 * fFreq * (SummFreq(c) + 6);
        const uint32_t sf = s0 + SummFreq(c);
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            SetSummFreq(c, SummFreq(c) + 3);
        } else {
            cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
            SetSummFreq(c, SummFreq(c) + cf);
        }
        // The block holds the new state.
        assert(mem_.IsBlock(Stats(c), ns1 / 2 + 1));
        const uint32_t s = StateAt(Stats(c), ns1);
        SetSuccessor(s, successor);
        *P(s) = fSymbol;
        Freq(s) = static_cast<uint8_t>(cf);
        SetNumStats(c, ns1 + 1);
    }
    assert(IsContext(fSuccessor));
    maxContext_ = minContext_ = fSuccessor;
    return TakeOwedUnits();
}

// A failed update discards the whole model and rebuilds it; restarts_ counts these.
void PPMModel::UpdateOrRestart() {
    if (!UpdateModel()) {
        ++restarts_;
        RestartModel();
    }
}

// A hit past the first state adds 4 to the count and the sum. The state swaps with its predecessor
// once it outgrows it, and foundState_ follows.
void PPMModel::Update1(uint8_t *context, uint8_t *s) {
    const uint8_t raised = static_cast<uint8_t>(s[1] + 4);
    s[1] = raised;
    Put16(context + 2, Get16(context + 2) + 4);
    if (raised > s[-5]) {
        uint8_t t[6];
        std::memcpy(t, s, 6);
        std::memcpy(s, s - 6, 6);
        std::memcpy(s - 6, t, 6);
        foundState_ = static_cast<uint32_t>(s - 6 - base_);
        if (raised > MaxFreq)
            Rescale();
    } else {
        foundState_ = static_cast<uint32_t>(s - base_);
    }
}

// Steps down the suffixes, counting each step in orderFall_. It skips a context with no more
// symbols than are masked, and answers false past the root.
bool PPMModel::NextUnmaskedContext() {
    do {
        ++orderFall_;
        minContext_ = Suffix(minContext_);
        if (!minContext_)
            return false;
        assert(IsContext(minContext_));
    } while (NumStats(minContext_) == numMasked_);
    return true;
}

// prevSuccess_ is 1 when the first state held over half the total, which also lengthens the run.
void PPMModel::FirstHit(uint8_t *context, uint8_t *s, uint32_t scale) {
    const uint32_t f = s[1];
    prevSuccess_ = 2 * f > scale;
    runLength_ += static_cast<int>(prevSuccess_);
    foundState_ = static_cast<uint32_t>(s - base_);
    const uint8_t raised = static_cast<uint8_t>(f + 4);
    s[1] = raised;
    Put16(context + 2, scale + 4);
    if (raised > MaxFreq)
        Rescale();
}

// After an escape all of the context's symbols are masked. foundState_ 0 means no state was found.
void PPMModel::MaskAll(uint32_t c, uint32_t ns) {
    numMasked_ = ns;
    uint32_t m = Stats(c);
    for (uint32_t k = 0; k < ns; ++k, m += 6)
        unmasked_[Sym(m)] = 0;
    foundState_ = 0;
}

// bs rises by Interval less its mean, so 8000 gains 128 - 62 to reach 8066. The inline count rises
// by 1 while below 128.
void PPMModel::BinaryHit(uint8_t *s, uint16_t &bs) {
    bs = static_cast<uint16_t>(bs + Interval - getMean(bs));
    foundState_ = static_cast<uint32_t>(s - base_);
    s[1] = static_cast<uint8_t>(s[1] + (s[1] < 128));
    prevSuccess_ = 1;
    ++runLength_;
}

// bs loses its mean (8000 becomes 7938). Its top 4 bits, 7 here, pick initEsc_, which UpdateModel
// uses when a binary context becomes a list.
void PPMModel::BinaryMiss(uint32_t s, uint16_t &bs) {
    bs = static_cast<uint16_t>(bs - getMean(bs));
    initEsc_ = ExpEscape[bs >> 10];
    numMasked_ = 1;
    unmasked_[Sym(s)] = 0;
    prevSuccess_ = 0;
    foundState_ = 0;
}

// A hit after escapes adds 4 to the count and the sum, then clears the masks and resets the run.
void PPMModel::Update2(uint32_t s) {
    foundState_ = s;
    Freq(s) += 4;
    SetSummFreq(minContext_, SummFreq(minContext_) + 4);
    if (Freq(s) > MaxFreq)
        Rescale();
    ClearMask();
    runLength_ = initRL_;
}

// A list context codes the symbol's cumulative range against the sum, with the escape taking the
// rest. A binary context splits BinScale at bs. On an escape the lower contexts take over. -1
// matches no byte, so it escapes everywhere and answers false past the root.
inline bool PPMModel::EncodeSymbol(PPMRangeCoder &rc, int symbol) {
    const uint32_t c = minContext_;
    assert(IsContext(c));
    uint8_t *const context = P(c);
    const uint32_t ns = Get16(context);
    if (ns != 1) {
        uint8_t *st = P(Get32(context + 4));
        const uint32_t scale = Get16(context + 2);
        if (st[0] == symbol) {
            rc.Encode(0, st[1], scale);
            FirstHit(context, st, scale);
            NextContext();
            return true;
        }
        uint32_t loCnt = st[1];
        prevSuccess_ = 0;
        const uint8_t *const last = st + 6 * (ns - 1);
        do {
            st += 6;
            if (st[0] == symbol) {
                rc.Encode(loCnt, st[1], scale);
                Update1(context, st);
                NextContext();
                return true;
            }
            loCnt += st[1];
        } while (st != last);
        rc.Encode(loCnt, scale - loCnt, scale);
        MaskAll(c, ns);
    } else {
        const uint32_t s = OneState(c);
        uint16_t &bs = BinSumm(context);
        if (context[2] == symbol) {
            rc.EncodeBinary(0, bs);
            BinaryHit(context + 2, bs);
            NextContext();
            return true;
        }
        rc.EncodeBinary(bs, BinScale - bs);
        BinaryMiss(s, bs);
    }
    return EncodeMasked(rc, symbol);
}

// The symbol is never masked here, because only symbols already ruled out are masked, so found[1]
// counts in full. The ranges follow DecodeMasked: unmasked states in list order, then the escape
// last.
bool PPMModel::EncodeMasked(PPMRangeCoder &rc, int symbol) {
    for (;;) {
        if (!NextUnmaskedContext())
            return false;
        const uint32_t c = minContext_;
        const uint32_t ns = NumStats(c);
        uint32_t escFreq;
        See *see = MakeEscFreq(escFreq);
        // Masked states count nothing. Up to the symbol every state is
        // masked, for the escape; past it only the counts are summed.
        const uint8_t *st = P(Stats(c));
        const uint8_t *const end = st + 6 * ns;
        uint8_t *const unmasked = unmasked_;
        uint32_t sum = 0;
        for (; st != end; st += 6) {
            const uint8_t sym = st[0];
            if (sym == symbol)
                break;
            sum += st[1] & unmasked[sym];
            unmasked[sym] = 0;
        }
        if (st == end) {
            const uint32_t scale = escFreq + sum;
            rc.Encode(sum, escFreq, scale);
            // The estimator gets back the escape's total after SeeMean took its mean out.
            see->summ = static_cast<uint16_t>(see->summ + scale);
            numMasked_ = ns;
            continue;
        }
        const uint8_t *const found = st;
        const uint32_t loCnt = sum;
#pragma GCC unroll 2
        for (st += 6; st != end; st += 6)
            sum += st[1] & unmasked[st[0]];
        rc.Encode(loCnt, found[1], escFreq + sum + found[1]);
        SeeUpdate(*see);
        Update2(static_cast<uint32_t>(found - base_));
        NextContext();
        return true;
    }
}

// Mirrors EncodeSymbol from the coder's count. Answers -2 for a count outside the total, -1 when
// the end marker passed the root, and otherwise the symbol.
inline int PPMModel::DecodeSymbol(PPMRangeCoder &rc) {
    const uint32_t c = minContext_;
    assert(IsContext(c));
    uint8_t *const context = P(c);
    const uint32_t ns = Get16(context);
    if (ns != 1) {
        uint8_t *st = P(Get32(context + 4));
        const uint32_t scale = Get16(context + 2);
        rc.SetTotal(scale);
        uint32_t hiCnt = st[1];
        if (rc.CountBelow(hiCnt)) {
            rc.RemoveSubrange(0, hiCnt);
            const int sym = st[0];
            FirstHit(context, st, scale);
            NextContext();
            return sym;
        }
        if (!rc.CountBelow(scale))
            return -2;
        prevSuccess_ = 0;
        const uint8_t *const last = st + 6 * (ns - 1);
        bool found;
        do {
            st += 6;
            hiCnt += st[1];
            found = rc.CountBelow(hiCnt);
        } while (!found && st != last);
        if (found) {
            rc.RemoveSubrange(hiCnt - st[1], st[1]);
            Update1(context, st);
            const int sym = Sym(foundState_);
            NextContext();
            return sym;
        }
        rc.RemoveSubrange(hiCnt, scale - hiCnt);
        MaskAll(c, ns);
    } else {
        const uint32_t s = OneState(c);
        uint16_t &bs = BinSumm(context);
        rc.SetBinaryTotal();
        if (rc.CountBelow(bs)) {
            rc.RemoveSubrange(0, bs);
            const int sym = context[2];
            BinaryHit(context + 2, bs);
            NextContext();
            return sym;
        }
        rc.RemoveSubrange(bs, BinScale - bs);
        BinaryMiss(s, bs);
    }
    return DecodeMasked(rc);
}

// Reads a count against the unmasked sum plus the escape. Since count < hiCnt, the search stops
// inside the list. On an escape every symbol here is masked and the next suffix is tried.
int PPMModel::DecodeMasked(PPMRangeCoder &rc) {
    for (;;) {
        if (!NextUnmaskedContext())
            return -1;
        const uint32_t c = minContext_;
        const uint32_t ns = NumStats(c);
        uint32_t escFreq;
        See *see = MakeEscFreq(escFreq);
        // Masked states count nothing.
        const uint8_t *const stats = P(Stats(c));
        const uint8_t *const end = stats + 6 * ns;
        uint8_t *const unmasked = unmasked_;
        uint32_t hiCnt = 0;
#pragma GCC unroll 2
        for (const uint8_t *st = stats; st != end; st += 6)
            hiCnt += st[1] & unmasked[st[0]];
        const uint32_t scale = escFreq + hiCnt;
        const uint32_t count = rc.GetCount(scale);
        if (count >= scale)
            return -2;
        if (count < hiCnt) {
            const uint8_t *st = stats;
            uint32_t acc = 0, f;
            for (;; st += 6) {
                f = st[1] & unmasked[st[0]];
                if ((acc += f) > count)
                    break;
            }
            rc.RemoveSubrange(acc - f, f);
            SeeUpdate(*see);
            Update2(static_cast<uint32_t>(st - base_));
            const int sym = Sym(foundState_);
            NextContext();
            return sym;
        }
        rc.RemoveSubrange(hiCnt, escFreq);
        for (const uint8_t *st = stats; st != end; st += 6)
            unmasked[st[0]] = 0;
        see->summ = static_cast<uint16_t>(see->summ + scale);
        numMasked_ = ns;
    }
}

bool PPMModel::Encode(PPMRangeCoder &coder, int symbol) {
    return EncodeSymbol(coder, symbol);
}

bool PPMModel::EncodeBytes(PPMRangeCoder &coder, const uint8_t *bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (!EncodeSymbol(coder, bytes[i]))
            return false;
    return true;
}

// -1 ends the block and answers the bytes so far. -2, or a symbol beyond capacity, answers -1.
ptrdiff_t PPMModel::DecodeBytes(PPMRangeCoder &coder, uint8_t *out, size_t capacity) {
    size_t produced = 0;
    for (;;) {
        const int symbol = DecodeSymbol(coder);
        if (symbol < 0)
            return symbol == -1 ? static_cast<ptrdiff_t>(produced) : -1;
        if (produced == capacity)
            return -1;
        out[produced++] = static_cast<uint8_t>(symbol);
    }
}
