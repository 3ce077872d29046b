// Standard ZIP archives of other writers: read, extracted, appended to with
// their own signature set kept.

#include "ArchiveTestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace ArchiveTest;

TEST(StandardZip, ReadAndExtracted) {
    Opened o(fixture("standard.zip"));
    // The names include the directory entry "sub/", and the UTF-8 name compares equal as Unicode
    // text.
    EXPECT_EQ(entryNames(o.a), QStringList({"hello.txt", "sub/", "sub/raw.bin", "中文.txt"}));
    EXPECT_EQ(extract(o.a, "hello.txt"), QByteArray("Hello, standard ZIP!\n").repeated(50));
    QByteArray raw;
    // Every byte value from 0 to 255 appears once, so the entry checks that binary content comes
    // back unchanged.
    for (int i = 0; i < 256; ++i)
        raw += static_cast<char>(i);
    EXPECT_EQ(extract(o.a, "sub/raw.bin"), raw);
    EXPECT_EQ(extract(o.a, "中文.txt"), QString("工程名称=测试\n").toUtf8());
    EXPECT_EQ(o.a.GetFileComment(), "zip comment");
    EXPECT_FALSE(o.a.DirManager()->UsesOwnSignatures());

    Folder f;
    o.a.BaseDir = f.path("out");
    // The "*.*" mask with AllFilesAttr extracts every entry under BaseDir, the directory entry
    // included.
    o.a.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
    EXPECT_EQ(readFile(f.path("out/sub/raw.bin")), raw);
    EXPECT_TRUE(QFileInfo(f.path("out/sub")).isDir());
    // The extracted file gets its modification time from the timestamp stored with the entry.
    EXPECT_EQ(QFileInfo(f.path("out/hello.txt")).lastModified(), QDateTime(QDate(2020, 5, 17), QTime(10, 20, 30)));
}

TEST(StandardZip, DataDescriptorsTakeSizesFromTheDirectory) {
    Opened o(fixture("descriptor.zip"));
    EXPECT_EQ(extract(o.a, "streamed.txt"), QByteArray("written through a stream\n").repeated(40));
    EXPECT_EQ(extract(o.a, "second.txt"), QByteArray("second entry\n"));
    // Deleting the first entry copies the second with its descriptor.
    o.a.DeleteFiles("streamed.txt", KAR::AllFilesAttr, QString());
    // Reopening the written bytes shows that the copied descriptor still lets the remaining entry
    // be found and read.
    Opened again(o.bytes);
    EXPECT_EQ(extract(again.a, "second.txt"), QByteArray("second entry\n"));
}

TEST(StandardZip, AppendedEntriesUseTheStandardSet) {
    Opened o(fixture("standard.zip"));
    const QByteArray original = o.bytes;
    o.a.AddFromString("added.txt", textBytes(5000, 9), 0x20);
    Opened again(o.bytes);
    // Index 4 is the fifth item, the one after the fixture's four entries.
    const TDirItem added = again.a.DirManager()->Items.GetItem(4);
    EXPECT_EQ(added.CentralDir.Signature, 0x02014B50u);
    EXPECT_EQ(added.CentralDir.Method, 0x00FE);
    EXPECT_EQ(added.CentralDir.VersionMadeBy, 20);
    EXPECT_EQ(added.CentralDir.VersionNeeded, 20);
    const qsizetype local = static_cast<qsizetype>(added.localHeaderOffset());
    EXPECT_EQ(u32(again.bytes, local), 0x04034B50u);
    // The end record is 22 bytes long and is followed by the 11-byte comment "zip comment", so its
    // signature sits 33 bytes before the end.
    EXPECT_EQ(u32(again.bytes, again.bytes.size() - 22 - 11), 0x06054B50u); // before the comment
    EXPECT_EQ(again.a.GetFileComment(), "zip comment");
    EXPECT_EQ(extract(again.a, "added.txt"), textBytes(5000, 9));
    EXPECT_EQ(extract(again.a, "中文.txt"), QString("工程名称=测试\n").toUtf8());
    // The old entries keep their bytes.
    EXPECT_EQ(again.bytes.left(local), original.left(local));
}

TEST(StandardZip, UnsupportedMethods) {
    const QByteArray zip = fixture("standard.zip");
    Opened probe(zip);
    // The end record starts 33 bytes from the end, and its field at +12 holds the directory size,
    // so subtracting that size gives the first central record, the one for hello.txt.
    const qsizetype end = zip.size() - 22 - 11;
    const qsizetype dir = end - u32(zip, end + 12);
    struct Case {
        quint16 method, version;
        int native;
    } cases[] = {{9, 20, 55}, {12, 20, 8}, {12, 10, 8}};
    for (const Case &c : cases) {
        QByteArray b = zip;
        QByteArray word;
        KAR::putU16(word, c.version);
        KAR::putU16(word, 0);
        KAR::putU16(word, c.method);
        // Offset +6 of a central record holds version needed, flags and method, so these six bytes
        // set the version, clear the flags and swap the method of the first entry.
        b.replace(dir + 6, 6, word);
        Opened o(b);
        try {
            extract(o.a, "hello.txt");
            ADD_FAILURE() << "method " << c.method << " extracted";
        } catch (const EKARException &e) {
            EXPECT_EQ(e.NativeError(), c.native) << c.method;
        }
    }
}
