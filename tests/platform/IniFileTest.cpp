#include "Gb18030.h"
#include "IniText.h"
#include "IniTextCache.h"
#include "ProcessorTime.h"
#include "ScriptedAnswerer.h"
#include "SanitizedBuild.h"
#include "TIniFile.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>


namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString path() const { return home.file(QStringLiteral("palven.INI")); }

    void writeRaw(const QByteArray &bytes) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray readRaw() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestHome home;
};

QByteArray gb(const char *utf8) { return Gb18030::encode(QString::fromUtf8(utf8)); }

// Sets the file's modification time (its change time becomes now).
void SetModified(const QString &path, const struct timespec &when) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// The file as a settings file left by an earlier run: changed an hour ago.
void MakeOld(const QString &path) { SetModified(path, {::time(nullptr) - 3600, 0}); }

struct timespec ModifiedOf(const QString &path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

} // namespace

TEST_F(IniFileTest, ReadsSectionsAndKeysInFileOrderWithoutRegardToCase) {
    // Mixed line ends, a key before any section, a comment, a malformed line,
    // a duplicate key, quoted values and blanks around names and values.
    writeRaw("orphan=1\r\n"
             "[View]\r\n"
             "ShowTips=0\n"
             "; comment=ignored\r"
             "this line is malformed\r\n"
             "  Zeta  =  last  \r\n"
             "alpha=\"quoted value\"\r\n"
             "ZETA=second\r\n"
             "[" + gb("可用类型") + "]\r\n" +
             gb("监理单位=常用单位名称") + "\r\n" +
             gb("施工单位=") + "\r\n"
             "[Empty]\r\n"
             "[view]\r\n"
             "late=1\r\n");
    TIniFile ini(path());

    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{"View", QStringLiteral("可用类型"), "Empty"}));

    QStringList keys;
    ini.ReadSection(QStringLiteral("VIEW"), keys);
    EXPECT_EQ(keys, (QStringList{"ShowTips", "Zeta", "alpha"}));

    QStringList values;
    ini.ReadSectionValues(QStringLiteral("可用类型"), values);
    EXPECT_EQ(values, (QStringList{QStringLiteral("监理单位=常用单位名称"), QStringLiteral("施工单位=")}));

    EXPECT_EQ(ini.ReadString("view", "zeta", "x"), "last");
    EXPECT_EQ(ini.ReadString(" View ", " Zeta ", "x"), "last");
    EXPECT_EQ(ini.ReadString("View", "ALPHA", "x"), "quoted value");
    EXPECT_EQ(ini.ReadString("View", "orphan", "def"), "def");
    EXPECT_EQ(ini.ReadString("View", "this line is malformed", "def"), "def");
    EXPECT_EQ(ini.ReadString("View", "late", "def"), "def"); // a repeated header does not count
    EXPECT_EQ(ini.ReadString(QStringLiteral("可用类型"), QStringLiteral("施工单位"), "def"), "");
    EXPECT_TRUE(ini.SectionExists("empty"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
    EXPECT_TRUE(ini.ValueExists("VIEW", "showtips"));
    EXPECT_FALSE(ini.ValueExists("View", "comment"));

    // All sections with their keys in one reading: as read one by one.
    QStringList names;
    QList<QStringList> keysOfEach;
    ini.ReadSectionsAndKeys(names, keysOfEach);
    EXPECT_EQ(names, sections);
    ASSERT_EQ(keysOfEach.size(), 3);
    EXPECT_EQ(keysOfEach[0], keys);
    EXPECT_EQ(keysOfEach[1], (QStringList{QStringLiteral("监理单位"), QStringLiteral("施工单位")}));
    EXPECT_TRUE(keysOfEach[2].isEmpty());
}

// Names are the same exactly when they compare equal without regard to
// case, also beyond ASCII: each such pair is one section and one key.
TEST_F(IniFileTest, NamesDifferingInCaseAreOneWhereverTheyCompareEqual) {
    const QString pairs[][2] = {
        {"View", "VIEW"},
        {QStringLiteral("Ärger"), QStringLiteral("äRGER")},
        {QStringLiteral("Σίσυφος"), QStringLiteral("ΣΊΣΥΦΟΣ")},
        {QStringLiteral("ς"), QStringLiteral("Σ")},
        {QStringLiteral("𐐀𐐁"), QStringLiteral("𐐨𐐩")}, // beyond the 16-bit range
        {QStringLiteral("Straße"), QStringLiteral("STRASSE")},
        {QStringLiteral("施工"), QStringLiteral("监理")},
    };
    for (const auto &pair : pairs) {
        SCOPED_TRACE(pair[0].toStdString() + " / " + pair[1].toStdString());
        const bool same = pair[0].compare(pair[1], Qt::CaseInsensitive) == 0;
        writeRaw(Gb18030::encode(u'[' + pair[0] + QStringLiteral("]\r\n") + pair[0] + QStringLiteral("=1\r\n") +
                                 pair[1] + QStringLiteral("=2\r\n[") + pair[1] + QStringLiteral("]\r\nlate=3\r\n")));
        TIniFile ini(path());
        QStringList sections, keys, names;
        QList<QStringList> keysOfEach;
        ini.ReadSections(sections);
        ini.ReadSection(pair[0], keys);
        ini.ReadSectionsAndKeys(names, keysOfEach);
        EXPECT_EQ(sections, same ? QStringList{pair[0]} : (QStringList{pair[0], pair[1]}));
        EXPECT_EQ(keys, same ? QStringList{pair[0]} : (QStringList{pair[0], pair[1]}));
        EXPECT_EQ(names, sections);
        EXPECT_EQ(keysOfEach.value(0), keys);
    }
}

// Reading every list name of a list file, and every key of one large
// section, compared each name with all before it: 40,000 lists took 11 s,
// 200,000 minutes. They now take time in proportion to the file.
TEST_F(IniFileTest, LargeFilesReadInTimeProportionalToTheirSize) {
    constexpr int kLists = 100000;
    QByteArray text;
    for (int i = 0; i < kLists; ++i)
        text += "[List" + QByteArray::number(i) + "]\r\nitem=\r\n";
    text += "[Phrases]\r\n";
    for (int i = 0; i < kLists; ++i)
        text += "Phrase" + QByteArray::number(i) + "=\r\n";
    writeRaw(text);
    const TIniFile ini(path());
    QStringList sections, phrases;
    const qint64 millis = processorMillis([&] {
        ini.ReadSections(sections);
        ini.ReadSection(QStringLiteral("phrases"), phrases);
    });
    EXPECT_LT(millis, SanitizedBuild ? 60000 : 10000); // some 0.5 s
    EXPECT_EQ(sections.size(), kLists + 1);
    EXPECT_EQ(phrases.size(), kLists);
}

TEST_F(IniFileTest, WritesGb18030AndKeepsEveryOtherLineByteForByte) {
    const QByteArray badBytes("odd=\xFF\xFE");
    writeRaw("; settings\r\n[SysProperty]\r\nLastProjectDir=/old\r\n" + badBytes + "\r\n\r\n[View]\r\nShowTips=1\r\n");
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QFile::setPermissions(path(), mode);
    TIniFile ini(path());
    ini.WriteString("sysproperty", "LASTPROJECTDIR", QStringLiteral("/home/用户/工程"));
    ini.WriteString("SysProperty", QStringLiteral("地区"), QStringLiteral("宜兴"));
    ini.WriteInteger(QStringLiteral("自动评估"), QStringLiteral("合格"), -1);

    const QByteArray expected = "; settings\r\n[SysProperty]\r\nLASTPROJECTDIR=" + gb("/home/用户/工程") +
                                "\r\n" + badBytes + "\r\n" + gb("地区=宜兴") + "\r\n\r\n[View]\r\nShowTips=1\r\n[" +
                                gb("自动评估") + "]\r\n" + gb("合格") + "=-1\r\n";
    EXPECT_EQ(readRaw(), expected);
    EXPECT_EQ(ini.ReadString("SysProperty", QStringLiteral("地区"), ""), QStringLiteral("宜兴"));
    EXPECT_EQ(QFile::permissions(path()) & 0x7077, mode); // the file keeps its mode
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"palven.INI"});
}

