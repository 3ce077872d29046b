#include "CellFixture.h"
#include "CllCodec.h"
#include "PeakMemory.h"
#include "ProcessorTime.h"
#include "SanitizedBuild.h"
#include "TCell.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// A failed open leaves one empty sheet of default size and no file.
void expectEmptyWorkbook(const TCell &t) {
    EXPECT_EQ(t.GetTotalSheets(), 1);
    EXPECT_EQ(t.GetCols(0), Sheet::DefaultCols);
    EXPECT_EQ(t.GetRows(0), Sheet::DefaultRows);
    EXPECT_EQ(t.GetCellString(1, 1, 0), QString());
    EXPECT_EQ(t.GetFileName(), QString());
}

// An unencrypted workbook file of the given format version around payload.
QByteArray plainFile(const QByteArray &payload, quint16 version) {
    uLongf len = compressBound(uLong(payload.size()));
    QByteArray stream(qsizetype(len), '\0');
    compress2(reinterpret_cast<Bytef *>(stream.data()), &len, reinterpret_cast<const Bytef *>(payload.constData()),
              uLong(payload.size()), 6);
    stream.resize(qsizetype(len));
    QByteArray out("PALVCLL\x1A", 8);
    auto le = [&out](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    le(version, 2);
    le(0, 2);
    le(quint32(payload.size()), 4);
    le(quint32(crc32(0, reinterpret_cast<const Bytef *>(payload.constData()), uInt(payload.size()))), 4);
    return out + stream;
}

// The zlib stream of `zeros` zero bytes (a thousandth of their size),
// deflated a megabyte at a time.
QByteArray deflatedZeros(qint64 zeros) {
    z_stream zs{};
    deflateInit(&zs, 9);
    const QByteArray chunk(1 << 20, '\0');
    QByteArray out;
    char buffer[1 << 16];
    qint64 left = zeros;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const qint64 now = std::min<qint64>(left, chunk.size());
        left -= now;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
        zs.avail_in = uInt(now);
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buffer);
            zs.avail_out = sizeof buffer;
            rc = deflate(&zs, left > 0 ? Z_NO_FLUSH : Z_FINISH);
            out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return out;
}

// An unencrypted workbook file whose header declares `declared` payload
// bytes (with the checksum of as many zeros) around a stream.
QByteArray declaringFile(quint32 declared, const QByteArray &stream) {
    QByteArray out("PALVCLL\x1A", 8);
    auto le = [&out](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    le(CllCodec::Version, 2);
    le(0, 2);
    le(declared, 4);
    uLong sum = crc32(0, nullptr, 0);
    const QByteArray zeros(1 << 20, '\0');
    for (quint32 left = declared; left > 0;) {
        const quint32 now = std::min<quint32>(left, quint32(zeros.size()));
        sum = crc32(sum, reinterpret_cast<const Bytef *>(zeros.constData()), now);
        left -= now;
    }
    le(quint32(sum), 4);
    return out + stream;
}

QByteArray workbookSeed(const char *name) { return readAll(QStringLiteral(PALVEN_SOURCE_DIR "/fuzz/seeds/") + name); }

class CllFile : public ::testing::Test {
protected:
    TestHome home;
    QString path(const QString &name) const { return home.file(name); }
};

} // namespace

