// The directory manager: end-record search, stub detection, the recovery
// scan, the item array, and hostile directories.

#include "ArchiveTestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

QByteArray twoEntryArchive() {
    return archiveOf({{"first.txt", textBytes(2000, 1)}, {"second.txt", textBytes(3000, 2)}});
}

} // namespace

// The first open sees the untouched archive and reads its directory normally, so the later
// Recovered checks have a baseline with the same entry names.
TEST(ArchiveDirectory, EndRecordMustReachTheEndOfTheFile) {
    const QByteArray archive = twoEntryArchive();
    {
        Opened o(archive);
        EXPECT_EQ(entryNames(o.a), QStringList({"first.txt", "second.txt"}));
    }
    // Five bytes of garbage: the end record no longer ends the file, so the
    // directory is rebuilt from the local headers instead.
    Opened o(archive + "12345");
    EXPECT_TRUE(o.a.DirManager()->Recovered);
    EXPECT_EQ(entryNames(o.a), QStringList({"first.txt", "second.txt"}));
    EXPECT_EQ(extract(o.a, "second.txt"), textBytes(3000, 2));
    // A comment of the right length is accepted.
    QByteArray commented = archive;
    // The last two bytes of the 22-byte end record hold the comment length; setting the low byte
    // to 3 and appending three bytes makes the record end exactly at the end of the file again.
    commented[commented.size() - 2] = 3;
    commented += "abc";
    Opened c(commented);
    EXPECT_FALSE(c.a.DirManager()->Recovered);
    EXPECT_EQ(c.a.GetFileComment(), "abc");
}

TEST(ArchiveDirectory, NothingArchiveLikeIsInvalid) {
    // Neither ten bytes with no end record nor zero bytes leave anything to recover, so both fail
    // with the same native code.
    EXPECT_EQ(nativeOfOpening("0123456789"), 35);
    EXPECT_EQ(nativeOfOpening(QByteArray()), 35);
}

TEST(ArchiveDirectory, StubInFrontOfTheArchive) {
    const QByteArray archive = twoEntryArchive();
    const QByteArray stub(100, 'S');
    {
        // Offsets written without the stub are raised by its size.
        Opened o(stub + archive);
        EXPECT_EQ(o.a.DirManager()->StubSize, 100);
        // The archive was built from offset 0, so the first local header sat at 0; with 100 stub
        // bytes in front, the loaded offset must read 100.
        EXPECT_EQ(o.a.DirManager()->Items.GetItemPtr(0)->localHeaderOffset(), 100u);
        EXPECT_EQ(extract(o.a, "second.txt"), textBytes(3000, 2));
        // A commit keeps the stub and every entry.
        o.a.AddFromString("third.txt", "3", 0x20);
        EXPECT_EQ(o.bytes.left(100), stub);
        Opened again(o.bytes);
        EXPECT_EQ(entryNames(again.a), QStringList({"first.txt", "second.txt", "third.txt"}));
        EXPECT_EQ(extract(again.a, "first.txt"), textBytes(2000, 1));
    }
    // An empty archive behind a stub: StubSize is the end record's position.
    const QByteArray empty = QByteArray("\x41\x41\x05\x06", 4) + QByteArray(18, '\0');
    Opened e(stub + empty);
    EXPECT_EQ(e.a.DirManager()->StubSize, 100);
}

// Capacity may exceed the count: asking for one item past 1001 jumps to 2002, a smaller count
// keeps the storage, and only a count of zero releases it.
TEST(ArchiveDirectory, ItemArrayGrowthAndBounds) {
    TKARDirArray items;
    items.SetCount(1);
    EXPECT_EQ(items.Capacity(), 1);
    items.SetCount(1001);
    EXPECT_EQ(items.Capacity(), 1001);
    items.SetCount(1002);
    EXPECT_EQ(items.Capacity(), 2002);
    items.SetCount(5);
    EXPECT_EQ(items.Capacity(), 2002);
    items.SetCount(0);
    EXPECT_EQ(items.Capacity(), 0);
    // Each call touches index 0 or -1 of the now empty array; each must throw its own native code,
    // while all of them share error code 1.
    const struct {
        std::function<void()> call;
        int native;
    } cases[] = {
        {[&] { items.SetItem(0, TDirItem()); }, 1},
        {[&] { items.GetItem(-1); }, 2},
        {[&] { items.GetItemPtr(0); }, 3},
        {[&] { items.DeleteItem(0); }, 4},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            // Reached only when the call returned, so a missing bounds check shows up as a failure
            // naming the case.
            ADD_FAILURE() << "no exception for native " << c.native;
        } catch (const EKARException &e) {
            EXPECT_EQ(e.NativeError(), c.native);
            EXPECT_EQ(e.ErrorCode(), 1);
        }
    }
}

