#pragma once
// Encryption of password-protected workbooks: a key from
// PBKDF2-HMAC-SHA256 over the password and a per-file salt, AES-256-GCM over
// the compressed payload. A short check value derived from the same key tells
// a wrong password apart from a damaged file.

#include <QByteArray>
#include <QList>
#include <QString>

namespace CllCrypto {

// Key-derivation cost: a small workbook opens in a few milliseconds.
constexpr int Iterations = 10000;
constexpr int MinIterations = 1000;
constexpr int MaxIterations = 2000000;
constexpr int SaltSize = 16;
constexpr int CheckSize = 16;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;

struct Keys {
    QByteArray enc;   // 32 bytes, the AES key
    QByteArray check; // CheckSize bytes, stored in the file
};

// Derives the keys of a password; empty keys when the crypto library fails.
// While a KeyRun is open the keys of the last KeyCacheSize password, salt
// and iteration triples are kept, so that opening a file again (or a copy of
// it) derives nothing; outside runs nothing is kept.
Keys derive(const QString &password, const QByteArray &salt, int iterations);

constexpr int KeyCacheSize = 256;

// One run of many opens (an import, an evaluation): the derived keys are
// kept from its start and wiped when it ends (the outermost run, when runs
// nest).
class KeyRun {
public:
    KeyRun();
    ~KeyRun();
    KeyRun(const KeyRun &) = delete;
    KeyRun &operator=(const KeyRun &) = delete;

    // For tests: how many keys are kept now.
    static int keptForTests();
};

// What a protected file's keys are derived from.
struct KeyParams {
    QByteArray salt;
    int iterations = 0;
    bool operator==(const KeyParams &) const = default;
};
// Derives the keys of password for files that are not kept yet, on several
// threads, so that the opens of the open run that follow find them ready.
// At most KeyCacheSize of them; parameters out of range are passed over.
// Outside a run it does nothing.
void deriveAhead(const QString &password, const QList<KeyParams> &files);
// Cryptographically random bytes; empty when none could be had.
QByteArray randomBytes(int n);
// Encrypts plain with AES-256-GCM; the result is the ciphertext followed by the tag.
bool encrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &plain,
             QByteArray &out);
// Decrypts and authenticates; false when the tag does not match.
bool decrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &sealed,
             QByteArray &out);
// Compares in constant time.
bool equal(const QByteArray &a, const QByteArray &b);

} // namespace CllCrypto