TEST_F(CllFile, AllFeaturesRoundTripWithAndWithoutPassword) {
    for (const QString &password : {QString(), QStringLiteral("工程密码-1")}) {
        TCell a;
        CellFixture::fillAllFeatures(a, home.path());
        a.SetFilePassword(password);
        const QString file = path(QStringLiteral("all.cll"));
        ASSERT_GT(a.SaveFile(file, 0), 0);
        EXPECT_EQ(a.GetFileName(), file);
        EXPECT_EQ(a.GetModified(), 0);

        TCell b;
        ASSERT_EQ(b.OpenFile(file, password), CllCodec::Ok) << password.toStdString();
        EXPECT_EQ(CellFixture::modelBytes(b), CellFixture::modelBytes(a));
        // A few values read back through the calls, so equal bytes are not equal emptiness.
        EXPECT_EQ(b.GetTotalSheets(), 2);
        EXPECT_EQ(b.GetCellString(2, 2, 0), QStringLiteral("第一行\r\n第二行"));
        EXPECT_EQ(b.GetCellString(2, 5, 0), QStringLiteral("-7.5"));
        EXPECT_EQ(b.GetFormula(2, 5, 0), QStringLiteral("=SUM(B2:B4)*2"));
        EXPECT_EQ(b.GetCellNote(3, 3, 0), QStringLiteral("Type=工程名称\r\nLocked=true"));
        EXPECT_EQ(b.GetCellInput(1, 1, 0), 5);
        EXPECT_EQ(b.GetCellType(4, 4, 0), 4);
        EXPECT_EQ(b.GetDroplistCellItemString(5, 5, 0), QStringLiteral("合格\r\n不合格"));
        EXPECT_EQ(b.GetFontName(b.GetCellFont(1, 1, 0)), QStringLiteral("黑体"));
        EXPECT_EQ(b.GetColor(b.GetCellTextColor(2, 3, 0)), 0x0000FF);
        EXPECT_EQ(b.GetCellBorder(2, 2, 0, 3), 4);
        EXPECT_EQ(b.GetCellDiagonal(6, 6, 0, 0), 2);
        int c1, r1, c2, r2;
        b.GetMergeRange(3, 1, c1, r1, c2, r2);
        EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({1, 1, 4, 1}));
        EXPECT_EQ(b.GetCellImageIndex(3, 8, 0), 0);
        EXPECT_EQ(b.workbook().pictures()[1].data(), a.workbook().pictures()[1].data());
        EXPECT_EQ(b.PrintGetMargin(0), 250);
        EXPECT_EQ(b.PrintGetMargin(1), 150);
        EXPECT_EQ(b.PrintGetMargin(2), 120);
        EXPECT_EQ(b.PrintGetMargin(3), 180);
        EXPECT_EQ(b.GetCellPrintHide(2, 3, 0), 1);
        EXPECT_DOUBLE_EQ(b.GetScreenScale(0), 1.25);
        EXPECT_EQ(b.WorkbookReadonly(), 1);
        EXPECT_EQ(b.GetSheetLabel(1), QStringLiteral("附表"));
    }
}

TEST_F(CllFile, PasswordedFileIsEncryptedAndRefusesWrongOrMissingPassword) {
    TCell a;
    a.S(1, 1, 0, QStringLiteral("机密内容secret"));
    a.SetFilePassword(QStringLiteral("right"));
    const QString file = path(QStringLiteral("p.cll"));
    ASSERT_GT(a.SaveFile(file, 1), 0);
    const QByteArray bytes = readAll(file);
    EXPECT_FALSE(bytes.contains("secret"));
    // Two saves of the same workbook differ: fresh salt and nonce each time.
    ASSERT_GT(a.SaveFile(path(QStringLiteral("p2.cll")), 1), 0);
    EXPECT_NE(readAll(path(QStringLiteral("p2.cll"))).mid(16), bytes.mid(16));

    for (const QString &wrong : {QString(), QStringLiteral("wrong"), QStringLiteral("Right")}) {
        TCell b;
        b.S(1, 1, 0, QStringLiteral("previous"));
        EXPECT_EQ(b.OpenFile(file, wrong), CllCodec::WrongPassword);
        expectEmptyWorkbook(b);
    }
    TCell ok;
    EXPECT_EQ(ok.OpenFile(file, QStringLiteral("right")), CllCodec::Ok);
    EXPECT_EQ(ok.GetCellString(1, 1, 0), QStringLiteral("机密内容secret"));
    // A password given for a plain file opens it and becomes the password of the next save.
    TCell plain;
    plain.S(1, 1, 0, QStringLiteral("plain"));
    ASSERT_GT(plain.SaveFile(path(QStringLiteral("plain.cll")), 0), 0);
    TCell c;
    EXPECT_EQ(c.OpenFile(path(QStringLiteral("plain.cll")), QStringLiteral("new")), CllCodec::Ok);
    ASSERT_GT(c.SaveFile(path(QStringLiteral("plain.cll")), 0), 0);
    EXPECT_EQ(TCell().OpenFile(path(QStringLiteral("plain.cll")), QString()), CllCodec::WrongPassword);
}