TEST_F(IniFileTest, DropDownListEditorSequenceLeavesBareHeaders) {
    // The list editor creates the file itself, then saves lists by erasing a
    // section, writing and deleting "test" for an empty list, and writing items.
    writeRaw(gb("[常用人名]\r\n[常用单位名称]\r\n"));
    TIniFile lists(path());
    const QString people = QStringLiteral("常用人名");
    const QString firms = QStringLiteral("常用单位名称");
    lists.EraseSection(people);
    lists.WriteString(people, QStringLiteral("张三"), "");
    lists.WriteString(people, QStringLiteral("李四"), "");
    lists.EraseSection(firms);
    lists.WriteString(firms, "test", "test");
    lists.DeleteKey(firms, "test");

    EXPECT_EQ(readRaw(), gb("[常用人名]\r\n张三=\r\n李四=\r\n[常用单位名称]\r\n"));
    QStringList sections, items;
    lists.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{people, firms}));
    lists.ReadSection(firms, items);
    EXPECT_TRUE(items.isEmpty());
}

TEST_F(IniFileTest, EraseSectionAndDeleteKeyRemoveEveryOccurrence) {
    writeRaw("[A]\r\nk=1\r\nK=2\r\nother=3\r\n[B]\r\nk=4\r\n[a]\r\nk=5\r\n");
    TIniFile ini(path());
    ini.DeleteKey("a", "k");
    EXPECT_EQ(readRaw(), "[A]\r\nother=3\r\n[B]\r\nk=4\r\n[a]\r\n");
    ini.EraseSection("A");
    EXPECT_EQ(readRaw(), "[B]\r\nk=4\r\n");
    const QByteArray before = readRaw();
    ini.EraseSection("Missing");
    ini.DeleteKey("B", "missing");
    EXPECT_EQ(readRaw(), before);
}

