/*
 * Hashes project passwords with PBKDF2-HMAC-SHA256 from OpenSSL and checks typed text against that
 * form or against a plain-text value. Hash draws a random salt and joins scheme, count, salt and
 * digest with '$'. Matches splits that string, derives again with the stored salt and count, and
 * compares.
 */
#include "ProjectPassword.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int Iterations = 100000;
constexpr int SaltBytes = 16;
constexpr int DigestBytes = 32;
// A stored value names its own count; counts beyond a small factor of the
// one written here are refused rather than run (a damaged or hostile
// archive must not stall the check).
constexpr int MaxIterations = 4 * Iterations;

// Works on the UTF-8 bytes of the password. A failed OpenSSL call throws rather than return a
// digest of zeros.
QByteArray Derive(const QString &password, const QByteArray &salt, int iterations) {
    const QByteArray text = password.toUtf8();
    QByteArray digest(DigestBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(digest.size()),
                          reinterpret_cast<unsigned char *>(digest.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return digest;
}

} // namespace

QString ProjectPassword::Hash(const QString &password) {
    // An empty result stands for no password, and Matches then refuses every typed text.
    if (password.isEmpty())
        return QString();
    QByteArray salt(SaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) != 1)
        throw std::runtime_error("no random bytes for the password salt");
    const QByteArray digest = Derive(password, salt, Iterations);
    return Scheme + u'$' + QString::number(Iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(digest.toBase64());
}

bool ProjectPassword::IsHashed(const QString &stored) { return stored.startsWith(Scheme + u'$'); }

bool ProjectPassword::Matches(const QString &stored, const QString &typed) {
    if (stored.isEmpty())
        return false;
    if (!IsHashed(stored))
        return stored == typed;
    // Base64 never contains '$', so a well-formed value splits into exactly four parts: scheme,
    // count, salt, digest.
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // A count outside 1..400000 is refused before any derivation runs.
    if (!ok || iterations < 1 || iterations > MaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto digest =
        QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The compare below reads DigestBytes bytes, so a digest of any other length is refused first.
    if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != DigestBytes)
        return false;
    const QByteArray derived = Derive(typed, salt.decoded, iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so the time taken says nothing
    // of how much of the digest matched.
    return CRYPTO_memcmp(derived.constData(), digest.decoded.constData(), size_t(DigestBytes)) == 0;
}