TEST_F(CllFile, DamagedTruncatedAndForeignFilesAreRefused) {
    TCell a;
    CellFixture::fillAllFeatures(a, home.path());
    for (const QString &password : {QString(), QStringLiteral("pw")}) {
        a.SetFilePassword(password);
        ASSERT_GT(a.SaveFile(path(QStringLiteral("good.cll")), 0), 0);
        const QByteArray good = readAll(path(QStringLiteral("good.cll")));
        const QString bad = path(QStringLiteral("bad.cll"));
        // Truncations anywhere, and single flipped bits all over the file.
        for (qsizetype len : {qsizetype(8), qsizetype(12), qsizetype(30), good.size() / 2, good.size() - 1}) {
            writeAll(bad, good.left(len));
            TCell t;
            EXPECT_EQ(t.OpenFile(bad, password), CllCodec::Damaged) << len;
            expectEmptyWorkbook(t);
        }
        for (qsizetype i = 12; i < good.size(); i += std::max<qsizetype>(1, good.size() / 97)) {
            QByteArray b = good;
            b[i] = char(b[i] ^ 0x10);
            writeAll(bad, b);
            TCell t;
            const int rc = t.OpenFile(bad, password);
            EXPECT_TRUE(rc == CllCodec::Damaged || (!password.isEmpty() && rc == CllCodec::WrongPassword && i < 48))
                << "offset " << i << " rc " << rc;
            expectEmptyWorkbook(t);
        }
    }
    const struct {
        const char *name;
        QByteArray bytes;
        int expected;
    } foreign[] = {
        {"empty.cll", QByteArray(), CllCodec::NotWorkbook},
        {"text.cll", QByteArray("name=value\r\n"), CllCodec::NotWorkbook},
        {"zip.cll", QByteArray("PK\x03\x04\x14\x00\x00\x00", 8), CllCodec::NotWorkbook},
        {"newer.cll", QByteArray("PALVCLL\x1A\x09\x00\x00\x00", 12) + QByteArray(40, 'x'), CllCodec::NewerVersion},
    };
    for (const auto &f : foreign) {
        writeAll(path(QString::fromLatin1(f.name)), f.bytes);
        TCell t;
        t.S(1, 1, 0, QStringLiteral("keep out"));
        EXPECT_EQ(t.OpenFile(path(QString::fromLatin1(f.name)), QString()), f.expected) << f.name;
        expectEmptyWorkbook(t);
    }
    TCell t;
    EXPECT_EQ(t.OpenFile(path(QStringLiteral("missing.cll")), QString()), CllCodec::NotFound);
    EXPECT_EQ(t.OpenFile(home.path(), QString()), CllCodec::ReadError);
}

TEST_F(CllFile, MangledPayloadsNeverCrashTheReader) {
    TCell a;
    CellFixture::fillAllFeatures(a, home.path());
    const QByteArray payload = CllCodec::encodePayload(a.workbook());
    QRandomGenerator rng(4242);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray b = payload;
        if (round % 3 == 0) {
            b.truncate(rng.bounded(int(b.size())));
        } else {
            for (int k = 0; k < 1 + round % 4; ++k)
                b[rng.bounded(int(b.size()))] = char(rng.bounded(256));
        }
        Workbook out;
        if (CllCodec::decodePayload(b, out) != CllCodec::Ok) {
            ++refused;
            EXPECT_EQ(out.sheetCount(), 1); // untouched
        } else {
            EXPECT_GE(out.sheetCount(), 1);
            out.calculateAll();
        }
    }
    EXPECT_GT(refused, 300);
}

