/*
 * Implements a hex-text cipher over GB18030 bytes. Encryption adds each byte to a running value
 * modulo 255, XORs the sum with the cycling key byte, and writes the result as two upper-case hex
 * digits; decryption reverses this pair by pair. The component holds the input, key, output and
 * direction, and Execute runs the static engine on them.
 */
#include "TRixEncryption.h"

#include "Gb18030.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace {

// Used when a caller gives no key.
const char kDefaultKey[] = "Qm7#tV2p!Lx9@Rc4";

// Reads the two hex digits at pos. A pair cut short at the end of the text fails as well, since
// toInt would accept a single digit.
int hexValue(const QString &text, int pos) {
    bool ok = false;
    const int v = text.mid(pos, 2).toInt(&ok, 16);
    if (!ok || text.mid(pos, 2).size() != 2)
        throw std::invalid_argument("'" + text.mid(pos, 2).toStdString() + "' is not a valid integer value");
    return v;
}

} // namespace

TRixEncryption::TRixEncryption(QObject *owner) : QObject(owner) {}

void TRixEncryption::SetInputString(const QString &value) {
    if (value != input_)
        input_ = value;
}

void TRixEncryption::SetOutputString(const QString &value) {
    if (value != output_)
        output_ = value;
}

void TRixEncryption::SetKeyString(const QString &value) {
    if (value != key_)
        key_ = value;
}

void TRixEncryption::Execute() {
    if (input_.isEmpty()) {
        output_.clear();
        return;
    }
    output_ = EncryptionEngine(input_, key_, action_ == atEncryption);
}

QString TRixEncryption::EncryptionEngine(const QString &text, const QString &key, bool encrypt) {
    const QByteArray k = key.isEmpty() ? QByteArray(kDefaultKey) : Gb18030::encode(key);
    if (encrypt) {
        const QByteArray plain = Gb18030::encode(text);
        // A random start value in 0–255 heads the output, so the same text enciphers differently
        // each time.
        int s = static_cast<int>(QRandomGenerator::global()->bounded(256));
        QString out = QStringLiteral("%1").arg(s, 2, 16, QLatin1Char('0')).toUpper();
        for (int i = 0; i < plain.size(); ++i) {
            const int c = static_cast<quint8>(plain[i]);
            // Example: with start 0x10, byte 0x41 and key byte 0x00, (16 + 65) % 255 = 81, written
            // as "51" after "10".
            s = ((s + c) % 255) ^ static_cast<quint8>(k[i % k.size()]);
            out += QStringLiteral("%1").arg(s, 2, 16, QLatin1Char('0')).toUpper();
        }
        return out;
    }
    if (text.size() < 4)
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid cipher text");
    int s = hexValue(text, 0);
    QByteArray plain;
    int keyPos = 0;
    // The bound p + 1 < size ignores an odd trailing digit.
    for (int p = 2; p + 1 < text.size(); p += 2) {
        const int v = hexValue(text, p);
        const int d = v ^ static_cast<quint8>(k[keyPos]);
        keyPos = (keyPos + 1) % k.size();
        // Undoes the modulo-255 sum. With the pair above, d = 81 and s = 16 give 65 back; when d
        // is not greater than s, the sum had wrapped, so 255 is added.
        plain.append(static_cast<char>(s < d ? d - s : d - s + 255));
        s = v;
    }
    return Gb18030::decode(plain);
}
