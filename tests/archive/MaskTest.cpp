// Entry-name matching, disk masks and the byte compares behind them.

#include "ArchiveTestSupport.h"
#include "Gb18030.h"
#include "KARMatch.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace ArchiveTest;

// Each case gives a name, a mask and the answer expected. "*" and "*.*" take any name. A mask
// ending in "." takes only names without an extension: "readme" passes "*." but "readme.txt"
// fails. Case is ignored ("X.db" passes "*.DB"). "?" takes exactly one character. An empty mask
// takes nothing.
TEST(ArchiveMasks, EntryNamesAgainstMasks) {
    struct Case {
        const char *name, *mask;
        bool match;
    } cases[] = {
        {"readme", "*.*", true},      {"readme", "*", true},        {"readme", "*.", true},
        {"readme.txt", "*.", false},  {"abc", "abc.", true},        {"X.db", "*.DB", true},
        {"ABC.DB", "*.DB", true},     {"Properties", "properties", true},
        {"abc", "abc**", false},      {"abc", "abc*", true},        {"abcd", "abc**", true},
        {"a.cll", "?.cll", true},     {"ab.cll", "?.cll", false},   {"x", "", false},
        {"T/x.DB", "T/*.*", true},    {"a.cll.bak", "*.cll", false},
    };
    // One loop checks every case, so the streamed text names the pair that failed.
    for (const auto &c : cases)
        EXPECT_EQ(KARIsInternalFileMatchMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " / " << c.mask;
    // Double-byte names match as bytes: "?" takes one byte of a character.
    EXPECT_TRUE(KARIsInternalFileMatchMask("工程.txt", "工*.txt"));
    EXPECT_FALSE(KARIsInternalFileMatchMask("工.txt", "?.txt"));
    EXPECT_TRUE(KARIsInternalFileMatchMask("工.txt", "??.txt"));
}

// Q_PCompStr returns the difference of the first bytes that differ: 'c' - 'd' = -1 for "abc"
// against "abd". It treats null like an empty string.
TEST(ArchiveMasks, ByteCompares) {
    EXPECT_EQ(Q_PCompStr("abc", "abd"), 'c' - 'd');
    EXPECT_EQ(Q_PCompStr(nullptr, ""), 0);
    // Q_CompStrL compares at most the given count. "abcX" and "abcY" agree in 3 bytes. When "ab"
    // ends first, its terminating zero meets 'c', giving 0 - 'c'. A count of 0 always gives 0.
    EXPECT_EQ(Q_CompStrL("abcX", "abcY", 3), 0);
    EXPECT_EQ(Q_CompStrL("ab", "abc", 3), -'c');
    EXPECT_EQ(Q_CompStrL("a", "b", 0), 0);
    // Q_PCompText ignores ASCII case, yet the two-byte pair that differs only in its last byte
    // must still compare unequal.
    EXPECT_EQ(Q_PCompText("Hello", "hELLO"), 0);
    EXPECT_NE(Q_PCompText("\xB9\xA4", "\xB9\xA5"), 0);
    // A count of 1 compares only "a" with "A", so the differing second bytes are never seen.
    EXPECT_EQ(Q_AnsiCompTextL("aX", "Ay", 1), 0);
    // The shared tables map 'q' up to 'Q', and the lower-case table leaves byte 0xC1 as it is.
    EXPECT_TRUE(KARTables().UseRankTables);
    EXPECT_EQ(KARTables().ToUpperChars[static_cast<unsigned char>('q')], 'Q');
    EXPECT_EQ(KARTables().ToLowerChars[0xC1], 0xC1);
    // The last argument chooses case handling: false keeps case, so "ABC" fails "abc"; true
    // ignores it.
    EXPECT_TRUE(IsStrMatchPattern("anything", "*.*", false));
    EXPECT_FALSE(IsStrMatchPattern("ABC", "abc", false));
    EXPECT_TRUE(IsStrMatchPattern("ABC", "abc", true));
}

TEST(ArchiveMasks, EntrySelectionInAnArchive) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TKArchiver a;
    a.OpenArchive(&buffer, true);
    const char *names[] = {"T/", "T/x.DB", "T/sub/", "sub/a.cll", "other/a.cll", "b.cll", "readme"};
    // Entries from streams are always files; folder entries are set up directly.
    for (int i = 0; i < 7; ++i) {
        // The name given here is overwritten two lines below, so each item ends up with one of the
        // listed names.
        a.AddFromString(QString("n%1").arg(i), names[i], 0x20);
        // Item i is the entry just added; this relies on entries being indexed in the order they
        // are added.
        TDirItem &e = *a.DirManager()->Items.GetItemPtr(i);
        e.Name = names[i];
        if (e.Name.endsWith('/'))
            e.CentralDir.ExternalAttributes = 0x10;
    }
    // Masks use "\\" while stored names use "/". Results come in archive order. A mask without a
    // folder ("a.cll", "*.cll") matches in every folder, while "sub\\*.cll" keeps to "sub/".
    // "T\\*.*" takes "T/x.DB" and the folder "T/sub/", but not "T/" itself.
    struct Case {
        QString mask;
        QStringList found;
    } cases[] = {
        {"a.cll", {"sub/a.cll", "other/a.cll"}},
        {"sub\\*.cll", {"sub/a.cll"}},
        {"T\\*.*", {"T/x.DB", "T/sub/"}},
        {"*.cll", {"sub/a.cll", "other/a.cll", "b.cll"}},
        {"*.*", {"T/", "T/x.DB", "T/sub/", "sub/a.cll", "other/a.cll", "b.cll", "readme"}},
        {"nothing", {}},
    };
    for (const Case &c : cases) {
        QStringList found;
        TKARArchiveItem item;
        // The search state lives in item, so FindNext continues from wherever FindFirst or the
        // last FindNext left it. item.Handle.Index points back into the directory.
        for (bool ok = a.FindFirst(c.mask, item, KAR::AllEntriesAttr, QString()); ok; ok = a.FindNext(item))
            found << a.DirManager()->Items.GetItemPtr(item.Handle.Index)->Name;
        EXPECT_EQ(found, c.found) << c.mask.toStdString();
    }
    // Folder entries fail a filter without the folder bit; the component
    // form with an empty list selects nothing.
    TKARArchiveItem item;
    ASSERT_TRUE(a.FindFirst("T\\*.*", item, 0x20, QString()));
    // FileName holds the bare name, without the "T/" folder.
    EXPECT_EQ(item.FileName, "x.DB");
    EXPECT_FALSE(a.FindNext(item));
    EXPECT_FALSE(a.FindFirst(item));
    // "*.cll" selects three entries, and the exclusion drops "other/a.cll". FilePath comes back
    // with "\\" and a trailing separator.
    a.FileMasks = QStringList{"*.cll"};
    a.ExclusionMasks = QStringList{"other\\*"};
    ASSERT_TRUE(a.FindFirst(item));
    EXPECT_EQ(item.FilePath, "sub\\");
    ASSERT_TRUE(a.FindNext(item));
    EXPECT_EQ(item.FileName, "b.cll");
    EXPECT_FALSE(a.FindNext(item));
    // Which extra bits the entry carries decides the answer: 0x21 passes a 0x20 filter, but 0x22
    // does not.
    EXPECT_TRUE(TBaseArchiver::CheckAttributesMatch(0x21, 0x20));
    EXPECT_FALSE(TBaseArchiver::CheckAttributesMatch(0x22, 0x20));
}