TEST_F(IniFileTest, TypedReadsAndWrites) {
    writeRaw("[T]\r\ndec= -7 \r\nhex=$1F\r\nhex2=0x10\r\nbig=99999999999\r\nword=abc\r\n"
             "one=1\r\ntwo=2\r\nzero=0\r\nyes=TRUE\r\nno=false\r\nmaybe=yes\r\n"
             "f1=3203.5\r\nf2=1e3\r\nf3=3,5\r\n"
             "d1=2024-02-29 12:30:15\r\nd2=2024/2/9 8:05\r\nd3=2024-02-29T12:30:15\r\nd4=2024-02-29\r\nd5=soon\r\n");
    QLocale::setDefault(QLocale(QLocale::German)); // "," would be the decimal point there
    TIniFile ini(path());
    struct IntCase {
        const char *key;
        int expected;
    } ints[] = {{"dec", -7}, {"hex", 31}, {"hex2", 16}, {"big", 42}, {"word", 42}, {"missing", 42}};
    for (const auto &c : ints)
        EXPECT_EQ(ini.ReadInteger("T", c.key, 42), c.expected) << c.key;
    struct BoolCase {
        const char *key;
        bool def, expected;
    } bools[] = {{"one", false, true}, {"two", false, true}, {"zero", true, false}, {"yes", false, true},
                 {"no", true, false},  {"maybe", true, true}, {"maybe", false, false}};
    for (const auto &c : bools)
        EXPECT_EQ(ini.ReadBool("T", c.key, c.def), c.expected) << c.key;
    EXPECT_EQ(ini.ReadFloat("T", "f1", 0), 3203.5);
    EXPECT_EQ(ini.ReadFloat("T", "f2", 0), 1000.0);
    EXPECT_EQ(ini.ReadFloat("T", "f3", -1), -1.0);
    const QDateTime noon(QDate(2024, 2, 29), QTime(12, 30, 15));
    const QDateTime none;
    EXPECT_EQ(ini.ReadDateTime("T", "d1", none), noon);
    EXPECT_EQ(ini.ReadDateTime("T", "d2", none), QDateTime(QDate(2024, 2, 9), QTime(8, 5)));
    EXPECT_EQ(ini.ReadDateTime("T", "d3", none), noon);
    EXPECT_EQ(ini.ReadDateTime("T", "d4", none), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_FALSE(ini.ReadDateTime("T", "d5", none).isValid());

    ini.WriteBool("W", "on", true);
    ini.WriteBool("W", "off", false);
    ini.WriteFloat("W", "key", 3203.5);
    ini.WriteFloat("W", "tenth", 0.1);
    ini.WriteDateTime("W", "when", noon);
    EXPECT_EQ(ini.ReadString("W", "on", ""), "1");
    EXPECT_EQ(ini.ReadString("W", "off", ""), "0");
    EXPECT_EQ(ini.ReadString("W", "key", ""), "3203.5");
    EXPECT_EQ(ini.ReadString("W", "tenth", ""), "0.1");
    EXPECT_EQ(ini.ReadFloat("W", "tenth", 0), 0.1);
    EXPECT_EQ(ini.ReadString("W", "when", ""), "2024-02-29 12:30:15");
    QLocale::setDefault(QLocale::c());
}

TEST_F(IniFileTest, RefusesWritesThatWouldBreakTheFileAndLeavesItAlone) {
    writeRaw("[S]\r\nk=v\r\n");
    TIniFile ini(path());
    struct Case {
        QString section, key, value;
    } cases[] = {
        {"S", "k", "two\r\n[Injected]"}, {"S", "new\nline", "v"}, {"S\n", "k", "v"}, {"S", "a=b", "v"},
        {"S", "", "v"},                  {"S", "[x]", "v"},       {"S", ";x", "v"},  {"S]", "k", "v"},
    };
    for (const auto &c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << c.key.toStdString();
    EXPECT_EQ(readRaw(), "[S]\r\nk=v\r\n");
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndFailedWritesRaise) {
    TIniFile missing(path());
    EXPECT_EQ(missing.ReadString("S", "k", "def"), "def");
    EXPECT_EQ(missing.ReadInteger("S", "k", 5), 5);
    QStringList s{"stale"};
    missing.ReadSections(s);
    EXPECT_TRUE(s.isEmpty());
    missing.DeleteKey("S", "k"); // nothing to do, nothing created
    EXPECT_FALSE(QFile::exists(path()));

    missing.WriteString("S", "k", "v");
    EXPECT_EQ(readRaw(), "[S]\r\nk=v\r\n");

    TIniFile nowhere(home.file("no/such/folder/x.ini"));
    EXPECT_THROW(nowhere.WriteString("S", "k", "v"), EIniFileException);

    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_THROW(missing.WriteString("S", "k", "new"), EIniFileException);
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readRaw(), "[S]\r\nk=v\r\n");
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites) {
    TIniFile a(path()), b(path());
    a.WriteString("S", "k", "1");
    EXPECT_EQ(b.ReadString("S", "k", ""), "1");
    b.WriteString("S", "k", "2");
    EXPECT_EQ(a.ReadString("S", "k", ""), "2");
    QFile::remove(path());
    EXPECT_EQ(a.ReadString("S", "k", "gone"), "gone");
}

// A start reads dozens of keys one by one. From a settings file that a
// crafted or damaged copy made large (one line or many keys up to the
// largest file read) each read parsed the whole file. The file is now read
// once while it is unchanged, each later read only looks at it.
TEST_F(IniFileTest, ManyReadsOfALargeFileReadItOnce) {
    const QByteArray head = "[View]\r\nShowTips=0\r\n[SysProperty]\r\n" + gb("地区=宜兴") + "\r\n";
    QByteArray manyKeys = head + "[Junk]\r\n";
    for (int i = 0; manyKeys.size() < TIniFile::MaxFileBytes - 32; ++i)
        manyKeys += "k" + QByteArray::number(i) + "=v\r\n";
    const QByteArray lastKey = manyKeys.mid(manyKeys.lastIndexOf("\r\nk") + 2).split('=').front();
    const struct {
        const char *shape;
        QByteArray bytes;
        QByteArray lastKey;
    } cases[] = {
        {"one line of nearly the largest file",
         head + "[Junk]\r\nx=" + QByteArray(TIniFile::MaxFileBytes - head.size() - 16, 'a') + "\r\n", "x"},
        {"keys in one section up to the largest file", manyKeys, lastKey},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        writeRaw(c.bytes);
        MakeOld(path());
        const TIniFile ini(path());
        int wrong = 0;
        const qint64 millis = processorMillis([&] {
            for (int i = 0; i < 10; ++i) {
                wrong += ini.ReadBool("View", "ShowTips", true) ? 1 : 0;
                wrong += ini.ReadString("SysProperty", QStringLiteral("地区"), "") == QStringLiteral("宜兴") ? 0 : 1;
                wrong += ini.ReadInteger("View", QStringLiteral("Missing%1").arg(i), -1) == -1 ? 0 : 1;
            }
            wrong += ini.ReadString("Junk", QString::fromLatin1(c.lastKey), "").isEmpty() ? 1 : 0;
        });
        EXPECT_EQ(wrong, 0);
        EXPECT_LT(millis, SanitizedBuild ? 60000 : 10000); // some 0.5 s
    }
}

// However the file changed since a read, the next read gives what it holds
// now: a write through another object, a file of the same size put in its
// place with the same time, the same size rewritten in place with its time
// set back, a change in the very second it was read, the file removed.
TEST_F(IniFileTest, EveryReadSeesTheFileAsItIsNow) {
    const QByteArray before = "[S]\r\nk=1\r\n", after = "[S]\r\nk=2\r\n";
    const auto rewriteInPlace = [&] {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(after), after.size());
    };
    const struct {
        const char *change;
        bool old; // the file was changed long before the first read
        std::function<void()> make;
        QString value;
    } cases[] = {
        {"another object writes", true, [&] { TIniFile(path()).WriteString("S", "k", "2"); }, "2"},
        {"replaced by a file of the same size and time", true,
         [&] {
             const QString other = home.file(QStringLiteral("other.INI"));
             QFile f(other);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_EQ(f.write(after), after.size());
             f.close();
             SetModified(other, ModifiedOf(path()));
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path()).constData()), 0);
         },
         "2"},
        {"rewritten in place, its time set back", true,
         [&] {
             const struct timespec was = ModifiedOf(path());
             rewriteInPlace();
             SetModified(path(), was);
         },
         "2"},
        {"changed in place in the second it was read", false, rewriteInPlace, "2"},
        {"removed", true, [&] { QFile::remove(path()); }, "gone"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        QFile::remove(path());
        writeRaw(before);
        if (c.old)
            MakeOld(path());
        const TIniFile ini(path());
        ASSERT_EQ(ini.ReadString("S", "k", "gone"), "1");
        ASSERT_EQ(ini.ReadString("S", "k", "gone"), "1");
        c.make();
        EXPECT_EQ(ini.ReadString("S", "k", "gone"), c.value);
        QStringList keys;
        ini.ReadSection("S", keys);
        EXPECT_EQ(keys, c.value == "gone" ? QStringList() : QStringList{"k"});
    }
}

