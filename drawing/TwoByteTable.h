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
    // The bytes are ASCII (no NUL) and round-tripping pairs only: the table
    // decodes them, and the converter encodes the text back to them. chars
    // then holds the number of characters (UTF-16 units) of the text.
    bool roundTrips(const char *bytes, int length, int &chars) const;

private:
    TwoByteTable();
    void markRoundTrips();

    char16_t codes_[126][191] = {};
    // By lead and trail byte: a pair the table decodes and that round-trips.
    bool roundTrip_[256][256] = {};
    bool ready_ = false;
};