// The first central entry of `archive` with `extra` as its extra field and
// `patch` applied to its 46 fixed bytes; the directory size follows.
static QByteArray withFirstCentralExtra(QByteArray archive, const QByteArray &extra,
                                 const std::function<void(QByteArray &)> &patch) {
    // This assumes an end record with no comment, so it is exactly the last 22 bytes.
    const qsizetype end = archive.size() - 22;
    // The directory size sits 12 bytes into the end record, and the directory is taken to end
    // where the end record begins.
    const qsizetype dir = end - u32(archive, end + 12);
    const int nameLength = u16(archive, dir + 28);
    QByteArray fixed = archive.mid(dir, 46);
    // Only the low byte of the extra length at offset 30 is set, so the extra must stay under 256
    // bytes and the entry must start with no extra field.
    fixed[30] = static_cast<char>(extra.size());
    // The patch runs after the length is set, so a caller may also change other fixed fields, such
    // as size markers.
    patch(fixed);
    // The insertion lies after the 46 fixed bytes, so replacing them at dir afterwards still hits
    // the same place.
    archive.insert(dir + 46 + nameLength, extra);
    archive.replace(dir, 46, fixed);
    const qsizetype newEnd = end + extra.size();
    QByteArray size;
    // The directory grows by the inserted bytes, and its start offset is left alone because
    // nothing before it moved.
    KAR::putU32(size, u32(archive, newEnd + 12) + static_cast<quint32>(extra.size()));
    archive.replace(newEnd + 12, 4, size);
    return archive;
}

TEST(ArchiveDirectory, ExtraFieldsAreCutToTheirBounds) {
    const QByteArray archive = twoEntryArchive();
    QByteArray extra;
    KAR::putU16(extra, 0x7777);
    // The field declares 30 data bytes but carries only 20, so it would run 10 bytes past the
    // 24-byte extra area.
    KAR::putU16(extra, 30);
    extra += QByteArray(20, 'e');
    Opened o(withFirstCentralExtra(archive, extra, [](QByteArray &) {}));
    const TDirItem item = o.a.DirManager()->Items.GetItem(0);
    ASSERT_EQ(item.ExtraFields.size(), 1u);
    EXPECT_EQ(item.ExtraFields[0].HeaderID, 0x7777);
    EXPECT_EQ(item.ExtraFields[0].Data.size(), 20);
    EXPECT_EQ(extract(o.a, "first.txt"), textBytes(2000, 1));
}

