#include "EKARException.h"

const char *const KARErrorMessages[41] = {
    "Unknown error",
    "Index out of bounds",
    "Invalid compression mode. Mode must be in [0-9] range",
    "Unexpected nil pointer",
    "Invalid size or check sum of file or unsupported compression format",
    "File name is blank. Specify appropriate file name",
    "File \"%s\" not found",
    "Archive is not open",
    "SFXStub property is not specified",
    "Cannot create file \"%s\"",
    "Cannot create directory \"%s\"",
    "Internal error. Update is not started",
    "Cannot open file \"%s\"",
    "Cannot proceed when update is not ended. Preceding EndUpdate call is required.",
    "Cannot delete file \"%s\"",
    "In-memory archive can be created only",
    "File is open in read-only mode",
    "Invalid compressed size, rfs.size = %d, count = %d",
    "Invalid archive file.",
    "Cannot create output file. Probably file is locked by another process. FileName = '%s'.",
    "Archive is open. You should close it beore performing this operation.",
    "Unable to create directory",
    "Cannot find Zip64 directory end record",
    "Cannot compress file '%s'. Zip64 mode is not enabled",
    "Cannot open archive file. Opening aborted or invalid file",
    "Write to stream error",
    "Cannot place SFX stub on volume. Volume size limit is too small",
    "Archive is damaged. Open failed",
    "MakeSFX is not allowed for splitted or spanned archives. Set SFXStub before archive "
    "creation instead of MakeSFX",
    "Archive already has SFX stub",
    "Multi-volume archive is not allowed for custom stream",
    "Multi-spanned archive is not allowed for modification. Use BeginUpdate/EndUpdate methods "
    "to add files several times",
    "Deflate64 compression method is not supported",
    "MakeSFX error",
    "", "", "", "", "", "", "",
};

const KARNativeToErrorCodePair KARNativeToErrorCode[61] = {
    {0, 0},   {1, 1},   {2, 1},   {3, 1},   {4, 1},   {5, 2},   {6, 3},   {7, 1},
    {8, 4},   {9, 5},   {10, 5},  {11, 6},  {12, 6},  {13, 7},  {14, 7},  {15, 6},
    {16, 1},  {17, 8},  {18, 6},  {19, 9},  {20, 10}, {21, 1},  {22, 11}, {23, 9},
    {24, 1},  {25, 11}, {26, 13}, {27, 14}, {28, 15}, {29, 5},  {30, 6},  {31, 6},
    {32, 16}, {33, 12}, {34, 17}, {35, 18}, {36, 19}, {37, 20}, {38, 6},  {39, 21},
    {40, 22}, {41, 23}, {42, 6},  {43, 23}, {44, 24}, {45, 24}, {46, 25}, {47, 26},
    {48, 27}, {49, 28}, {50, 29}, {51, 30}, {52, 31}, {53, 6},  {54, 6},  {55, 32},
    {56, 33}, {57, -1}, {58, -1}, {59, -1}, {60, -1},
};

int KARErrorCodeForNative(int nativeError) {
    for (const auto &pair : KARNativeToErrorCode)
        if (pair.Native == nativeError)
            return pair.ErrorCode;
    return 0;
}

QString KARFormat(const QString &pattern, const QVariantList &args) {
    QString out;
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size() &&
            (pattern.at(i + 1) == QLatin1Char('s') || pattern.at(i + 1) == QLatin1Char('d'))) {
            const QVariant v = next < args.size() ? args.at(next) : QVariant();
            ++next;
            if (pattern.at(i + 1) == QLatin1Char('d'))
                out += QString::number(v.toLongLong());
            else
                out += v.toString();
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

EKARException::EKARException(int nativeError, const QString &component)
    : nativeError_(nativeError) {
    build(nullptr, component, QString());
}

EKARException::EKARException(int nativeError, const QVariantList &args, const QString &component)
    : nativeError_(nativeError) {
    build(&args, component, QString());
}

EKARException::EKARException(int nativeError, const QVariantList &args, const QString &component,
                             const QString &detail)
    : nativeError_(nativeError) {
    build(&args, component, detail);
}

// Message, optional component prefix "Name: ", optional detail, then
// " - Native error: " and the code as five digits with leading zeros.
void EKARException::build(const QVariantList *args, const QString &component,
                          const QString &detail) {
    errorCode_ = KARErrorCodeForNative(nativeError_);
    // Codes paired with -1 are never raised; should one be, it reads as unknown.
    const int slot = errorCode_ >= 0 && errorCode_ < 41 ? errorCode_ : 0;
    QString text = QString::fromLatin1(KARErrorMessages[slot]);
    if (args)
        text = KARFormat(text, *args);
    if (!component.isEmpty())
        text = QStringLiteral("%1: %2").arg(component, text);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    text += QStringLiteral(" - Native error: ") +
            QStringLiteral("%1").arg(nativeError_, 5, 10, QLatin1Char('0'));
    message_ = text;
    utf8_ = text.toUtf8();
}