// In MatchesMask, brackets are literal, case is ignored and "*" crosses "/". A "?" after "*" may
// match nothing ("a" passes "a*?"), while a lone trailing "?" needs a character. For "abcabd"
// against "*abd", the star must retry after the false start at "abc".
TEST(ArchiveMasks, DiskMasks) {
    struct Case {
        const char *name, *mask;
        bool match;
    } cases[] = {
        {"a", "a*?", true},                {"[ab].txt", "[ab].txt", true}, {"a.txt", "[ab].txt", false},
        {"README.TXT", "*.txt", true},     {"x.txt.bak", "*.txt", false},  {"/p/sub/a.cll", "/p/*.cll", true},
        {"ab", "a?", true},                {"a", "a?", false},             {"abcabd", "*abd", true},
        {"工程工程表.cll", "*表.cll", true}, {"工程.cll", "*表.cll", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " / " << c.mask;
    // Thirty "*a" groups compile, but one more group throws. The 62 in the message is the mask's
    // length, 30 × 2 + 2.
    const QString thirty = QString("*a").repeated(30);
    EXPECT_NO_THROW(TMask{thirty});
    try {
        TMask m(thirty + "*b");
        FAIL() << "31 star groups compiled";
    } catch (const EMaskException &e) {
        EXPECT_EQ(e.Message(), QString("'%1*b' is an invalid mask at (62)").arg(thirty));
    }
}

TEST(ArchiveMasks, DiskPathsAgainstAddMasks) {
    Folder f;
    QDir().mkpath(f.path("p/sub"));
    TKArchiver a;
    a.BaseDir = f.path("p");
    const QString p = QFileInfo(f.path("p")).absoluteFilePath();
    // An empty mask matches no path.
    EXPECT_FALSE(a.IsExternalFileMatchMask(p + "/a.txt", QString(), false));
    EXPECT_TRUE(a.IsExternalFileMatchMask(p + "/a.txt", "*.*", false));
    EXPECT_TRUE(a.IsExternalFileMatchMask(p + "/a.TXT", p + "/A.txt", false));
    EXPECT_FALSE(a.IsExternalFileMatchMask(p + "/b.txt", p + "/a.txt", false));
    // A full-path "*.*" reaches files at any depth below p and, with the folder flag, the folder
    // itself. A full-path "*.txt" takes only files directly in p, while a bare "*.txt" takes them
    // at any depth.
    EXPECT_TRUE(a.IsExternalFileMatchMask(p + "/sub", p + "/*.*", true));
    EXPECT_TRUE(a.IsExternalFileMatchMask(p + "/sub/deep/x.dat", p + "/*.*", false));
    EXPECT_TRUE(a.IsExternalFileMatchMask(p + "/x.txt", p + "/*.txt", false));
    EXPECT_FALSE(a.IsExternalFileMatchMask(p + "/sub/x.txt", p + "/*.txt", false));
    EXPECT_TRUE(a.IsExternalFileMatchMask(p + "/sub/x.txt", "*.txt", false));
    EXPECT_FALSE(a.IsExternalFileMatchMask(p + "/sub", "sub", true)); // no wildcard: no folder
    QString full;
    bool relative = false;
    // GetFullMask joins a relative mask to the folder and turns "\\" into "/". A mask starting
    // with ".." is reported as not relative.
    a.GetFullMask("T\\*.*", p, full, relative);
    EXPECT_TRUE(relative);
    EXPECT_EQ(full, p + "/T/*.*");
    a.GetFullMask("..\\x", p, full, relative);
    EXPECT_FALSE(relative);
}

// A mask prepared once gives every name the answer the byte matcher gives,
// whether the name is ASCII (matched as it is) or not (matched as GB18030).
TEST(ArchiveMasks, PreparedMasksMatchAsTheByteMatcher) {
    const char *names[] = {"W0000001.cll", "w0000001.CLL", "工程.cll", "工.txt", "12!0!B2", "T/子目录/图.txt", "x.", "abc",
                           "readme.txt", "T/x.DB"};
    const char *masks[] = {"*.cll", "?.txt", "??.txt", "*", "*.", "T/*.*", "abc.", "W*.CLL", "*!*", "工*", "*.*"};
    for (const char *mask : masks) {
        const KARNameMask prepared(QString::fromUtf8(mask));
        for (const char *name : names) {
            QString n = QString::fromUtf8(name);
            QString m = QString::fromUtf8(mask);
            // The byte matcher, as the masks were matched before they were
            // prepared.
            if (m.indexOf("*.*") >= 0)
                m.replace(m.indexOf("*.*"), 3, "*");
            // A mask ending in "." asks for names without an extension, so the dot leaves the
            // pattern and is checked on its own below.
            const bool dot = QString::fromUtf8(mask).endsWith('.');
            if (dot)
                m.chop(1);
            bool expected;
            if (m == "*") {
                const int sep = int(n.lastIndexOf('/')), at = int(n.lastIndexOf('.'));
                // "*" passes every name unless the mask ended in ".". In that case the last dot
                // must come before the last "/", be absent, or end the name: "x." passes (2 - 1 =
                // 1), "readme.txt" fails.
                expected = !dot || at <= sep || n.size() - at <= 1;
            } else {
                QString plain = n;
                if (plain.endsWith('.'))
                    plain.chop(1);
                // Name and pattern are compared as GB18030 bytes, ignoring case. A trailing dot is
                // dropped from the name, so "x." matches as "x".
                expected = IsStrMatchPattern(Gb18030::encode(plain).constData(), Gb18030::encode(m).constData(), true);
                if (expected && dot) {
                    const int sep = int(n.lastIndexOf('/')), at = int(n.lastIndexOf('.'));
                    // "abc" against "abc.": the pattern "abc" matches, and there is no dot (-1 <=
                    // -1), so the name passes.
                    expected = at <= sep || at == n.size() - 1;
                }
            }
            EXPECT_EQ(prepared.Matches(n), expected) << name << " / " << mask;
        }
    }
}
