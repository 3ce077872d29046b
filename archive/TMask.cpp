/*
 * Compiles a mask into steps: a case-folded literal byte, any single byte, or an exact double-byte
 * pair. Each step is flagged when a star stood before it, and the closing literal 0 step demands
 * the end of the name. Matching walks the steps over the GB18030 bytes of the name. At a starred
 * step it skips to that step's next possible start and records a resume point; Matches restarts
 * from the latest point after each failure.
 */
#include "TMask.h"

#include "Gb18030.h"

namespace {

bool isLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

unsigned char asciiUpper(unsigned char b) {
    return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 32) : b;
}

} // namespace

EMaskException::EMaskException(const QString &text) : std::runtime_error(text.toStdString()) {}

TMask::TMask(const QString &mask) {
    const QByteArray bytes = Gb18030::encode(mask);
    const auto *m = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    bool skipTo = false;
    int starGroups = 0;
    // Adds a step carrying the pending skipTo; the 31st star group is refused.
    auto add = [&](Step step, qsizetype position) {
        step.skipTo = skipTo;
        if (skipTo && ++starGroups > MaxStarGroups)
            throw EMaskException(QStringLiteral("'%1' is an invalid mask at (%2)")
                                     .arg(mask)
                                     .arg(position + 1));
        skipTo = false;
        steps_.push_back(step);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = m[i];
        if (c == '*') {
            skipTo = true;
        } else if (c == '?') {
            if (!skipTo) {
                Step s;
                s.kind = AnyChar;
                add(s, i);
            }
        } else if (isLeadByte(c) && i + 1 < n) {
            Step s;
            s.kind = DoubleByte;
            s.lead = c;
            s.trail = m[i + 1];
            add(s, i);
            ++i;
        } else {
            Step s;
            s.kind = Literal;
            s.literal = asciiUpper(c);
            add(s, i);
        }
    }
    // With a pending star, as in "*.*", this closing step scans to the end of the name, so a
    // trailing star matches the rest.
    Step closing;
    closing.kind = Literal;
    closing.literal = 0;
    add(closing, n);
}

bool TMask::tryFrom(const unsigned char *name, size_t pos, size_t step,
                    std::vector<std::pair<size_t, size_t>> &stack) const {
    for (size_t i = step; i < steps_.size(); ++i) {
        const Step &st = steps_[i];
        // For mask "*A" and name "xAyA", the skip stops at 1 and records (2, step 0). The closing
        // step then fails on 'y', and the retry skips to 3 and matches.
        if (st.skipTo) {
            size_t width = 1;
            if (st.kind == DoubleByte) {
                width = 2;
                while (name[pos] != 0) {
                    if (name[pos] == st.lead && name[pos + 1] == st.trail)
                        break;
                    // Steps by whole characters, so a trail byte is never taken for a lead; a lone
                    // final byte moves by one.
                    pos += name[pos + 1] != 0 ? 2 : 1;
                }
            } else {
                while (name[pos] != 0 && asciiUpper(name[pos]) != st.literal)
                    ++pos;
            }
            // At most 30 resume points are kept; later ones are dropped.
            if (name[pos] != 0 && stack.size() < static_cast<size_t>(MaxStarGroups))
                stack.emplace_back(pos + width, i);
        }
        switch (st.kind) {
        case Literal:
            if (st.literal == 0) {
                if (name[pos] != 0)
                    return false;
            } else if (name[pos] == 0 || asciiUpper(name[pos]) != st.literal) {
                return false;
            }
            ++pos;
            break;
        case AnyChar:
            if (name[pos] == 0)
                return false;
            ++pos;
            break;
        case DoubleByte:
            if (name[pos] == 0 || name[pos] != st.lead || name[pos + 1] != st.trail)
                return false;
            pos += 2;
            break;
        }
    }
    return true;
}

// Each failed attempt resumes one occurrence further along; with no point left the name does not
// match.
bool TMask::Matches(const QString &name) const {
    const QByteArray bytes = Gb18030::encode(name);
    const auto *n = reinterpret_cast<const unsigned char *>(bytes.constData());
    std::vector<std::pair<size_t, size_t>> stack;
    size_t pos = 0, step = 0;
    for (;;) {
        if (tryFrom(n, pos, step, stack))
            return true;
        if (stack.empty())
            return false;
        std::tie(pos, step) = stack.back();
        stack.pop_back();
    }
}

// Compiles the mask on every call, so a bad mask raises EMaskException here.
bool MatchesMask(const QString &name, const QString &mask) {
    const TMask m(mask);
    return m.Matches(name);
}
