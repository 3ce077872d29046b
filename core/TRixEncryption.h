#pragma once
// The program's string cipher: a byte-wise chained XOR over a key, written
// as pairs of hexadecimal digits (a random start pair, then one pair per
// byte). It only keeps the built-in worksheet password out of plain sight
// in the program; it is no protection against a determined reader.

#include <QByteArray>
#include <QObject>
#include <QString>

class TRixEncryption : public QObject {
    Q_OBJECT
public:
    enum TActionType : quint8 { atEncryption = 0, atDecryption = 1 };

    explicit TRixEncryption(QObject *owner = nullptr);

    QString Input() const { return input_; }
    void SetInputString(const QString &value);
    QString Output() const { return output_; }
    void SetOutputString(const QString &value);
    QString Key() const { return key_; }
    void SetKeyString(const QString &value);
    TActionType Action() const { return action_; }
    void SetAction(TActionType action) { action_ = action; }

    // Output becomes the enciphered or deciphered Input (empty for an empty
    // Input). Raises std::invalid_argument for a cipher text that is not
    // pairs of hexadecimal digits or holds only the start pair.
    void Execute();

    // Enciphers or deciphers text (GB18030 bytes) under key; an empty key
    // means the component's default key.
    static QString EncryptionEngine(const QString &text, const QString &key, bool encrypt);

private:
    QString input_, output_, key_;
    TActionType action_ = atEncryption;
};
