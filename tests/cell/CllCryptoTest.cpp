/*
 * Checks CllCrypto's key derivation against an independent OpenSSL computation, and the lifetime
 * of its key cache. referenceKeys derives a 32-byte master with PBKDF2-HMAC-SHA256, then two
 * HMAC-SHA256 subkeys from fixed labels; saltOf makes repeatable salts. Each test holds a TestHome
 * and a KeyRun, so derived keys stay cached for its span. Later tests open encrypted files through
 * TCell to show that a cached key never stands in for another password or iteration count, and
 * that key parameters come only from a valid header.
 */
#include "CllCodec.h"
#include "CllCrypto.h"
#include "TCell.h"
#include "TestHome.h"

#include <QFile>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <memory>

namespace {

// The keys as the file format defines them, through OpenSSL's own PBKDF2.
CllCrypto::Keys referenceKeys(const QString &password, const QByteArray &salt, int iterations) {
    const QByteArray pw = password.toUtf8();
    unsigned char master[32];
    // PKCS5_PBKDF2_HMAC returns 1 on success; on failure the empty Keys makes the size assertion
    // fail instead of comparing unset keys.
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), 32, master) != 1)
        return {};
    // Keyed by the master over the label's bytes without the terminator; len comes back as 32, the
    // SHA-256 digest size.
    const auto mac = [&master](const char *label) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        HMAC(EVP_sha256(), master, 32, reinterpret_cast<const unsigned char *>(label), std::strlen(label), out, &len);
        return QByteArray(reinterpret_cast<const char *>(out), int(len));
    };
    // Two labels split one master into separate subkeys; only the check value is cut to CheckSize
    // bytes.
    return {mac("palven cll encryption key"), mac("palven cll password check").left(CllCrypto::CheckSize)};
}

// Byte i is seed * 31 + i * 7 wrapped to a char, so seed 1 gives 31, 38, 45 and so on; equal seeds
// give equal salts, and the two 'k' cases share one.
QByteArray saltOf(char seed) {
    QByteArray salt(CllCrypto::SaltSize, '\0');
    for (int i = 0; i < salt.size(); ++i)
        salt[i] = char(seed * 31 + i * 7);
    return salt;
}

// Each test is a run of its own, so that keys are kept.
class CllCryptoTest : public ::testing::Test {
protected:
    TestHome home;
    // As a member, the run keeps keys for the whole test; the pointer lets a test end it early
    // with reset.
    std::unique_ptr<CllCrypto::KeyRun> run = std::make_unique<CllCrypto::KeyRun>();
};

TEST_F(CllCryptoTest, DerivedKeysAreThoseOfPbkdf2HmacSha256FreshAndKept) {
    const struct {
        QString password;
        char salt;
        int iterations;
    } cases[] = {
        {QStringLiteral("pw"), 1, 1},
        {QStringLiteral("pw"), 1, 2},
        {QStringLiteral("pw"), 2, 1000},
        {QStringLiteral("工程密码-1"), 3, CllCrypto::Iterations},
        {QString(), 4, 1000},
        // HMAC keys of exactly one block and longer (hashed first).
        {QString(64, u'k'), 5, 1000},
        {QString(65, u'k'), 5, 1000},
        {QString(40, u'密'), 6, 1000},
    };
    // Forty u'密' make 120 bytes in UTF-8, past SHA-256's 64-byte block like the 65-character case,
    // while the 64-character password fits exactly.
    for (const auto &c : cases) {
        const CllCrypto::Keys expected = referenceKeys(c.password, saltOf(c.salt), c.iterations);
        ASSERT_EQ(expected.enc.size(), 32);
        for (int pass = 0; pass < 2; ++pass) { // derived, then kept
            const CllCrypto::Keys k = CllCrypto::derive(c.password, saltOf(c.salt), c.iterations);
            EXPECT_EQ(k.enc, expected.enc) << c.password.size() << " " << c.iterations << " pass " << pass;
            EXPECT_EQ(k.check, expected.check) << c.password.size() << " " << c.iterations << " pass " << pass;
        }
    }
    // Derived ahead on several threads, for a batch with repeats and a
    // parameter out of range.
    QList<CllCrypto::KeyParams> batch;
    // Salts recur every 25 entries but with another iteration count, since a (seed, count) pair
    // recurs only after 75 entries.
    for (int i = 0; i < 40; ++i)
        batch.append({saltOf(char(10 + i % 25)), 1000 + i % 3});
    batch.append({saltOf(99), 5});
    CllCrypto::deriveAhead(QStringLiteral("ahead"), batch);
    for (const CllCrypto::KeyParams &p : batch) {
        const CllCrypto::Keys expected = referenceKeys(QStringLiteral("ahead"), p.salt, p.iterations);
        EXPECT_EQ(CllCrypto::derive(QStringLiteral("ahead"), p.salt, p.iterations).enc, expected.enc);
    }
}

