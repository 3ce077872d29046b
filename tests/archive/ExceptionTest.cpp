// The fixed error table: native codes, message indexes and the text format.

#include "KArchiver.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

// The component's English text as the fixed table words it, and the same
// failure in Chinese for people (what()).
TEST(ArchiveErrors, TextsOfTheFixedTable) {
    // Each case pairs a native code and its arguments with the expected error code, the English
    // message and the Chinese text; component, when not empty, prefixes both texts.
    struct Case {
        int native;
        QVariantList args;
        QString component;
        int errorCode;
        QString text, chinese;
    } cases[] = {
        {8, {}, {}, 4, "Invalid size or check sum of file or unsupported compression format - Native error: 00008",
         "文件的大小或校验和不正确，或者压缩格式不受支持（错误代码 00008）"},
        {34, {qint64(1000), qint64(512)}, {}, 17,
         "Invalid compressed size, rfs.size = 1000, count = 512 - Native error: 00034",
         "压缩后的大小不正确：应为 1000，实为 512（错误代码 00034）"},
        {13, {}, "Arc1", 7, "Arc1: Archive is not open - Native error: 00013", "Arc1：压缩文件没有打开（错误代码 00013）"},
        {43, {"C:\\a.dat"}, {}, 23, "Cannot compress file 'C:\\a.dat'. Zip64 mode is not enabled - Native error: 00043",
         "不能压缩文件“C:\\a.dat”：文件太大（错误代码 00043）"},
        {41, {"big.bin"}, {}, 23, "Cannot compress file 'big.bin'. Zip64 mode is not enabled - Native error: 00041",
         "不能压缩文件“big.bin”：文件太大（错误代码 00041）"},
        {99, {}, {}, 0, "Unknown error - Native error: 00099", "未知错误（错误代码 00099）"},
        {12, {"x.kpj"}, {}, 6, "File \"x.kpj\" not found - Native error: 00012", "找不到文件“x.kpj”（错误代码 00012）"},
        {26, {}, {}, 13,
         "Cannot proceed when update is not ended. Preceding EndUpdate call is required. - Native error: 00026",
         "更新没有结束，不能进行这个操作（错误代码 00026）"},
        {55, {}, {}, 32, "Deflate64 compression method is not supported - Native error: 00055",
         "不支持 Deflate64 压缩方法（错误代码 00055）"},
        {37, {}, {}, 20, "Archive is open. You should close it beore performing this operation. - Native error: 00037",
         "压缩文件已经打开，请先关闭再进行这个操作（错误代码 00037）"},
    };
    // what() must equal the UTF-8 of Text(), so readers of std::exception get the Chinese wording
    // too.
    for (const Case &c : cases) {
        const EKARException e(c.native, c.args, c.component);
        EXPECT_EQ(e.NativeError(), c.native);
        EXPECT_EQ(e.ErrorCode(), c.errorCode) << c.native;
        EXPECT_EQ(e.Message(), c.text);
        EXPECT_EQ(e.Text(), c.chinese);
        EXPECT_STREQ(e.what(), c.chinese.toUtf8().constData());
    }
    // The English explanation stays out of the Chinese text.
    const EKARException detailed(19, {"../x"}, {}, "the name leads outside the base folder");
    EXPECT_EQ(detailed.Text(), QStringLiteral("不能建立文件“../x”（错误代码 00019）"));
    // Every message has its Chinese wording, with the same arguments and no
    // English sentence.
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,} +[A-Za-z]{2,}"));
    for (int slot = 0; slot < 41; ++slot) {
        const QString message = QString::fromLatin1(KARErrorMessages[slot]);
        const QString text = QString::fromUtf8(KARErrorTexts[slot]);
        // An empty message slot must have an empty text, and the %s and %d counts must match so
        // both take the same arguments.
        EXPECT_EQ(message.isEmpty(), text.isEmpty()) << slot;
        EXPECT_EQ(message.count(QStringLiteral("%s")), text.count(QStringLiteral("%s"))) << slot;
        EXPECT_EQ(message.count(QStringLiteral("%d")), text.count(QStringLiteral("%d"))) << slot;
        EXPECT_FALSE(text.contains(english)) << slot << " " << text.toStdString();
    }
}

TEST(ArchiveErrors, NativeCodeMap) {
    // Natives 57 to 60 have no error code and map to -1; each other native maps to a code from 0
    // to 33.
    const int expected[61] = {
        0,  1,  1,  1,  1,  2,  3,  1,  4,  5,   // 0..9
        5,  6,  6,  7,  7,  6,  1,  8,  6,  9,   // 10..19
        10, 1,  11, 9,  1,  11, 13, 14, 15, 5,   // 20..29
        6,  6,  16, 12, 17, 18, 19, 20, 6,  21,  // 30..39
        22, 23, 6,  23, 24, 24, 25, 26, 27, 28,  // 40..49
        29, 30, 31, 6,  6,  32, 33, -1, -1, -1,  // 50..59
        -1};
    for (int native = 0; native <= 60; ++native) {
        // Each row of the map sits at the index of its own native code, so the table can be
        // indexed directly by native.
        EXPECT_EQ(KARNativeToErrorCode[native].Native, native);
        EXPECT_EQ(KARErrorCodeForNative(native), expected[native]) << native;
    }
    int used = 0;
    for (const char *m : KARErrorMessages)
        used += *m ? 1 : 0;
    // 34 non-empty messages, as many as the error codes 0 through 33 used in the map.
    EXPECT_EQ(used, 34);
    // With only a native code, no component or arguments are added.
    EXPECT_EQ(EKARException(1).Message(), "Index out of bounds - Native error: 00001");
    // A detail names the cause after the message.
    EXPECT_EQ(EKARException(19, {"../x"}, {}, "the name leads outside the base folder").Message(),
              "Cannot create file \"../x\" (the name leads outside the base folder) - Native error: 00019");
}
