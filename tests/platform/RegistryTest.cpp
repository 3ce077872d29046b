/*
 * Tests for TRegistry, a registry kept in one file (TRegistry::FileName, expected at
 * home.file("registry.ini")), and for DateTimeNumber, which turns date-times into day numbers.
 * Each fixture test gets its own TestHome, opens keys under palvenKey with TRegistry objects and
 * checks paths, listings, typed values, deletion and the file's bytes. Several objects, and in the
 * last test several processes, share that one file, so what one writes the next one reads. The
 * concurrency test starts this same binary twice, running only the disabled writer test, and then
 * counts what both children left.
 */
#include "DateTimeNumber.h"
#include "TRegistry.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// The leading backslash makes OpenKey and KeyExists start from the root whatever key is open;
// without it a path is taken below the open key.
const QString palvenKey = QStringLiteral("\\SOFTWARE\\KELMORATH\\PALVEN");

class RegistryTest : public ::testing::Test {
protected:
    // Returns the registry file's raw bytes, or an empty array when the file cannot be opened, for
    // example before anything was written.
    QByteArray storeBytes() const {
        QFile f(TRegistry::FileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TestHome home;
};

} // namespace

TEST_F(RegistryTest, UsesTheFileNamedByTheEnvironment) {
    EXPECT_EQ(TRegistry::FileName(), home.file("registry.ini"));
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(palvenKey, true));
    reg.WriteString("x", "y");
    EXPECT_TRUE(QFile::exists(home.file("registry.ini")));
}

TEST_F(RegistryTest, KeysOpenRelativeOrFromTheRootAndMatchWithoutRegardToCase) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // With create false a missing key is not made: the call fails and leaves no key open.
    EXPECT_FALSE(reg.OpenKey(palvenKey + "\\OPENDINGPROJECT", false));
    EXPECT_FALSE(reg.IsOpen());
    ASSERT_TRUE(reg.OpenKey(palvenKey + "\\OPENDINGPROJECT", true));
    // CurrentPath has no leading backslash, although the path was opened from the root.
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\KELMORATH\\PALVEN\\OPENDINGPROJECT");

    // Relative: below the open key.
    ASSERT_TRUE(reg.OpenKey("ABCDEFGH", true));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\KELMORATH\\PALVEN\\OPENDINGPROJECT\\ABCDEFGH");
    // Key names match without regard to case, so the lower-case spelling finds the key made in
    // upper case.
    EXPECT_TRUE(reg.KeyExists("\\software\\kelmorath\\palven\\opendingproject\\abcdefgh"));
    reg.CloseKey();
    // Relative with no key open: from the root.
    EXPECT_TRUE(reg.KeyExists("Software\\Kelmorath"));
    // ABCDEFGH exists only below OPENDINGPROJECT, so from the root it is not found.
    EXPECT_FALSE(reg.KeyExists("ABCDEFGH"));

    // Root keys are separate trees.
    TRegistry classes(HKEY_CLASSES_ROOT);
    // HKEY_CLASSES_ROOT is its own tree, so the key created under HKEY_LOCAL_MACHINE above is not
    // visible here.
    EXPECT_FALSE(classes.KeyExists(palvenKey));
    ASSERT_TRUE(classes.OpenKey(".kpj", true));
    // The empty name stands for the key's default value.
    classes.WriteString("", QStringLiteral("岚衡施工资料存档文件"));
    EXPECT_EQ(classes.ReadString(""), QStringLiteral("岚衡施工资料存档文件"));
    EXPECT_FALSE(reg.KeyExists(".kpj"));
}