// Bytes that are no GB18030 read as each line read alone would: a byte
// that starts a character the line break cuts off is one replacement
// character, the break stays a break.
TEST_F(IniFileTest, BytesThatAreNoGb18030StayWithinTheirLine) {
    writeRaw("[A\x81\x30]\r\nk\x81=\x81\r\n[B]\rv=\x81\x30\rw=\x81\x30\x81\nx=\xfe\r\n\xa1\xa1y\xa1\xa1=\xa1\xa1z\xa1\xa1\r\n");
    const TIniFile ini(path());
    const QChar bad(QChar::ReplacementCharacter);
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{QStringLiteral("A") + bad + u'0', "B"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A") + bad + u'0', QStringLiteral("k") + bad, "def"), QString(bad));
    EXPECT_EQ(ini.ReadString("B", "v", "def"), QString(bad) + u'0');
    EXPECT_EQ(ini.ReadString("B", "w", "def"), QString(bad) + u'0' + bad);
    EXPECT_EQ(ini.ReadString("B", "x", "def"), QString(bad));
    EXPECT_EQ(ini.ReadString("B", "y", "def"), "z"); // ideographic spaces around name and value
    QStringList keys;
    ini.ReadSection("B", keys);
    EXPECT_EQ(keys, (QStringList{"v", "w", "x", "y"}));
}

// Each write copies the kept text of the file and changes a line of the
// copy. Every line ever written stayed in the text, also when it was since
// replaced or removed: after 20,000 writes of one key the text held all
// 20,000 lines, and each write copied the list of them. What a text holds
// now stays in proportion to what it says, however it came to be.
TEST_F(IniFileTest, ATextHoldsMemoryInProportionToItsContent) {
    QByteArray big = "[Keep]\r\nk=0\r\n[Big]\r\n";
    for (int i = 0; i < 100'000; ++i)
        big += "key" + QByteArray::number(i) + "=value\r\n";
    const QString longValue(100, u'值');
    const struct {
        const char *edits;
        QByteArray start;
        int steps;
        std::function<bool(IniText &, int)> edit;
        QByteArray end;
    } cases[] = {
        {"one key written 20,000 times", "; note\n[S]\rk=\r\n odd \xff line \r\n", 20'000,
         [](IniText &t, int i) { return t.WriteString("S", "k", QString::number(i)); },
         "; note\r\n[S]\r\nk=19999\r\n odd \xff line \r\n"},
        {"a long value written 2,000 times", "[S]\r\nk=0\r\n", 2'000,
         [&](IniText &t, int i) { return t.WriteString("S", "k", longValue + QString::number(i)); },
         "[S]\r\nk=" + Gb18030::encode(longValue + "1999") + "\r\n"},
        {"10,000 keys written and deleted", "[S]\r\n", 20'000,
         [](IniText &t, int i) {
             const QString key = QStringLiteral("k%1").arg(i / 2);
             return i % 2 == 0 ? t.WriteString("S", key, "v") : t.DeleteKey("S", key);
         },
         "[S]\r\n"},
        {"a large section erased", big, 1, [](IniText &t, int) { return t.EraseSection("Big"); },
         "[Keep]\r\nk=0\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edits);
        auto text = std::make_shared<const IniText>(c.start);
        for (int i = 0; i < c.steps; ++i) {
            IniText next(*text);
            ASSERT_TRUE(c.edit(next, i));
            text = std::make_shared<const IniText>(std::move(next));
        }
        EXPECT_EQ(text->bytes(), c.end);
        const qsizetype content = text->bytes().size();
        EXPECT_LE(text->HeldBytes(), 8 * content + 64 * 1024) << "content " << content;
    }
}

// The same through the file: the text kept of it after many writes.
TEST_F(IniFileTest, ManyWritesToOneFileKeepItsTextSmall) {
    TIniFile ini(path());
    const QString value(100, u'x');
    for (int i = 0; i < 1'000; ++i)
        ini.WriteString("S", "k", value + QString::number(i));
    EXPECT_EQ(ini.ReadString("S", "k", ""), value + "999");
    const std::shared_ptr<const IniText> text = IniTextCache::Current(path());
    EXPECT_EQ(text->bytes(), readRaw());
    EXPECT_LE(text->HeldBytes(), 8 * readRaw().size() + 64 * 1024);
}

// Each file kind has its own bound: the settings 4 MiB, a list or property
// file 16 MiB. Up to its bound a file is read whole, and a write that would
// pass it raises and leaves the file. A file beyond it is not read: every
// read gives the default, the clerk is told once (its size as it is, no more
// than "大于" for one byte over), and every write raises, each time, and
// leaves the file as it was.
TEST_F(IniFileTest, AFileBeyondItsBoundReadsAsDefaultsAndEveryWriteSaysSo) {
    const struct {
        const char *name;
        qint64 bound;
        const char *over; // the bound + 1 as the messages give it
    } kinds[] = {
        {"palven.INI", TIniFile::MaxFileBytes, "4.0 MB（4194305 字节），大于程序能读取的 4 MB"},
        {"CustomDropDownList.ini", TIniFile::MaxListFileBytes, "16.0 MB（16777217 字节），大于程序能读取的 16 MB"},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QString file = home.file(QString::fromLatin1(kind.name));
        const auto write = [&](const QByteArray &bytes) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(bytes), bytes.size());
        };
        const auto read = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray head = "[View]\r\nShowTips=0\r\n[Junk]\r\n";
        QByteArray atBound = head + "x=" + QByteArray(kind.bound - head.size() - 24, 'a') + "\r\n";
        atBound += "y=" + QByteArray(kind.bound - atBound.size() - 4, 'b') + "\r\n";
        ASSERT_EQ(atBound.size(), kind.bound);

        // At the bound: read whole; a write that would pass it raises.
        write(atBound);
        TIniFile ini(file, kind.bound);
        EXPECT_FALSE(ini.ReadBool("View", "ShowTips", true));
        EXPECT_EQ(ini.ReadString("Junk", "y", "").size(), 16);
        EXPECT_THROW(ini.WriteString("View", "More", "1"), EIniFileException);
        EXPECT_EQ(read(), atBound);
        ini.WriteString("View", "ShowTips", "1"); // same length: written
        EXPECT_TRUE(ini.ReadBool("View", "ShowTips", false));
        QCoreApplication::processEvents();

        // One byte beyond: defaults, one message, every write refused aloud.
        const QByteArray beyond = atBound + "z";
        write(beyond);
        const QString said = QStringLiteral("文件“%1”有 %2").arg(QDir::toNativeSeparators(file), QString::fromUtf8(kind.over));
        ScriptedAnswerer answers;
        answers.expectMessageBox(said + QStringLiteral("，可能已经损坏，没有读取。\n程序这次不使用其中的设置，也不会改写这个文件。"))
            .reply(1);
        EXPECT_TRUE(ini.ReadBool("View", "ShowTips", true));
        EXPECT_EQ(ini.ReadString("Junk", "y", "def"), "def");
        QStringList sections{"stale"};
        ini.ReadSections(sections);
        EXPECT_TRUE(sections.isEmpty());
        const std::function<void()> writes[] = {
            [&] { ini.WriteString("View", "ShowTips", "0"); },
            [&] { ini.WriteString("View", "ShowTips", "0"); },
            [&] { ini.EraseSection("Junk"); },
            [&] { ini.DeleteKey("View", "ShowTips"); },
        };
        for (const auto &attempt : writes) {
            try {
                attempt();
                ADD_FAILURE() << "a write to a file that is not read did not raise";
            } catch (const EIniFileException &e) {
                EXPECT_EQ(e.message(), QStringLiteral("设置没有写入：") + said + QStringLiteral("，程序不读取也不改写它。"));
            }
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_EQ(read(), beyond);
        EXPECT_FALSE(QFile::exists(file + ".lock"));
    }
    // The settings' bound holds for a file read as settings.
    EXPECT_EQ(TIniFile(home.file(QStringLiteral("CustomDropDownList.ini"))).ReadString("View", "ShowTips", "def"), "def");
}