// Keys are kept from the start of the outermost run to its end and wiped
// then; outside runs nothing is kept, and nothing is derived ahead.
TEST_F(CllCryptoTest, KeysAreKeptOnlyForTheRunThatNeedsThem) {
    const QString password = QStringLiteral("运行");
    const CllCrypto::KeyParams first{saltOf(1), 1000}, second{saltOf(2), 1000};
    // Ending the fixture's run puts the next two calls outside any run, so neither of them keeps a
    // key.
    run.reset();
    CllCrypto::derive(password, first.salt, first.iterations);
    CllCrypto::deriveAhead(password, {second});
    EXPECT_EQ(CllCrypto::KeyRun::keptForTests(), 0);
    {
        const CllCrypto::KeyRun import;
        CllCrypto::deriveAhead(password, {first, second});
        EXPECT_EQ(CllCrypto::KeyRun::keptForTests(), 2);
        {
            // A nested run adds its key to the shared cache; its end wipes nothing, as the count
            // of 3 after the block shows.
            const CllCrypto::KeyRun evaluation;
            CllCrypto::derive(password, saltOf(3), 1000);
            EXPECT_EQ(CllCrypto::KeyRun::keptForTests(), 3);
        }
        EXPECT_EQ(CllCrypto::KeyRun::keptForTests(), 3);
        EXPECT_EQ(CllCrypto::derive(password, first.salt, first.iterations).enc,
                  referenceKeys(password, first.salt, first.iterations).enc);
    }
    // The outer run's end wipes all three keys; the derive afterwards still gives correct keys but
    // keeps none.
    EXPECT_EQ(CllCrypto::KeyRun::keptForTests(), 0);
    EXPECT_EQ(CllCrypto::derive(password, second.salt, second.iterations).check,
              referenceKeys(password, second.salt, second.iterations).check);
    EXPECT_EQ(CllCrypto::KeyRun::keptForTests(), 0);
}

TEST_F(CllCryptoTest, KeptKeysNeverOpenAFileWithAnotherPassword) {
    TCell book;
    book.S(1, 1, 0, QStringLiteral("机密"));
    book.SetFilePassword(QStringLiteral("right"));
    const QString file = home.file(QStringLiteral("p.cll"));
    ASSERT_GT(book.SaveFile(file, 1), 0);
    const QByteArray bytes = TestHome::readBytes(file);
    // A copy of the file (same salt) claiming another iteration count.
    QByteArray otherCount = bytes;
    // Bytes 12 to 15 hold the iteration count little-endian, so flipping bit 0 of byte 12 changes
    // it by one and leaves the salt at 16 as it was; the right password must then fail rather than
    // reuse the cached key.
    otherCount[12] = char(otherCount[12] ^ 0x01);
    const QString recounted = home.file(QStringLiteral("recounted.cll"));
    ASSERT_TRUE(TestHome::writeBytes(recounted, otherCount));
    const QString copy = home.file(QStringLiteral("copy.cll"));
    ASSERT_TRUE(TestHome::writeBytes(copy, bytes));

    CllCrypto::KeyParams params;
    ASSERT_TRUE(CllCodec::fileKeyParams(file, params));
    EXPECT_EQ(params.iterations, CllCrypto::Iterations);
    EXPECT_EQ(params.salt, bytes.mid(16, CllCrypto::SaltSize));

    const struct {
        const char *what;
        QString path, password;
        int expected;
    } cases[] = {
        {"right", file, QStringLiteral("right"), CllCodec::Ok},
        {"right again", file, QStringLiteral("right"), CllCodec::Ok},
        {"wrong", file, QStringLiteral("wrong"), CllCodec::WrongPassword},
        {"other case", file, QStringLiteral("Right"), CllCodec::WrongPassword},
        {"none", file, QString(), CllCodec::WrongPassword},
        {"same salt, wrong", copy, QStringLiteral("wrong"), CllCodec::WrongPassword},
        {"same salt, right", copy, QStringLiteral("right"), CllCodec::Ok},
        {"other iterations, right", recounted, QStringLiteral("right"), CllCodec::WrongPassword},
        {"right after all", file, QStringLiteral("right"), CllCodec::Ok},
    };
    // The second round caches keys of the wrong passwords for this very salt and count, duplicates
    // included, before the same cases run again.
    for (int round = 0; round < 2; ++round) {
        // Second round: the wrong passwords' keys derived ahead as well.
        if (round == 1)
            for (const QString &password : {QStringLiteral("wrong"), QStringLiteral("Right")})
                CllCrypto::deriveAhead(password, {params, params});
        for (const auto &c : cases) {
            TCell t;
            // Each case uses a fresh TCell, so after a refusal cell (1,1) stays empty.
            EXPECT_EQ(t.OpenFile(c.path, c.password), c.expected) << c.what << " round " << round;
            if (c.expected == CllCodec::Ok)
                EXPECT_EQ(t.GetCellString(1, 1, 0), QStringLiteral("机密")) << c.what;
            else
                EXPECT_EQ(t.GetCellString(1, 1, 0), QString()) << c.what;
        }
    }
}

TEST_F(CllCryptoTest, KeyParametersComeOnlyFromAProtectedHeader) {
    TCell book;
    const QString plain = home.file(QStringLiteral("plain.cll"));
    ASSERT_GT(book.SaveFile(plain, 1), 0);
    CllCrypto::KeyParams params;
    EXPECT_FALSE(CllCodec::fileKeyParams(plain, params));
    // A missing file also gives false.
    EXPECT_FALSE(CllCodec::fileKeyParams(home.file(QStringLiteral("missing.cll")), params));
    book.SetFilePassword(QStringLiteral("pw"));
    const QString sealed = home.file(QStringLiteral("sealed.cll"));
    ASSERT_GT(book.SaveFile(sealed, 1), 0);
    const QByteArray head = TestHome::readBytes(sealed).left(CllCodec::HeadSize);
    EXPECT_TRUE(CllCodec::keyParams(head, params));
    // A head one byte short of HeadSize is refused.
    EXPECT_FALSE(CllCodec::keyParams(head.left(CllCodec::HeadSize - 1), params));
    QByteArray tooMany = head;
    tooMany[15] = char(0x7F); // over two billion iterations
    EXPECT_FALSE(CllCodec::keyParams(tooMany, params));
    QByteArray foreign = head;
    // A changed first signature byte makes the head foreign.
    foreign[0] = 'X';
    EXPECT_FALSE(CllCodec::keyParams(foreign, params));
}

} // namespace