TEST_F(RegistryTest, ListsSubkeysSortedAndValuesInCreationOrder) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(palvenKey + "\\RECENT\\DOCUMENTS", true));
    for (const char *name : {"QWER", "abcd", "ZXCV", "Mnop"})
        ASSERT_TRUE(reg.CreateKey(name));
    // CreateKey still returns true for a name that differs only in case, and the listing keeps the
    // first spelling, "abcd".
    EXPECT_TRUE(reg.CreateKey("ABCD")); // exists already (any case): no second key
    QStringList names;
    reg.GetKeyNames(names);
    // The sort ignores case. A plain code-unit sort would put "Mnop", "QWER" and "ZXCV" before
    // "abcd".
    EXPECT_EQ(names, (QStringList{"abcd", "Mnop", "QWER", "ZXCV"}));
    EXPECT_TRUE(reg.HasSubKeys());

    ASSERT_TRUE(reg.OpenKey("QWER", false));
    reg.WriteString("time", "45351.5");
    reg.WriteString("project", QStringLiteral("/home/u/工程.kpj"));
    reg.WriteString("docname", QStringLiteral("地基"));
    reg.WriteString("pt", "3203.5");
    // The new spelling replaces the name, but the value keeps its first position, so "TIME" comes
    // first below.
    reg.WriteString("TIME", "45352"); // same value, other spelling: replaced in place
    reg.GetValueNames(names);
    EXPECT_EQ(names, (QStringList{"TIME", "project", "docname", "pt"}));
    EXPECT_EQ(reg.ReadString("Time"), "45352");
    EXPECT_FALSE(reg.HasSubKeys());
}

TEST_F(RegistryTest, TypedValuesRoundTripAndWrongTypesRaise) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(palvenKey + "\\OPENDINGPROJECT\\ABCDEFGH", true));
    const QDateTime opened(QDate(2024, 2, 29), QTime(12, 0));
    reg.WriteString("ProjectName", QStringLiteral("综合楼"));
    reg.WriteDateTime("Time", opened);
    reg.WriteInteger("Count", -5);
    reg.WriteBool("Flag", true);
    reg.WriteFloat("Key", 3203.5);
    reg.WriteBinaryData("Raw", QByteArray("\x00\x01\xFF", 3));

    // A second object on the same root sees the values only through the file.
    TRegistry other(HKEY_LOCAL_MACHINE); // a second object reads what the first wrote
    ASSERT_TRUE(other.OpenKeyReadOnly(palvenKey + "\\OPENDINGPROJECT\\ABCDEFGH"));
    EXPECT_EQ(other.ReadString("projectname"), QStringLiteral("综合楼"));
    EXPECT_EQ(other.ReadDateTime("Time"), opened);
    // A date-time is stored as 8 binary bytes holding its day number. For 2024-02-29 12:00 that is
    // 45351 whole days plus half a day, which is why ReadFloat gives 45351.5.
    EXPECT_EQ(other.GetDataType("Time"), rdBinary);
    EXPECT_EQ(other.GetDataSize("Time"), 8);
    EXPECT_EQ(other.ReadFloat("Time"), 45351.5);
    EXPECT_EQ(other.ReadInteger("Count"), -5);
    EXPECT_TRUE(other.ReadBool("Flag"));
    EXPECT_EQ(other.ReadFloat("Key"), 3203.5);
    EXPECT_EQ(other.ReadBinaryData("Raw"), QByteArray("\x00\x01\xFF", 3));
    // Three characters plus the terminator make 4 UTF-16 units of 2 bytes each, so the size is 8.
    EXPECT_EQ(other.GetDataSize("ProjectName"), 8); // three characters and the terminating zero, UTF-16

    // A missing value reads as an empty string with type rdUnknown and size -1, but ReadDateTime
    // on it throws.
    EXPECT_EQ(other.ReadString("FileName"), ""); // missing text reads as empty
    EXPECT_EQ(other.GetDataType("FileName"), rdUnknown);
    EXPECT_EQ(other.GetDataSize("FileName"), -1);
    EXPECT_THROW(other.ReadDateTime("FileName"), ERegistryException);
    EXPECT_THROW(other.ReadInteger("ProjectName"), ERegistryException);
    EXPECT_THROW(other.ReadString("Count"), ERegistryException);
    // Raw holds 3 bytes, and a date-time needs exactly 8.
    EXPECT_THROW(other.ReadDateTime("Raw"), ERegistryException); // not 8 bytes
    // A key opened with OpenKeyReadOnly refuses every write by throwing.
    EXPECT_THROW(other.WriteString("x", "y"), ERegistryException); // opened read-only
}

