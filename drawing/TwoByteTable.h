#pragma once
// The GB18030 two-byte characters (lead 0x81..0xFE, trail 0x40..0x7E or
// 0x80..0xFE), decoded once by the converter: texts made of ASCII and these
// then decode without it. A pair round-trips when the converter encodes its
// character back to the same two bytes.

#include <QString>
#include <QtGlobal>

class TwoByteTable {
public:
    static const TwoByteTable &instance() {
        static const TwoByteTable table;
        return table;
    }

    bool ready() const { return ready_; }
    static bool isLead(quint8 b) { return b >= 0x81 && b <= 0xFE; }
    static bool isTrail(quint8 b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
    // The character of a pair; 0 when the table does not hold it.
    char16_t at(quint8 lead, quint8 trail) const { return codes_[lead - 0x81][trail - 0x40]; }

    // Decodes bytes through the table; false (text untouched) when they hold
    // anything else, which the converter then decodes.
    bool decode(const char *bytes, int length, QString &text) const;
    // The length of the zero-terminated text that field[0 .. size - 1]
    // starts with, when it is made of ASCII and round-tripping pairs only:
    // the table decodes it, and the converter encodes the decoded text back
    // to it. chars then holds its number of characters (UTF-16 units). -1
    // for any other text, or when the field holds no NUL.
    int roundTripLength(const char *field, int size, int &chars) const {
        const auto *b = reinterpret_cast<const quint8 *>(field);
        int n = 0, i = 0;
        while (i < size) {
            if (b[i] == 0) {
                chars = n;
                return i;
            }
            if (b[i] < 0x80)
                ++i;
            else if (i + 1 < size && roundTrip_[b[i]][b[i + 1]])
                i += 2;
            else
                return -1;
            ++n;
        }
        return -1;
    }

private:
    TwoByteTable();
    void markRoundTrips();

    char16_t codes_[126][191] = {};
    // By lead and trail byte: a pair the table decodes and that round-trips.
    bool roundTrip_[256][256] = {};
    bool ready_ = false;
};
