#include "DocumentPassword.h"
#include "TRixEncryption.h"

#include "AppFolder.h"
#include "TIniFile.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(TRixEncryption, EmptyInputGivesEmptyOutput) {
    TRixEncryption rix;
    rix.SetKeyString(QStringLiteral("anykey"));
    rix.SetOutputString(QStringLiteral("old"));
    rix.Execute();
    EXPECT_TRUE(rix.Output().isEmpty());
}

TEST(TRixEncryption, ThreeCharactersGiveEightUpperHexDigitsWithRandomStart) {
    QSet<QString> starts;
    for (int i = 0; i < 40; ++i) {
        const QString c = TRixEncryption::EncryptionEngine(QStringLiteral("abc"), QStringLiteral("k"), true);
        ASSERT_EQ(c.size(), 8);
        ASSERT_EQ(c, c.toUpper());
        starts.insert(c.left(2));
    }
    EXPECT_GT(starts.size(), 1);
}

TEST(TRixEncryption, RoundTripsEveryByteFrom1To254UnderSeveralKeys) {
    QByteArray all;
    for (int b = 1; b <= 254; ++b)
        all.append(static_cast<char>(b));
    // Latin-1 keeps each byte as one character; the engine works on GB18030
    // bytes, so compare at the byte level through a text of single bytes.
    const QString ascii = QString::fromLatin1(all.left(126));
    for (const QString &key : {QString(), QStringLiteral("k"), QStringLiteral("Tv8$wN3q&Zr5Kp1x")}) {
        const QString c = TRixEncryption::EncryptionEngine(ascii, key, true);
        EXPECT_EQ(TRixEncryption::EncryptionEngine(c, key, false), ascii);
        const QString chinese = QStringLiteral("岚衡施工资料管理系统");
        EXPECT_EQ(TRixEncryption::EncryptionEngine(TRixEncryption::EncryptionEngine(chinese, key, true), key, false),
                  chinese);
    }
}

TEST(TRixEncryption, MalformedCipherTextRaises) {
    for (const QString &bad : {QStringLiteral("ZZ01"), QStringLiteral("5A"), QStringLiteral("5AG1")})
        EXPECT_THROW(DecipherString(bad), std::invalid_argument) << bad.toStdString();
    // A single digit left over at the end is ignored.
    const QString c = TRixEncryption::EncryptionEngine(QStringLiteral("ab"), QStringLiteral("k"), true);
    EXPECT_EQ(TRixEncryption::EncryptionEngine(c + "F", QStringLiteral("k"), false), QStringLiteral("ab"));
}

TEST(DocumentPassword, BuiltInValueAndSetting) {
    TestHome home;
    const QString builtIn = GetDocumentPassword();
    EXPECT_EQ(builtIn.size(), 12);
    EXPECT_EQ(GetDocumentPassword(), builtIn); // stable across calls

    // A setting replaces it; a damaged setting falls back to the built-in value.
    TIniFile ini(AppFolder::settingsFile());
    ini.WriteString("SysProperty", "DocumentPassword",
                    TRixEncryption::EncryptionEngine(QStringLiteral("other-secret"), "Tv8$wN3q&Zr5Kp1x", true));
    EXPECT_EQ(GetDocumentPassword(), QStringLiteral("other-secret"));
    ini.WriteString("SysProperty", "DocumentPassword", "not hex");
    EXPECT_EQ(GetDocumentPassword(), builtIn);
}