TEST_F(CllFile, FailedSaveKeepsTheOldFile) {
    TCell a;
    a.S(1, 1, 0, QStringLiteral("old"));
    const QString file = path(QStringLiteral("keep.cll"));
    ASSERT_GT(a.SaveFile(file, 0), 0);
    const QByteArray before = readAll(file);
    TCell b;
    b.S(1, 1, 0, QStringLiteral("new"));
    EXPECT_LE(b.SaveFile(path(QStringLiteral("no/such/folder/x.cll")), 0), 0);
    EXPECT_LE(b.SaveFile(home.path(), 0), 0); // a folder, not a file
    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("*.cll*")}, QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(b.GetFileName(), QString());
}

TEST_F(CllFile, CloseFileKeepsTheWorkbookAndAppendTakesSheets) {
    TCell src;
    src.S(1, 1, 0, QStringLiteral("甲"));
    src.InsertSheet(1, 2);
    src.S(1, 1, 1, QStringLiteral("乙"));
    src.S(1, 1, 2, QStringLiteral("丙"));
    src.SetCellBackColor(1, 1, 2, src.FindColorIndex(0x123456, 1));
    src.SetFilePassword(QStringLiteral("k"));
    ASSERT_GT(src.SaveFile(path(QStringLiteral("src.cll")), 0), 0);
    src.closefile();
    EXPECT_EQ(src.GetFileName(), QString());
    EXPECT_EQ(src.GetCellString(1, 1, 1), QStringLiteral("乙"));

    TCell dst;
    dst.FindColorIndex(0xABCDEF, 1); // palettes differ: indexes must be mapped
    EXPECT_EQ(dst.AppendSheetFromFileEx(path(QStringLiteral("src.cll")), QStringLiteral("k"), 0, -1), 3);
    EXPECT_EQ(dst.GetTotalSheets(), 4);
    EXPECT_EQ(dst.GetCellString(1, 1, 3), QStringLiteral("丙"));
    EXPECT_EQ(dst.GetColor(dst.GetCellBackColor(1, 1, 3)), 0x123456);
    EXPECT_EQ(dst.AppendSheetFromFileEx(path(QStringLiteral("src.cll")), QStringLiteral("k"), 1, 1), 1);
    EXPECT_EQ(dst.GetCellString(1, 1, 4), QStringLiteral("乙"));
    EXPECT_EQ(dst.AppendSheetFromFileEx(path(QStringLiteral("src.cll")), QStringLiteral("bad"), 0, -1),
              CllCodec::WrongPassword);
    EXPECT_LE(dst.AppendSheetFromFile(path(QStringLiteral("src.cll")), 0, -1), 0);
    dst.SetFilePassword(QStringLiteral("k")); // the current password also serves
    EXPECT_EQ(dst.AppendSheetFromFile(path(QStringLiteral("src.cll")), 2, 1), 1);
    EXPECT_LE(dst.AppendSheetFromFile(path(QStringLiteral("src.cll")), 7, 1), 0);
    EXPECT_EQ(dst.GetTotalSheets(), 6);
}