TEST_F(RegistryTest, DeletesKeysWithSubkeysAndValues) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(palvenKey + "\\OPENDINGPROJECT\\AAAAAAAA\\Deep", true));
    reg.WriteString("v", "1");
    ASSERT_TRUE(reg.OpenKey(palvenKey + "\\OPENDINGPROJECT\\BBBBBBBB", true));
    reg.WriteString("TempFileName", "/tmp/x.kpt");
    // DeleteValue matches the name without regard to case and returns false once nothing is left
    // to delete.
    EXPECT_TRUE(reg.DeleteValue("tempfilename"));
    EXPECT_FALSE(reg.DeleteValue("tempfilename"));
    EXPECT_FALSE(reg.ValueExists("TempFileName"));

    ASSERT_TRUE(reg.OpenKey(palvenKey + "\\OPENDINGPROJECT", false));
    // The delete takes the whole subtree, Deep and its value included, so the same name cannot be
    // deleted twice.
    EXPECT_TRUE(reg.DeleteKey("aaaaaaaa"));
    EXPECT_FALSE(reg.DeleteKey("AAAAAAAA"));
    EXPECT_FALSE(reg.KeyExists("\\" + palvenKey + "\\OPENDINGPROJECT\\AAAAAAAA\\Deep"));
    QStringList names;
    reg.GetKeyNames(names);
    EXPECT_EQ(names, QStringList{"BBBBBBBB"});
    reg.CloseKey();
    // Deleting "\\" is refused, and the root is kept.
    EXPECT_FALSE(reg.DeleteKey("\\")); // the root itself stays
}

TEST_F(RegistryTest, WritesFailWithoutAnOpenKeyOrOnADeletedKey) {
    TRegistry reg(HKEY_LOCAL_MACHINE), cleaner(HKEY_LOCAL_MACHINE);
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);
    // With no key open a read gives an empty string, while a write throws.
    EXPECT_EQ(reg.ReadString("x"), "");
    ASSERT_TRUE(reg.OpenKey(palvenKey + "\\RECENT\\DOCUMENTS\\ABCD", true));
    ASSERT_TRUE(cleaner.DeleteKey(palvenKey + "\\RECENT\\DOCUMENTS"));
    // The key was deleted through another object, so the write throws instead of creating the key
    // again.
    EXPECT_THROW(reg.WriteString("docname", "x"), ERegistryException);
    EXPECT_FALSE(cleaner.KeyExists(palvenKey + "\\RECENT\\DOCUMENTS\\ABCD")); // not brought back
}

// Reads are served from the last parse only while the file holds the same
// bytes: a file rewritten from outside with its size and time kept reads as
// it is now.
TEST_F(RegistryTest, AReadSeesTheFileAsItIsNowWhateverItsSizeAndTime) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(palvenKey, true));
    reg.WriteString("name", "aaaa");
    EXPECT_EQ(reg.ReadString("name"), "aaaa");
    QByteArray bytes = storeBytes();
    const QDateTime time = QFileInfo(TRegistry::FileName()).lastModified();
    // The replacement has the same length, so the file keeps its size.
    bytes.replace("aaaa", "bbbb");
    {
        QFile f(TRegistry::FileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        // The file is reopened, and its old modification time set back, only after the new bytes
        // are closed out. Size and time then both match the last parse, and only the content tells
        // the change.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(reg.ReadString("name"), "bbbb");
    TRegistry other(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(other.OpenKey(palvenKey, false));
    EXPECT_EQ(other.ReadString("name"), "bbbb");
    QFile::remove(TRegistry::FileName());
    // Once the file is gone, the open key no longer has the value.
    EXPECT_FALSE(other.ValueExists("name"));
}

TEST_F(RegistryTest, NamesAndTextsWithLineBreaksAndMarkupSurviveTheFile) {
    // Each entry is written as both name and text and looks like ini syntax, a line break,
    // padding, a backslash or the empty default name.
    const QStringList awkward{"a=b", "[section]", "; not a comment", "50%", "line\r\nbreak", " padded ",
                              QStringLiteral("中文"), "back\\slash", ""};
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(palvenKey + "\\RECENT\\PROJECTS", true));
        // The block ends this object before the file is appended to.
        for (const QString &s : awkward)
            reg.WriteString(s, s + "|" + s);
    }
    // A damaged line in the file is skipped; everything else still reads.
    QFile f(TRegistry::FileName());
    ASSERT_TRUE(f.open(QIODevice::Append));
    // One line has no equals sign, and one has a type the reader does not know.
    f.write("garbage without equals sign\nbad=unknowntype:1\n");
    f.close();

    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(palvenKey + "\\RECENT\\PROJECTS", false));
    QStringList names;
    reg.GetValueNames(names);
    // Every awkward name comes back, in creation order.
    EXPECT_EQ(names, awkward);
    for (const QString &s : awkward)
        EXPECT_EQ(reg.ReadString(s), s + "|" + s) << s.toStdString();
    EXPECT_FALSE(reg.ValueExists("bad"));
    // Every key header and value stays on its own line.
    EXPECT_FALSE(storeBytes().contains("line\r\nbreak"));
}

