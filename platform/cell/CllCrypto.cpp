/*
 * Derives a password's AES key and file check value, and seals or opens payloads with AES-256-GCM.
 * derive runs PBKDF2 over the UTF-8 password and salt to get a 32-byte master value, then splits
 * it with two labelled HMACs into the encryption key and the check. Derived keys are kept in one
 * process-wide, mutex-guarded cache only while at least one KeyRun is alive. deriveAhead fills
 * that cache on several threads so that later derive calls in the same run find their keys. Every
 * temporary secret buffer is wiped with OPENSSL_cleanse before it is released.
 */
#include "CllCrypto.h"

// The one-block SHA-256 interface keeps the HMAC pads precomputed across
// the iterations of PBKDF2; the generic digest interface copies a context
// per iteration and costs three times as much.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "ParallelFor.h"

#include <QMutex>
#include <QThread>

#include <cstring>
#include <list>
#include <memory>

namespace CllCrypto {

namespace {

// Returns an empty array when HMAC fails; callers treat an empty key as failure.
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

// PBKDF2-HMAC-SHA256 with one 32-byte output block, as PKCS5_PBKDF2_HMAC
// computes it.
bool pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations, unsigned char out[32]) {
    // Zero or negative counts are refused rather than returning U1 unchanged.
    if (iterations < 1)
        return false;
    // Standard HMAC key preparation. A password longer than the 64-byte block is first hashed to
    // 32 bytes. Any key is then zero-padded to 64 bytes, which the initializer provides.
    unsigned char key[SHA256_CBLOCK] = {};
    if (password.size() > SHA256_CBLOCK)
        SHA256(reinterpret_cast<const unsigned char *>(password.constData()), size_t(password.size()), key);
    else
        std::memcpy(key, password.constData(), size_t(password.size()));
    unsigned char pad[SHA256_CBLOCK];
    SHA256_CTX inner, outer, c;
    for (int i = 0; i < SHA256_CBLOCK; ++i)
        pad[i] = key[i] ^ 0x36;
    // The inner and outer states are hashed over their pads once. Each iteration then copies a
    // finished state instead of hashing the 64-byte pads again.
    SHA256_Init(&inner);
    SHA256_Update(&inner, pad, sizeof pad);
    for (int i = 0; i < SHA256_CBLOCK; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA256_Init(&outer);
    SHA256_Update(&outer, pad, sizeof pad);

    // PBKDF2 appends the big-endian block number to the salt; only block 1 is needed for 32 bytes
    // of output.
    static const unsigned char blockIndex[4] = {0, 0, 0, 1};
    unsigned char u[SHA256_DIGEST_LENGTH];
    c = inner;
    SHA256_Update(&c, salt.constData(), size_t(salt.size()));
    SHA256_Update(&c, blockIndex, sizeof blockIndex);
    SHA256_Final(u, &c);
    c = outer;
    SHA256_Update(&c, u, sizeof u);
    SHA256_Final(u, &c);
    std::memcpy(out, u, sizeof u);
    // Each further U is the HMAC of the previous one, XORed into out. With iterations 1 the loop
    // is skipped and out is U1 alone.
    for (int n = 1; n < iterations; ++n) {
        c = inner;
        SHA256_Update(&c, u, sizeof u);
        SHA256_Final(u, &c);
        c = outer;
        SHA256_Update(&c, u, sizeof u);
        SHA256_Final(u, &c);
        for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i)
            out[i] ^= u[i];
    }
    // The hash contexts hold password-derived state, so they are wiped along with the key and pad.
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&c, sizeof c);
    return true;
}

// The master value is never used directly. Two different labels give an encryption key and a check
// value that are independent of each other. A failure at any step returns empty Keys, so callers
// test enc.isEmpty().
Keys deriveUncached(const QByteArray &password, const QByteArray &salt, int iterations) {
    QByteArray master(32, '\0');
    Keys k;
    if (!pbkdf2(password, salt, iterations, reinterpret_cast<unsigned char *>(master.data())))
        return k;
    k.enc = hmac(master, "palven cll encryption key");
    // Only the first CheckSize bytes of the 32-byte HMAC are kept.
    k.check = hmac(master, "palven cll password check").left(CheckSize);
    OPENSSL_cleanse(master.data(), size_t(master.size()));
    if (k.enc.isEmpty() || k.check.size() != CheckSize)
        return Keys();
    return k;
}

// A copy that shares no data, so that the cache alone holds its buffers and
// can wipe them.
QByteArray detached(const QByteArray &b) { return QByteArray(b.constData(), b.size()); }

// Wipes the bytes before dropping them; an empty array is only cleared.
void cleanse(QByteArray &b) {
    if (!b.isEmpty())
        OPENSSL_cleanse(b.data(), size_t(b.size()));
    b.clear();
}

// The most recently used derived keys of the open runs, by password, salt
// and iteration count. Buffers are wiped when an entry leaves, when the last
// run ends and at exit; without an open run nothing is kept.
class KeyCache {
public:
    ~KeyCache() { clear(); }

    void beginRun() {
        QMutexLocker lock(&mutex_);
        ++runs_;
    }
    // Runs nest through a counter. Only the outermost run's end wipes the cache, so an inner run
    // cannot discard keys the outer one still needs.
    void endRun() {
        QMutexLocker lock(&mutex_);
        if (--runs_ == 0)
            wipeAll();
    }
    bool inRun() {
        QMutexLocker lock(&mutex_);
        return runs_ > 0;
    }
    int size() {
        QMutexLocker lock(&mutex_);
        return int(entries_.size());
    }