TEST_F(CllFile, SaveRefusesTheEmptyWorkbookOfAFailedOpen) {
    TCell a;
    a.S(1, 1, 0, QStringLiteral("张工"));
    const QString file = path(QStringLiteral("cut.cll"));
    ASSERT_GT(a.SaveFile(file, 0), 0);
    const QByteArray good = readAll(file);
    writeAll(file, good.left(good.size() / 2));
    const QByteArray cut = readAll(file);

    TCell t;
    ASSERT_EQ(t.OpenFile(file, QString()), CllCodec::Damaged);
    // Settings that are no change of content, then the save itself: refused.
    t.SetModified(0);
    EXPECT_LE(t.SaveFile(file, 0), 0);
    EXPECT_LE(t.SaveFile(path(QStringLiteral("other.cll")), 1), 0);
    EXPECT_EQ(readAll(file), cut);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("other.cll"))));

    // A change by the program makes the workbook its own, even once the
    // dirty flag is cleared again.
    t.S(2, 2, 0, QStringLiteral("新"));
    t.SetModified(0);
    EXPECT_GT(t.SaveFile(path(QStringLiteral("other.cll")), 0), 0);

    // Opening another workbook lifts the guard as well.
    TCell u;
    ASSERT_EQ(u.OpenFile(file, QString()), CllCodec::Damaged);
    ASSERT_EQ(u.OpenFile(path(QStringLiteral("other.cll")), QString()), CllCodec::Ok);
    EXPECT_GT(u.SaveFile(path(QStringLiteral("third.cll")), 0), 0);
    // A workbook never opened saves as ever.
    EXPECT_GT(TCell().SaveFile(path(QStringLiteral("fresh.cll")), 0), 0);
}

TEST_F(CllFile, NumbersWithTheirTextNeedVersionTwoAndVersionOneReadsAsBefore) {
    const QString file = path(QStringLiteral("v.cll"));

    // What this build writes is version 2, with a password too.
    for (const QString &password : {QString(), QStringLiteral("密码")}) {
        TCell t;
        t.SetCellNumberText(2, 2, 0, -3, QStringLiteral("-\r\n3"));
        t.SetFilePassword(password);
        ASSERT_GT(t.SaveFile(file, 0), 0);
        const QByteArray bytes = readAll(file);
        ASSERT_GE(bytes.size(), 12);
        EXPECT_EQ(quint8(bytes[8]) | (quint8(bytes[9]) << 8), 2);
        TCell back;
        ASSERT_EQ(back.OpenFile(file, password), CllCodec::Ok);
        EXPECT_EQ(back.GetCellString(2, 2, 0), QStringLiteral("-\r\n3"));
        EXPECT_EQ(back.GetCellNumber(2, 2, 0), -3);
    }

    // A version-1 workbook (plain numbers, texts, formulas) reads as it always did.
    TCell old;
    CellFixture::fillAllFeatures(old, home.path());
    const QByteArray oldPayload = CllCodec::encodePayload(old.workbook());
    writeAll(file, plainFile(oldPayload, 1));
    TCell v1;
    ASSERT_EQ(v1.OpenFile(file, QString()), CllCodec::Ok);
    EXPECT_EQ(CellFixture::modelBytes(v1), oldPayload);
    EXPECT_EQ(v1.GetCellString(2, 3, 0), QStringLiteral("3.25"));

    // The shown-text flag means nothing in version 1, and in version 2 only
    // with a number and a text; a newer version is refused by name.
    TCell shown;
    shown.SetCellNumberText(1, 1, 0, 7, QStringLiteral("7.0"));
    const QByteArray payload = CllCodec::encodePayload(shown.workbook());
    Workbook out;
    EXPECT_EQ(CllCodec::decodePayload(payload, out, 1), CllCodec::Damaged);
    ASSERT_EQ(CllCodec::decodePayload(payload, out, 2), CllCodec::Ok);
    EXPECT_EQ(out.displayText(0, 1, 1), QStringLiteral("7.0"));
    TCell emptyText;
    emptyText.D(1, 1, 0, 7);
    const QByteArray plain = CllCodec::encodePayload(emptyText.workbook());
    // The same cell with the flag set and an empty text after the number.
    const QByteArray eight = QByteArray::fromHex("0000000000001c40"); // 7.0, little-endian
    const qsizetype at = plain.lastIndexOf(eight);
    ASSERT_GT(at, 0);
    ASSERT_EQ(plain.at(at - 1), char(2)); // the cell mask: a number
    QByteArray forged = plain.left(at - 1) + QByteArray::fromHex("8208") + eight + QByteArray(1, '\0') + plain.mid(at + 8);
    EXPECT_EQ(CllCodec::decodePayload(forged, out, 2), CllCodec::Damaged);
    writeAll(file, plainFile(payload, 3));
    TCell newer;
    const int rc = newer.OpenFile(file, QString());
    EXPECT_EQ(rc, CllCodec::NewerVersion);
    EXPECT_EQ(CllCodec::resultText(rc), QStringLiteral("文件格式版本过新"));
}