TEST(ArchiveDirectory, Zip64BlockTakesOnlyTheMarkedFields) {
    const QByteArray archive = twoEntryArchive();
    const qsizetype end = archive.size() - 22;
    // Offset 20 of the first central entry holds its 32-bit compressed size, which is copied into
    // the Zip64 block.
    const quint32 compressed = u32(archive, end - u32(archive, end + 12) + 20);
    QByteArray extra;
    KAR::putU16(extra, 0x0001);
    KAR::putU16(extra, 8);
    KAR::putU64(extra, compressed);
    Opened o(withFirstCentralExtra(archive, extra, [](QByteArray &fixed) {
        // Only the compressed size is marked with all ones, so the 8-byte block must supply that
        // field alone, while the uncompressed size of 2000 stays in its 32-bit field.
        fixed.replace(20, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    }));
    const TDirItem item = o.a.DirManager()->Items.GetItem(0);
    EXPECT_TRUE(item.UseZip64);
    EXPECT_EQ(item.CompressedSize64, compressed);
    EXPECT_EQ(item.compressedSize(), compressed);
    EXPECT_EQ(item.uncompressedSize(), 2000u);
    EXPECT_EQ(extract(o.a, "first.txt"), textBytes(2000, 1));
    // Written back, the block is made afresh from the marked field.
    o.a.AddFromString("more.txt", "m", 0x20);
    Opened again(o.bytes);
    EXPECT_EQ(again.a.DirManager()->Items.GetItemPtr(0)->compressedSize(), compressed);
    EXPECT_EQ(extract(again.a, "first.txt"), textBytes(2000, 1));
}

TEST(ArchiveDirectory, HostileDirectoriesAreRefused) {
    const QByteArray archive = twoEntryArchive();
    const qsizetype end = archive.size() - 22;
    auto patched = [&](qsizetype at, const QByteArray &bytes) {
        QByteArray b = archive;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // Entry count far beyond what the directory can hold.
    EXPECT_EQ(nativeOfOpening(patched(end + 8, QByteArray("\xFF\xFF\xFF\xFF", 4))), 48);
    // Directory size larger than the file.
    EXPECT_EQ(nativeOfOpening(patched(end + 12, QByteArray("\xFF\xFF\xFF\x7F", 4))), 48);
    // A name length that runs past the directory.
    const qsizetype dir = end - u32(archive, end + 12);
    EXPECT_EQ(nativeOfOpening(patched(dir + 28, QByteArray("\xFF\xFF", 2))), 48);
    // A Zip64 locator pointing nowhere.
    QByteArray locator;
    // The locator is signature, disk number 0, an offset of 0xFFFFFFFFFF far past the file, and
    // one disk: 20 bytes inserted right before the end record.
    KAR::putU32(locator, 0x07064B50);
    KAR::putU32(locator, 0);
    KAR::putU64(locator, 0xFFFFFFFFFFull);
    KAR::putU32(locator, 1);
    QByteArray withLocator = archive;
    withLocator.insert(end, locator);
    EXPECT_EQ(nativeOfOpening(withLocator), 40);
}

TEST(ArchiveDirectory, RecoveryScanListsLocalHeaders) {
    Folder f;
    QDir().mkpath(f.path("src/T"));
    writeFile(f.path("src/T/a.txt"), textBytes(5000, 3));
    writeFile(f.path("src/empty.txt"), QByteArray());
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TKArchiver a;
        a.BaseDir = f.path("src");
        a.OpenArchive(&buffer, true);
        a.AddFiles("*.*", KAR::AllFilesAttr, QString());
        EXPECT_EQ(entryNames(a), QStringList({"empty.txt", "T/", "T/a.txt"}));
    }
    const QByteArray archive = buffer.data();
    const qsizetype end = archive.size() - 22;
    const qsizetype dir = end - u32(archive, end + 12);
    // Keeping only the bytes before the central directory leaves local headers and data, with no
    // end record to find.
    Opened o(archive.left(dir)); // directory and end record cut off
    EXPECT_TRUE(o.a.DirManager()->Recovered);
    EXPECT_EQ(entryNames(o.a), QStringList({"empty.txt", "T/", "T/a.txt"}));
    // The attributes come back without the directory: 0x20 for the file and 0x10 for the folder
    // entry.
    EXPECT_EQ(o.a.DirManager()->Items.GetItemPtr(0)->CentralDir.ExternalAttributes, 0x20u);
    EXPECT_EQ(o.a.DirManager()->Items.GetItemPtr(1)->CentralDir.ExternalAttributes, 0x10u);
    EXPECT_EQ(extract(o.a, "T/a.txt"), textBytes(5000, 3));
    EXPECT_EQ(extract(o.a, "empty.txt"), QByteArray());
}

TEST(ArchiveDirectory, Zip64EndRecordsFromSixtyFiveThousandEntries) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TKARDirManager writer(&buffer, true, true, TKARDirSettings());
    TDirItem folder;
    folder.CentralDir.Signature = KAR::OwnCentralSignature;
    folder.CentralDir.ExternalAttributes = 0x10;
    folder.CentralDir.Flags = 0x0002;
    // 0xFFFF entries is the largest count a 16-bit field can hold, which is expected to bring in
    // the Zip64 records.
    writer.Items.SetCount(0xFFFF);
    for (int i = 0; i < 0xFFFF; ++i) {
        // Zero-padded names run from d00000/ to d65534/, so the last index 0xFFFE can be checked
        // by name.
        folder.Name = QString("d%1/").arg(i, 5, 10, QChar('0'));
        writer.Items.SetItem(i, folder);
    }
    writer.SaveDir(&buffer);
    EXPECT_TRUE(writer.HasZip64Records);
    const QByteArray b = buffer.data();
    const qsizetype end = b.size() - 22;
    EXPECT_EQ(u16(b, end + 8), 0xFFFF);
    EXPECT_EQ(u32(b, end - 20), 0x07064B50u);
    // 76 is the 20-byte locator plus 56 bytes back to the start of the Zip64 end record.
    EXPECT_EQ(u32(b, end - 76), 0x06064B50u);

    // A second manager on the same buffer reads back what the writer saved.
    TKARDirManager reader(&buffer, false, true, TKARDirSettings());
    reader.LoadDir();
    EXPECT_TRUE(reader.HasZip64Records);
    EXPECT_EQ(reader.Zip64End.TotalEntries, 0xFFFFu);
    ASSERT_EQ(reader.Items.GetCount(), 0xFFFF);
    EXPECT_EQ(reader.Items.GetItemPtr(0xFFFE)->Name, "d65534/");
}
