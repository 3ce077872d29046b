/*
 * Turns a native error number into a ready-to-show exception. The native number is looked up in a
 * pair table to get an error code, and that code picks a message template from two parallel
 * 41-entry tables, one English and one Chinese, read at the same index. The template's %s and %d
 * markers are then filled from a variant list. Build runs once during construction and sets the
 * mapped code, the English message, the Chinese text and a UTF-8 copy of the Chinese text.
 */
#include "EKARException.h"

// Indexed by mapped error code, not by native number. The trailing empty entries fill slots 34 to
// 40, which no code in the pair table selects.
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

// Must stay index-aligned with KARErrorMessages, because build reads both with the same slot and
// fills their %s and %d markers from the same argument list.
const char *const KARErrorTexts[41] = {
    "未知错误",
    "索引超出范围",
    "压缩级别不正确，必须在 0 到 9 之间",
    "程序内部错误：意外的空指针",
    "文件的大小或校验和不正确，或者压缩格式不受支持",
    "文件名为空，请指定文件名",
    "找不到文件“%s”",
    "压缩文件没有打开",
    "没有指定自解压程序",
    "不能建立文件“%s”",
    "不能建立文件夹“%s”",
    "程序内部错误：更新没有开始",
    "不能打开文件“%s”",
    "更新没有结束，不能进行这个操作",
    "不能删除文件“%s”",
    "内存中的压缩文件只能新建",
    "文件以只读方式打开，不能修改",
    "压缩后的大小不正确：应为 %d，实为 %d",
    "不是有效的压缩文件",
    "不能建立输出文件“%s”，文件可能正被别的程序使用",
    "压缩文件已经打开，请先关闭再进行这个操作",
    "不能建立文件夹",
    "找不到 Zip64 目录的结束记录",
    "不能压缩文件“%s”：文件太大",
    "不能打开压缩文件：打开被中止，或者文件无效",
    "写入数据出错",
    "分卷太小，放不下自解压程序",
    "压缩文件已损坏，不能打开",
    "分卷的压缩文件不能制作自解压文件，请在建立压缩文件之前指定自解压程序",
    "压缩文件已经带有自解压程序",
    "数据流上不能建立分卷压缩文件",
    "分卷压缩文件不能这样修改，请分几次更新加入文件",
    "不支持 Deflate64 压缩方法",
    "制作自解压文件出错",
    "", "", "", "", "", "", "",
};

// Several native numbers share one code; for example 11, 12, 15 and 18 all map to 6, which selects
// the "File \"%s\" not found" template.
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

// Linear scan that returns the first pair whose Native matches. A native number absent from the
// table, such as 61 or any negative value, yields 0, the unknown-error slot.
int KARErrorCodeForNative(int nativeError) {
    for (const auto &pair : KARNativeToErrorCode)
        if (pair.Native == nativeError)
            return pair.ErrorCode;
    return 0;
}

// Replaces each %s or %d in order with the next argument: %d takes the integer value and %s the
// string. A missing argument becomes an empty QVariant, so %s gives "" and %d gives "0". A %
// followed by any other character, or at the end, is copied as is. Example: "File \"%s\" not
// found" with {"a.zip"} gives File "a.zip" not found.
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
            // Skips the format letter so it is not copied after the substituted value.
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Without an argument list, any %s or %d markers in the template stay in the message unfilled.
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
    // Example: native 11 maps to code 6. With args {"a.zip"} and component "Zip", the message
    // becomes Zip: File "a.zip" not found - Native error: 00011.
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
    // Zero-padded to width 5 in base 10, so native 7 becomes 00007. The same string is reused in
    // the Chinese text.
    const QString code = QStringLiteral("%1").arg(nativeError_, 5, 10, QLatin1Char('0'));
    text += QStringLiteral(" - Native error: ") + code;
    message_ = text;

    // The Chinese text uses a full-width colon and parentheses and leaves out the detail string.
    QString chinese = QString::fromUtf8(KARErrorTexts[slot]);
    if (args)
        chinese = KARFormat(chinese, *args);
    if (!component.isEmpty())
        chinese = QStringLiteral("%1：%2").arg(component, chinese);
    text_ = chinese + QStringLiteral("（错误代码 %1）").arg(code);
    utf8_ = text_.toUtf8();
}