// A 10 KB project held a workbook declaring 536,870,848 bytes of zeros: the
// reader allowed 512 MiB and took the declared size at once, so opening it
// took seconds and half a gigabyte. A payload is now bounded as every entry
// read into memory is (64 MiB), refused at once beyond, and memory grows
// only with what really inflates. The small forms are fuzz seeds.
TEST_F(CllFile, AHugeDeclaredPayloadIsRefusedQuicklyInLittleMemory) {
    const QByteArray zeros = deflatedZeros(536870848);
    const struct {
        const char *seed;
        QByteArray bytes;
        int result;
    } cases[] = {
        {nullptr, declaringFile(536870848, zeros), CllCodec::TooLarge},
        {"cll/huge-declared.cll", declaringFile(536870848, deflatedZeros(4096)), CllCodec::TooLarge},
        {nullptr, declaringFile(CllCodec::MaxPayload + 1, zeros), CllCodec::TooLarge},
        // A stream going on far beyond the size it declares.
        {nullptr, declaringFile(4 << 20, zeros), CllCodec::Damaged},
        {"cll/longer-than-declared.cll", declaringFile(600000, deflatedZeros(1 << 20)), CllCodec::Damaged},
    };
    const QString file = path(QStringLiteral("huge.cll"));
    const long long limit = SanitizedBuild ? 5000 : 500;  // each takes a millisecond or two
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seed ? c.seed : "declaring " + std::to_string(c.bytes.size()) + " bytes");
        if (c.seed) {
            EXPECT_EQ(workbookSeed(c.seed), c.bytes);  // the fuzz targets start from these
        }
        writeAll(file, c.bytes);
        TCell t;
        const long before = PeakMemory::restart();
        int rc = 0;
        EXPECT_LT(processorMillis([&] { rc = t.OpenFile(file, QString()); }), limit);
        EXPECT_EQ(rc, c.result);
        if (before >= 0) {
            EXPECT_LT(PeakMemory::statusKb("VmHWM") - before, 16 * 1024) << "KiB taken by the refusal";
        }
        expectEmptyWorkbook(t);
    }
    EXPECT_EQ(CllCodec::resultText(CllCodec::TooLarge), QStringLiteral("文件或其内容大于 64 MB，不能读取"));
}

// What could not be read back is not written: a workbook whose content
// passes the payload's bound is refused with the reason and its size, the
// old file kept.
TEST_F(CllFile, SaveRefusesAWorkbookTooLargeToReadBack) {
    TCell t;
    t.S(1, 1, 0, QStringLiteral("张工"));
    const QString file = path(QStringLiteral("big.cll"));
    ASSERT_GT(t.SaveFile(file, 0), 0);
    const QByteArray saved = readAll(file);
    t.workbook().setPictures({WorkbookPicture(QByteArray(CllCodec::MaxPayload, 'p'))});
    const qsizetype payload = CllCodec::encodePayload(t.workbook()).size();
    EXPECT_LE(t.SaveFile(file, 0), 0);
    EXPECT_EQ(t.SaveErrorText(), QStringLiteral("工作表的内容有 64.0 MB（%1 字节），大于 64 MB，不能保存。"
                                                "请删去一些图片再保存。")
                                     .arg(payload));
    EXPECT_EQ(readAll(file), saved);
}