// A day number counts days from 1899-12-30, and its fraction is the time of day. For -1.25 the
// whole part goes back one day to 12-29, and the .25 still adds 6 hours forward.
TEST(DateTimeNumber, ConvertsBothWays) {
    struct Case {
        QDateTime time;
        double number;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1899, 12, 31), QTime(6, 0)), 1.25},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), 36526.0},
        {QDateTime(QDate(2024, 2, 29), QTime(18, 0)), 45351.75},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DateTimeNumber::fromDateTime(c.time), c.number) << c.number;
        EXPECT_EQ(DateTimeNumber::toDateTime(c.number), c.time) << c.number;
    }
    const QDateTime ms(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
    // A time with milliseconds comes back exactly through a double.
    EXPECT_EQ(DateTimeNumber::toDateTime(DateTimeNumber::fromDateTime(ms)), ms);
    // A number out of range, or NaN, gives an invalid QDateTime instead of a date.
    EXPECT_FALSE(DateTimeNumber::toDateTime(1e300).isValid());
    EXPECT_FALSE(DateTimeNumber::toDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
}

// Not a test on its own: the writer that RegistryTwoProcesses starts in child
// processes. It writes $PALVEN_REGISTRY_WRITES keys and values named after
// $PALVEN_REGISTRY_WRITER.
TEST(RegistryTwoProcesses, DISABLED_Writer) {
    const QString id = qEnvironmentVariable("PALVEN_REGISTRY_WRITER");
    // Run without the variable, as when disabled tests are run by hand, the writer does nothing.
    if (id.isEmpty())
        GTEST_SKIP();
    // An unset or non-numeric count reads as 0, so the loop then writes nothing.
    const int count = qEnvironmentVariableIntValue("PALVEN_REGISTRY_WRITES");
    for (int i = 0; i < count; ++i) {
        // Each round uses a fresh object, so the two children's writes interleave on the one file
        // at the level of single operations.
        TRegistry reg(HKEY_LOCAL_MACHINE);
        const QString name = id + QString::number(i);
        ASSERT_TRUE(reg.OpenKey(palvenKey + "\\OPENDINGPROJECT\\" + name, true));
        reg.WriteString("ProjectName", name);
        ASSERT_TRUE(reg.OpenKey(palvenKey + "\\RECENT\\PROJECTS", true));
        reg.WriteString(name, "/p/" + name);
    }
}

TEST(RegistryTwoProcesses, WritersAtTheSameTimeLoseNothing) {
    TestHome home;
    const int writes = 60;
    QList<QProcess *> children;
    for (const char *id : {"A", "B"}) {
        auto *p = new QProcess;
        // The environment is copied after home is constructed, so whatever home has set there
        // reaches the children.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PALVEN_REGISTRY_WRITER", id);
        env.insert("PALVEN_REGISTRY_WRITES", QString::number(writes));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        // The child is this same test binary, limited to the disabled writer test, which it must
        // be told to run.
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=RegistryTwoProcesses.DISABLED_Writer"});
        children << p;
    }
    for (QProcess *p : children) {
        // Each child gets up to 120 seconds and must exit normally with code 0, meaning none of
        // its assertions failed.
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        delete p;
    }
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(palvenKey + "\\OPENDINGPROJECT", false));
    QStringList keys;
    reg.GetKeyNames(keys);
    // Two writers of 60 each leave 120 distinct keys, and 120 values under RECENT\PROJECTS, when
    // no write is lost.
    EXPECT_EQ(keys.size(), 2 * writes);
    ASSERT_TRUE(reg.OpenKey(palvenKey + "\\RECENT\\PROJECTS", false));
    QStringList values;
    reg.GetValueNames(values);
    EXPECT_EQ(values.size(), 2 * writes);
    for (const char *id : {"A", "B"})
        for (int i = 0; i < writes; ++i) {
            const QString name = id + QString::number(i);
            EXPECT_TRUE(keys.contains(name)) << name.toStdString();
            EXPECT_EQ(reg.ReadString(name), "/p/" + name);
        }
}
