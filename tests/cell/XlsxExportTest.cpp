#include "CellFixture.h"
#include "TCell.h"
#include "TestHome.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

quint32 le32(const QByteArray &b, qsizetype at) {
    if (at < 0 || at + 4 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24);
}
quint16 le16(const QByteArray &b, qsizetype at) {
    if (at < 0 || at + 2 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint16(p[0] | (p[1] << 8));
}

// The entries of a ZIP file, read through its central directory (stored
// and deflated entries), so the exported workbook can be checked as XML.
QMap<QString, QByteArray> unzip(const QByteArray &zip) {
    QMap<QString, QByteArray> out;
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return out;
    const int entries = le16(zip, eocd + 10);
    qsizetype at = le32(zip, eocd + 16);
    for (int i = 0; i < entries && at + 46 <= zip.size(); ++i) {
        const int method = le16(zip, at + 10);
        const quint32 csize = le32(zip, at + 20), usize = le32(zip, at + 24);
        const int nlen = le16(zip, at + 28), xlen = le16(zip, at + 30), clen = le16(zip, at + 32);
        const quint32 local = le32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nlen));
        at += 46 + nlen + xlen + clen;
        const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        const QByteArray packed = zip.mid(data, csize);
        if (method == 0) {
            out.insert(name, packed);
            continue;
        }
        QByteArray raw(qsizetype(usize), '\0');
        z_stream zs{};
        inflateInit2(&zs, -MAX_WBITS);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
        zs.avail_in = uInt(packed.size());
        zs.next_out = reinterpret_cast<Bytef *>(raw.data());
        zs.avail_out = uInt(raw.size());
        inflate(&zs, Z_FINISH);
        inflateEnd(&zs);
        out.insert(name, raw);
    }
    return out;
}

} // namespace

TEST(XlsxExport, WritesTextsNumbersMergesSizesAndPictures) {
    TestHome home;
    TCell t;
    CellFixture::fillAllFeatures(t, home.path());
    const QString target = home.file(QStringLiteral("excel/报表.xls"));
    ASSERT_EQ(t.ExportExcelFile(target), 1);
    EXPECT_FALSE(QFileInfo::exists(target));
    QFile f(target + QLatin1Char('x'));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto parts = unzip(f.readAll());
    ASSERT_TRUE(parts.contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString sheet1 = QString::fromUtf8(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString strings = QString::fromUtf8(parts.value(QStringLiteral("xl/sharedStrings.xml")));
    const QString book = QString::fromUtf8(parts.value(QStringLiteral("xl/workbook.xml")));
    const QString styles = QString::fromUtf8(parts.value(QStringLiteral("xl/styles.xml")));
    EXPECT_TRUE(strings.contains(QStringLiteral("检验批质量验收记录")));
    EXPECT_TRUE(strings.contains(QStringLiteral("第一行\n第二行")));
    EXPECT_TRUE(strings.contains(QStringLiteral("附表内容")));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<mergeCell ref=\"A1:D1\"/>")));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<mergeCell ref=\"F2:F4\"/>")));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<c r=\"B3\" s=\"")) && sheet1.contains(QStringLiteral("<v>3.25</v>")));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<f>SUM(B2:B4)*2</f><v>-7.5</v>")));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("ht=\"30\""))); // 40 px rows
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"第1页\"")));
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"附表\"")));
    EXPECT_TRUE(styles.contains(QStringLiteral("黑体")));
    EXPECT_TRUE(styles.contains(QStringLiteral("FFFF0000"))); // text colour 0x0000FF (BGR) is red
    EXPECT_TRUE(styles.contains(QStringLiteral("thick")));
    EXPECT_TRUE(parts.contains(QStringLiteral("xl/media/image1.png")));
    EXPECT_FALSE(sheet1.contains(QStringLiteral("工程名称"))); // notes stay private
    EXPECT_EQ(t.ExportExcelFile(home.file(QStringLiteral("plain.xlsx"))), 1);
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("plain.xlsx"))));
    EXPECT_EQ(QDir(home.file(QStringLiteral("excel"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
