/*
 * Checks the Gb18030 helpers: that known text and bytes convert both ways, that invalid or cut-off
 * bytes become one replacement character without stopping decoding, and that byte-limited
 * truncation never splits a character.
 */
#include "Gb18030.h"

#include <gtest/gtest.h>

TEST(Gb18030, EncodesAndDecodesKnownBytes) {
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("abc"), QByteArray("abc")},
        {QStringLiteral("工程名称"), QByteArray("\xB9\xA4\xB3\xCC\xC3\xFB\xB3\xC6")},
        {QStringLiteral("€"), QByteArray("\xA2\xE3")},                   // GBK two-byte
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QByteArray("\x94\x39\xFC\x36")}, // four-byte form
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Gb18030::encode(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(Gb18030::decode(c.bytes), c.text) << c.text.toStdString();
    }
}

TEST(Gb18030, InvalidBytesBecomeReplacementAndDecodingGoesOn) {
    EXPECT_EQ(Gb18030::decode(QByteArray("a\xFF" "b")), QString::fromUtf8("a\xEF\xBF\xBD" "b"));
    EXPECT_EQ(Gb18030::decode(QByteArray("x\xB9")), QString::fromUtf8("x\xEF\xBF\xBD"));
}

TEST(Gb18030, LeftBytesNeverSplitsACharacter) {
    const QString t = QStringLiteral("ab工程c");
    // Two ASCII bytes, two 2-byte characters and one more ASCII byte make 7.
    EXPECT_EQ(Gb18030::byteLength(t), 7);
    // With 3 bytes, only half of 工 would fit, so it is dropped; 4 bytes hold it whole.
    EXPECT_EQ(Gb18030::leftBytes(t, 3), QStringLiteral("ab"));
    EXPECT_EQ(Gb18030::leftBytes(t, 4), QStringLiteral("ab工"));
    EXPECT_EQ(Gb18030::leftBytes(t, 100), t);
    EXPECT_EQ(Gb18030::leftBytes(t, 0), QString());
}
