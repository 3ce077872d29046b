#pragma once
// The one exception class of the archive component: a native code naming the
// place and kind of the failure, the index of its message in the fixed table,
// and the English text built from both. The same failure is also worded in
// Chinese, for whatever a person is shown of it: what() gives that wording.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <exception>

class EKARException : public std::exception {
public:
    // Text from the message alone; `component` is the raiser's Name (may be empty).
    explicit EKARException(int nativeError, const QString &component = QString());
    // Message formatted with `args` ("%s" strings, "%d" integers, in order).
    EKARException(int nativeError, const QVariantList &args, const QString &component = QString());
    // As above, with a short explanation put after the message, in brackets.
    EKARException(int nativeError, const QVariantList &args, const QString &component,
                  const QString &detail);

    int ErrorCode() const { return errorCode_; }
    int NativeError() const { return nativeError_; }
    // The component's own English text (the fixed table's message, the
    // raiser's name, the explanation and the native code).
    const QString &Message() const { return message_; }
    // The failure in Chinese: the message of the Chinese table, formatted
    // with the same arguments, and the native code ("……（错误代码 00008）").
    // The English explanation is left out of it.
    const QString &Text() const { return text_; }
    // Text(), in UTF-8.
    const char *what() const noexcept override { return utf8_.constData(); }
    // Why a file the archive writes could not be written, as the file
    // routine tells it to the user ("磁盘空间不足，不能写入“…”。"); empty
    // for every other failure.
    const QString &Cause() const { return cause_; }
    EKARException &WithCause(const QString &cause) {
        cause_ = cause;
        return *this;
    }
    // The entry a read into memory refused because it is larger than such a
    // read may be (TBaseArchiver::MaxInMemoryEntry); empty for every other
    // failure.
    const QString &OversizedEntry() const { return oversizedEntry_; }
    EKARException &WithOversizedEntry(const QString &entry) {
        oversizedEntry_ = entry;
        return *this;
    }

    // The unchanged entry whose stored data a commit found other than what
    // was written or read (TDirItem::StoredCrc); empty for every other
    // failure.
    const QString &AlteredEntry() const { return alteredEntry_; }
    EKARException &WithAlteredEntry(const QString &entry) {
        alteredEntry_ = entry;
        return *this;
    }

private:
    void build(const QVariantList *args, const QString &component, const QString &detail);

    int errorCode_ = 0;
    int nativeError_ = 0;
    QString message_;
    QString text_;
    QByteArray utf8_;
    QString cause_;
    QString oversizedEntry_;
    QString alteredEntry_;
};

// The fixed message table (41 slots, 34 used) and the native-code map.
extern const char *const KARErrorMessages[41];
// The same messages in Chinese, slot by slot ("%s" and "%d" alike).
extern const char *const KARErrorTexts[41];
struct KARNativeToErrorCodePair {
    int Native;
    int ErrorCode;
};
extern const KARNativeToErrorCodePair KARNativeToErrorCode[61];

// Message index of a native code: the first pair that names it, else 0.
int KARErrorCodeForNative(int nativeError);

// Fills "%s" and "%d" of a printf-like pattern from `args`, in order.
QString KARFormat(const QString &pattern, const QVariantList &args);
