// Stored names, name checks on extraction and MS-DOS times.

#include "KArchiver.h"

#include <gtest/gtest.h>

// Stored names always use "/". In relative mode the base is stripped when the path lies under it;
// otherwise the path is kept without its drive. A UNC path loses its server. Only
// spFullPathWithDrive keeps "C:". "." and ".." are resolved, and a trailing separator is dropped.
TEST(ArchiveNames, StoredNameByMode) {
    struct Case {
        QString path, base;
        TKARStorePathMode mode;
        QString stored;
    } cases[] = {
        {"C:\\proj\\sub\\a.txt", "C:\\proj\\", spRelativePath, "sub/a.txt"},
        {"C:\\other\\a.txt", "C:\\proj\\", spRelativePath, "other/a.txt"},
        {"\\\\srv\\share\\dir\\f.txt", "C:\\proj\\", spFullPath, "share/dir/f.txt"},
        {"C:\\proj\\sub\\a.txt", "C:\\proj\\", spNoPath, "a.txt"},
        {"C:\\proj\\sub\\a.txt", "C:\\proj\\", spFullPath, "proj/sub/a.txt"},
        {"C:\\proj\\sub\\a.txt", "C:\\proj\\", spFullPathWithDrive, "C:/proj/sub/a.txt"},
        {"/work/p/sub/a.cll", "/work/p/", spRelativePath, "sub/a.cll"},
        {"/work/q/a.cll", "/work/p/", spRelativePath, "work/q/a.cll"},
        {"properties", "/work/p/", spRelativePath, "properties"},
        {"sub/../x/./y.txt", "/work/p/", spRelativePath, "x/y.txt"},
        {"/work/p/folder/", "/work/p/", spRelativePath, "folder"},
        {"C:", "C:\\", spFullPath, ""},
        // A ":" past a drive's place is a name's.
        {"/work/p/T/a:b.txt", "/work/p/", spRelativePath, "T/a:b.txt"},
        {"/work/p/a:b/c.txt", "/work/p/", spFullPath, "work/p/a:b/c.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MakeStoredName(c.path, c.base, c.mode), c.stored) << c.path.toStdString();
}

// Unsafe names are empty, absolute, carry a drive or server, or contain a ".." component under
// either separator. Extra dots inside a component ("..a", "a/...") are allowed. A colon only
// counts as a drive right after a single leading letter, so "ab:c" and "T/c:/x" pass.
TEST(ArchiveNames, NamesThatLeaveTheBaseFolder) {
    const char *unsafe[] = {"../x", "a/../../x", "a\\..\\x", "/etc/passwd", "\\x", "C:/x", "c:x", "\\\\srv\\s\\x", "",
                            "..", "a/..", "a/...\\..\\x"};
    for (const char *n : unsafe)
        EXPECT_TRUE(KAR::IsUnsafeEntryName(n)) << n;
    const char *safe[] = {"a.txt", "sub/a.txt", "T/sub/", "..a/b", "a..b", "./a", "a/...", ".../b", "a/b..",
                          "T/a:b.txt", "ab:c", "T/c:/x"};
    for (const char *n : safe)
        EXPECT_FALSE(KAR::IsUnsafeEntryName(n)) << n;
}

// The split happens after the last separator, or after a colon in second place: "a:b" gives "a:",
// "ab:c" gives "". The bare name is always what follows the folder.
TEST(ArchiveNames, FolderAndBareNameSplitOnlyAtSeparatorsAndADrive) {
    const struct {
        QString path, folder;
    } cases[] = {
        {"T/a:b.txt", "T/"}, {"a:b", "a:"}, {"ab:c", ""}, {"C:\\x\\y.txt", "C:\\x\\"}, {"C:y", "C:"}, {"y", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KAR::ExtractFilePath(c.path), c.folder) << c.path.toStdString();
        EXPECT_EQ(KAR::ExtractFileName(c.path), c.path.mid(c.folder.size())) << c.path.toStdString();
    }
}

// Names compared ignoring case are keyed alike however they are folded.
TEST(ArchiveNames, AFoldedNameIsTheCaseFoldedName) {
    const QString names[] = {"", "abc.cll", "ABC.CLL", "Wk3Zq!B2.jpg", "T/Sub/A.txt", "@[`{~", "图纸Ab.cll",
                             "ÄÖÜ.txt", "ΣΑΣ.cll", "Straße.txt", "ǅ.txt", QString::fromUtf16(u"\U0001D400x.cll")};
    for (const QString &name : names)
        EXPECT_EQ(KAR::FoldedName(name), name.toCaseFolded()) << name.toStdString();
}

// The date word is (year - 1980) × 512 + month × 32 + day, and the time word is hour × 2048 +
// minute × 32 + seconds / 2. Here 58 s is stored as 29, and it reads back exactly because 58 is
// even.
TEST(ArchiveNames, DosTimesRoundTrip) {
    const QDateTime t(QDate(2024, 2, 29), QTime(23, 59, 58));
    const quint32 dos = KAR::DateTimeToDos(t);
    EXPECT_EQ(dos >> 16, static_cast<quint32>((2024 - 1980) * 512 + 2 * 32 + 29));
    EXPECT_EQ(dos & 0xFFFF, static_cast<quint32>(23 * 2048 + 59 * 32 + 29));
    EXPECT_EQ(KAR::DosToDateTime(dos >> 16, dos & 0xFFFF), t);
    // Before 1980 the earliest DOS time stands in.
    EXPECT_EQ(KAR::DateTimeToDos(QDateTime(QDate(1970, 1, 1), QTime(0, 0))), (33u << 16));
    // Even out-of-range fields in an all-ones word still decode to a valid date-time.
    EXPECT_TRUE(KAR::DosToDateTime(0xFFFF, 0xFFFF).isValid());
}
