/*
 * Builds the table by laying every lead/trail pair into one buffer, decoding it with the converter
 * in a single call, and then walking the pairs in the same order to take one character each.
 * Round-trip marks are computed only when every decoded unit was used up. decode then maps ASCII
 * and table pairs with no converter and refuses anything else.
 */
#include "TwoByteTable.h"

#include "Gb18030.h"

#include <QByteArray>

TwoByteTable::TwoByteTable() {
    QByteArray all;
    // 126 lead bytes times 190 trail bytes (0x40..0xFE without 0x7F) times two bytes each.
    all.reserve(126 * 190 * 2);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (isTrail(quint8(trail))) {
                all.append(char(lead));
                all.append(char(trail));
            }
        }
    }
    const QString decoded = Gb18030::decode(all);
    // One character per pair. The few beyond the BMP stay 0 and go to the
    // converter.
    qsizetype i = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (!isTrail(quint8(trail)))
                continue;
            if (i >= decoded.size())
                return;
            const QChar c = decoded[i++];
            // A pair decoding beyond the BMP uses two units, so both are skipped and its entry
            // stays 0.
            if (c.isHighSurrogate() && i < decoded.size() && decoded[i].isLowSurrogate()) {
                ++i;
                continue;
            }
            // A stray surrogate or replacement character means units no longer line up pair by
            // pair; returning leaves ready_ false, so decode refuses all non-ASCII bytes.
            if (c.isSurrogate() || c == QChar::ReplacementCharacter)
                return;
            codes_[lead - 0x81][trail - 0x40] = c.unicode();
        }
    }
    ready_ = i == decoded.size();
    if (ready_)
        markRoundTrips();
}

void TwoByteTable::markRoundTrips() {
    // One encoding per lead byte; a lead whose row does not come back whole
    // has its pairs tried one by one.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        QString row;
        QByteArray bytes;
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (isTrail(quint8(trail)) && at(quint8(lead), quint8(trail)) != 0) {
                row.append(QChar(at(quint8(lead), quint8(trail))));
                bytes.append(char(lead));
                bytes.append(char(trail));
            }
        }
        // One encoding checks the whole row; a match marks every pair in it.
        const bool whole = Gb18030::encode(row) == bytes;
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char16_t c = isTrail(quint8(trail)) ? at(quint8(lead), quint8(trail)) : 0;
            if (c == 0)
                continue;
            const char pair[2] = {char(lead), char(trail)};
            roundTrip_[lead][trail] =
                whole || Gb18030::encode(QString(QChar(c))) == QByteArray(pair, 2);
        }
    }
}

bool TwoByteTable::decode(const char *bytes, int length, QString &text) const {
    // Each byte or pair yields one unit at most, so length suffices: "A" plus one pair is 3 bytes
    // and 2 units, truncated below.
    QString out(length, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    int n = 0;
    for (int i = 0; i < length; ++i) {
        const quint8 b = quint8(bytes[i]);
        if (b < 0x80) {
            dst[n++] = b;
        } else if (ready_ && isLead(b) && i + 1 < length && isTrail(quint8(bytes[i + 1])) &&
                   at(b, quint8(bytes[i + 1])) != 0) {
            dst[n++] = at(b, quint8(bytes[i + 1]));
            ++i;
        } else {
            return false;
        }
    }
    out.truncate(n);
    text = std::move(out);
    return true;
}
