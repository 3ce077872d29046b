#include "CllCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

namespace CllCrypto {

namespace {

QByteArray hmac(const QByteArray &key, const char *label) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(label),
              std::strlen(label), out, &len))
        return QByteArray();
    QByteArray r(reinterpret_cast<const char *>(out), int(len));
    OPENSSL_cleanse(out, sizeof out);
    return r;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

Keys derive(const QString &password, const QByteArray &salt, int iterations) {
    const QByteArray pw = password.toUtf8();
    QByteArray master(32, '\0');
    Keys k;
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), 32,
                          reinterpret_cast<unsigned char *>(master.data())) != 1)
        return k;
    k.enc = hmac(master, "palven cll encryption key");
    k.check = hmac(master, "palven cll password check").left(CheckSize);
    OPENSSL_cleanse(master.data(), size_t(master.size()));
    return k;
}

QByteArray randomBytes(int n) {
    QByteArray b(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(b.data()), n) != 1)
        return QByteArray();
    return b;
}

bool encrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &plain,
             QByteArray &out) {
    if (key.size() != 32 || nonce.size() != NonceSize)
        return false;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()),
                          int(aad.size())) != 1)
        return false;
    out.resize(plain.size() + TagSize);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_EncryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char *>(plain.constData()),
                          int(plain.size())) != 1)
        return false;
    int fin = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), o + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, o + plain.size()) != 1)
        return false;
    return true;
}

bool decrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &sealed,
             QByteArray &out) {
    if (key.size() != 32 || nonce.size() != NonceSize || sealed.size() < TagSize)
        return false;
    const int n = int(sealed.size()) - TagSize;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()),
                          int(aad.size())) != 1)
        return false;
    out.resize(n);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_DecryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char *>(sealed.constData()), n) != 1)
        return false;
    QByteArray tag = sealed.right(TagSize);
    int fin = 0;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), o + len, &fin) != 1) {
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        out.clear();
        return false;
    }
    return true;
}

bool equal(const QByteArray &a, const QByteArray &b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace CllCrypto