    // Whether the keys are kept; out, when given, receives a copy.
    bool find(const QByteArray &password, const QByteArray &salt, int iterations, Keys *out) {
        QMutexLocker lock(&mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->iterations == iterations && it->salt == salt && it->password == password) {
                // A hit is moved to the front, which keeps the list ordered from most to least
                // recently used. Eviction therefore drops the stalest entry.
                entries_.splice(entries_.begin(), entries_, it);
                if (out) {
                    out->enc = detached(it->keys.enc);
                    out->check = detached(it->keys.check);
                }
                return true;
            }
        }
        return false;
    }

    void insert(const QByteArray &password, const QByteArray &salt, int iterations, const Keys &keys) {
        QMutexLocker lock(&mutex_);
        // Outside any run nothing is stored, which is what keeps keys from outliving a run.
        if (runs_ == 0)
            return;
        // A duplicate is dropped, because two threads in deriveAhead or derive may compute the
        // same triple.
        for (const Entry &e : entries_)
            if (e.iterations == iterations && e.salt == salt && e.password == password)
                return;
        entries_.push_front(Entry{detached(password), detached(salt), iterations,
                                  Keys{detached(keys.enc), detached(keys.check)}});
        // Evicts from the back, the least recently used end, until at most KeyCacheSize entries
        // remain.
        while (int(entries_.size()) > KeyCacheSize) {
            wipe(entries_.back());
            entries_.pop_back();
        }
    }

    void clear() {
        QMutexLocker lock(&mutex_);
        wipeAll();
    }

private:
    struct Entry {
        QByteArray password, salt;
        int iterations;
        Keys keys;
    };
    static void wipe(Entry &e) {
        cleanse(e.password);
        cleanse(e.keys.enc);
        cleanse(e.keys.check);
    }
    void wipeAll() {
        for (Entry &e : entries_)
            wipe(e);
        entries_.clear();
    }

    QMutex mutex_;
    std::list<Entry> entries_; // most recently used first
    int runs_ = 0;
};

// A function-local static is created on first use, and its destructor wipes what is left at
// process exit.
KeyCache &keyCache() {
    static KeyCache cache;
    return cache;
}

} // namespace

Keys derive(const QString &password, const QByteArray &salt, int iterations) {
    QByteArray pw = password.toUtf8();
    Keys k;
    // A failed derivation is not inserted, so a later call tries again instead of reusing empty
    // keys.
    if (!keyCache().find(pw, salt, iterations, &k)) {
        k = deriveUncached(pw, salt, iterations);
        if (!k.enc.isEmpty())
            keyCache().insert(pw, salt, iterations, k);
    }
    // The UTF-8 copy of the password is wiped. The cache holds its own detached copy.
    cleanse(pw);
    return k;
}

KeyRun::KeyRun() { keyCache().beginRun(); }

KeyRun::~KeyRun() { keyCache().endRun(); }

int KeyRun::keptForTests() { return keyCache().size(); }

void deriveAhead(const QString &password, const QList<KeyParams> &files) {
    // Keys derived outside a run would not be kept for the opens that follow.
    if (!keyCache().inRun())
        return;
    QByteArray pw = password.toUtf8();
    // Each missing key once, no more than the cache keeps.
    QList<KeyParams> missing;
    for (const KeyParams &f : files) {
        // Collection stops at KeyCacheSize triples. A larger batch would evict its own first
        // entries before they could be used.
        if (missing.size() >= KeyCacheSize)
            break;
        if (f.iterations < MinIterations || f.iterations > MaxIterations || f.salt.size() != SaltSize ||
            missing.contains(f) || keyCache().find(pw, f.salt, f.iterations, nullptr))
            continue;
        missing.append(f);
    }
    // Each worker derives and inserts independently. insert takes the mutex, and duplicates are
    // already filtered out here.
    ParallelFor(int(missing.size()), QThread::idealThreadCount(), [&](int i) {
        Keys k = deriveUncached(pw, missing[i].salt, missing[i].iterations);
        if (!k.enc.isEmpty())
            keyCache().insert(pw, missing[i].salt, missing[i].iterations, k);
        // The cache keeps its own copies, so the worker's keys are wiped at once.
        cleanse(k.enc);
        cleanse(k.check);
    });
    cleanse(pw);
}

QByteArray randomBytes(int n) {
    QByteArray b(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(b.data()), n) != 1)
        return QByteArray();
    return b;
}

bool encrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &plain,
             QByteArray &out) {
    // Only 32-byte keys for AES-256 and 12-byte nonces are accepted.
    if (key.size() != 32 || nonce.size() != NonceSize)
        return false;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    // The cipher is chosen first and the nonce length set before key and nonce are given. Feeding
    // the AAD with a null output buffer only authenticates it.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()),
                          int(aad.size())) != 1)
        return false;
    // GCM adds no padding, so ciphertext length equals plaintext length. For example, 100 plain
    // bytes give 116 output bytes, with the tag at offsets 100 to 115.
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
    // Anything shorter than a tag cannot be valid. Exactly TagSize bytes decrypts to an empty
    // plaintext.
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
    // The expected tag must be set before Final, which performs the check. On a mismatch the
    // already decrypted bytes are wiped and cleared, so unauthenticated plaintext never reaches
    // the caller.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), o + len, &fin) != 1) {
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        out.clear();
        return false;
    }
    return true;
}

bool equal(const QByteArray &a, const QByteArray &b) {
    // The lengths are compared first. CRYPTO_memcmp then takes the same time wherever the contents
    // differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace CllCrypto
