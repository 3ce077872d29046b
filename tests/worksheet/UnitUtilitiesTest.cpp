// The calculator unit's helpers: binary texts, Chinese numerals, records in
// text, pinyin initials, the recent-file menu, copying and paths.

#include "Unitpfunction.h"

#include "TIniFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QLockFile>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// BinToInt reads "1011" as 11 and the empty text as 0. Any digit other than 0 or 1 gives -1.
// Thirty-two ones give -1, and a one followed by 31 zeros gives the int minimum, so all 32 bits
// fill an int.
TEST(UnitUtilitiesTest, BinaryTexts) {
    const struct {
        const char *text;
        int value;
    } reads[] = {{"1011", 11}, {"", 0}, {"10a1", -1}, {"11111111111111111111111111111111", -1},
                 {"10000000000000000000000000000000", std::numeric_limits<int>::min()}, {"2", -1}};
    for (const auto &c : reads)
        EXPECT_EQ(BinToInt(QString::fromLatin1(c.text)), c.value) << c.text;
    // IntToBin pads with leading zeros to the given width, gives empty for width 0, and for -1 in
    // three digits keeps the low bits "111".
    EXPECT_EQ(IntToBin(5, 4), QStringLiteral("0101"));
    EXPECT_EQ(IntToBin(5, 0), QString());
    EXPECT_EQ(IntToBin(-1, 3), QStringLiteral("111"));
    EXPECT_EQ(IntToBin(1, 34), QStringLiteral("0100000000000000000000000000000001"));
}

// The counting form writes zero as ○ and a zero gap as one ○ (1005 gives 一千○五). Ten starts without
// 一, but 110 does not. Large values group by 亿 and 万, decimals follow 点, and negatives take 负.
TEST(UnitUtilitiesTest, ChineseNumerals) {
    const struct {
        double x;
        int n;
        const char16_t *xuhao;
    } counting[] = {
        {100, 0, u"一百"},      {1005, 0, u"一千○五"}, {10, 0, u"十"},       {110, 0, u"一百一十"},
        {1.2e8, 0, u"一亿二千万"}, {12.5, 2, u"十二点五"}, {2.05, 2, u"二点○五"}, {0.5, 1, u"○点五"},
        {0, 0, u"○"},           {-3, 0, u"负三"},
    };
    for (const auto &c : counting)
        EXPECT_EQ(dxXuhao(c.x, c.n), QString::fromUtf16(c.xuhao)) << c.x;
    // The money form uses capital digits and 零 for gaps and ends the whole part with 元. With two
    // places it always adds 角 and 分, even when zero: 12 gives 壹拾贰元零角零分.
    const struct {
        double x;
        int n;
        const char16_t *money;
    } money[] = {{1005, 0, u"壹仟零伍元"}, {12, 2, u"壹拾贰元零角零分"}, {10000, 0, u"壹万元"},
                 {3.14, 2, u"叁元壹角肆分"}, {-3, 0, u"负叁元"}};
    for (const auto &c : money)
        EXPECT_EQ(dxMoney(c.x, c.n), QString::fromUtf16(c.money)) << c.x;
    // Too many whole digits: the plain number.
    EXPECT_EQ(dxXuhao(1e16, 0), QStringLiteral("1E16"));
}

// Exact halves round away from zero, as the calculator rounds them.
TEST(UnitUtilitiesTest, ChineseNumeralsRoundHalvesLikeTheCalculator) {
    // Each case is rounded to n places by dxXuhao, dxMoney and, where calculated is given,
    // CalculateStr. For example, 0.125 at two places gives 0.13 in all three. The counting form
    // drops zero decimals (1.005 gives 一), while the money form keeps 零角零分.
    const struct {
        double x;
        int n;
        const char16_t *xuhao, *money;
        const char *calculated;
    } cases[] = {
        {2.5, 0, u"三", u"叁元", "3"},
        {0.125, 2, u"○点一三", u"壹角叁分", "0.13"},
        {-2.5, 0, u"负三", u"负叁元", nullptr},
        {1.005, 2, u"一", u"壹元零角零分", nullptr}, // just below the half in binary
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(dxXuhao(c.x, c.n), QString::fromUtf16(c.xuhao));
        EXPECT_EQ(dxMoney(c.x, c.n), QString::fromUtf16(c.money));
        if (c.calculated) {
            // CalculateStr rewrites text in place at n decimals and must return true;
            // QString::number(2.5) starts it as "2.5".
            QString text = QString::number(c.x);
            ASSERT_TRUE(CalculateStr(text, c.n));
            EXPECT_EQ(text, QString::fromLatin1(c.calculated));
        }
    }
}

// WrNeed writes key=value inside braces. An empty record gives just the pair, an existing key has
// its value replaced where it stands, and a new key is added after CR LF. With an unclosed brace,
// the new value and a closing brace go after "a=", and the old rest follows.
TEST(UnitUtilitiesTest, RecordsInText) {
    EXPECT_EQ(WrNeed(QStringLiteral("a"), QString(), QStringLiteral("1")), QStringLiteral("{a=1}"));
    EXPECT_EQ(WrNeed(QStringLiteral("a"), QStringLiteral("x{a=1}y"), QStringLiteral("22")), QStringLiteral("x{a=22}y"));
    EXPECT_EQ(WrNeed(QStringLiteral("b"), QStringLiteral("{a=1}"), QStringLiteral("2")),
              QStringLiteral("{a=1}\r\n{b=2}"));
    EXPECT_EQ(WrNeed(QStringLiteral("a"), QStringLiteral("x{a=1"), QStringLiteral("2")), QStringLiteral("x{a=2}1"));
    // GetNeed returns the first match and reads an unclosed value to the end. Keys are
    // case-sensitive, so "A" falls back to the default. GetNeedzkh reads square brackets, and
    // GetNeedReal falls back when the value is not a number.
    EXPECT_EQ(GetNeed(QStringLiteral("a"), QStringLiteral("x{a=1}{a=2}"), QStringLiteral("d")), QStringLiteral("1"));
    EXPECT_EQ(GetNeed(QStringLiteral("a"), QStringLiteral("x{a=1"), QStringLiteral("d")), QStringLiteral("1"));
    EXPECT_EQ(GetNeed(QStringLiteral("A"), QStringLiteral("{a=1}"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(GetNeedzkh(QStringLiteral("a"), QStringLiteral("[a=3]"), QStringLiteral("d")), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(GetNeedReal(QStringLiteral("a"), QStringLiteral("{a=2.5}"), 9), 2.5);
    EXPECT_DOUBLE_EQ(GetNeedReal(QStringLiteral("a"), QStringLiteral("{a=x}"), 9), 9);
}

TEST(UnitUtilitiesTest, PinyinInitials) {
    // Chinese characters become upper-case initials, Latin letters are kept as written and spaces
    // are dropped.
    EXPECT_EQ(GetPYString(QStringLiteral("建设 Ab 工程")), QStringLiteral("JSAbGC"));
    // Across the end of X: 循 and 迅 are X, 压 is Y.
    EXPECT_EQ(GetPYString(QStringLiteral("循迅压")), QStringLiteral("XXY"));
    EXPECT_EQ(GetPYindexChar(QStringLiteral("啊")), QStringLiteral("A"));
    EXPECT_EQ(GetPYindexChar(QStringLiteral("座")), QStringLiteral("Z"));
    // A character outside level 1 and the empty text both give an empty result.
    EXPECT_EQ(GetPYindexChar(QStringLiteral("丂")), QString()) << "not level 1";
    EXPECT_EQ(GetPYindexChar(QString()), QString());
}

TEST(UnitUtilitiesTest, RecentFileMenu) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("recent.ini"));
    QAction separator, a1, a2, a3, a4, a5;
    a1.setText(QStringLiteral("one"));
    a2.setText(QStringLiteral("two"));
    a3.setText(QStringLiteral("three"));
    a4.setText(QStringLiteral("four"));
    // Opening "three" moves it to the front and shifts the others down. The unused fifth slot is
    // hidden while the separator shows. The name is stored in the ini under section "lastopen",
    // key "1".
    lastopenmenu(QStringLiteral("three"), &separator, &a1, &a2, &a3, &a4, &a5, ini);
    EXPECT_EQ(QStringList({a1.text(), a2.text(), a3.text(), a4.text(), a5.text()}),
              QStringList({QStringLiteral("three"), QStringLiteral("one"), QStringLiteral("two"),
                           QStringLiteral("four"), QString()}));
    EXPECT_FALSE(a5.isVisible());
    EXPECT_TRUE(separator.isVisible());
    EXPECT_EQ(TIniFile(ini).ReadString(QStringLiteral("lastopen"), QStringLiteral("1"), QString()),
              QStringLiteral("three"));

    // An empty name shows the stored list.
    QAction b0, b1, b2, b3, b4, b5;
    // Fresh actions are filled from the ini written above; the second slot holds "one", as ordered
    // by the first call.
    lastopenmenu(QString(), &b0, &b1, &b2, &b3, &b4, &b5, ini);
    EXPECT_EQ(b2.text(), QStringLiteral("one"));
}

TEST(UnitUtilitiesTest, FilesAndPaths) {
    // SlashSep adds a separator only when the directory lacks a trailing one, and an empty
    // directory gives the name alone.
    EXPECT_EQ(SlashSep(QString(), QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(SlashSep(QStringLiteral("/x/"), QStringLiteral("a")), QStringLiteral("/x/a"));
    EXPECT_EQ(SlashSep(QStringLiteral("/x"), QStringLiteral("a")), QStringLiteral("/x/a"));

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Copying from a missing source must leave the target's old bytes; copying an existing source
    // then overwrites them.
    Pancopyfile(dir.filePath(QStringLiteral("missing.txt")), target);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    kept.close();
    const QString source = dir.filePath(QStringLiteral("source.txt"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new");
    }
    Pancopyfile(source, target);
    // kept is reopened after close, so readAll reads the new contents from the start.
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("new"));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub1")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub2")));
    QStringList names{QStringLiteral("keep")};
    // ReadDirectoryNames appends subdirectory names to the list it is given and returns how many
    // it found (2), not the list's length (3). The order is not fixed, so the list is sorted
    // before comparing.
    EXPECT_EQ(ReadDirectoryNames(dir.path(), names), 2);
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("keep"), QStringLiteral("sub1"), QStringLiteral("sub2")}));
}

TEST(UnitUtilitiesTest, OneInstanceHoldsTheLock) {
    // The process id in the name keeps this lock apart from other test processes.
    const QString name = QStringLiteral("palven-test-instance-%1").arg(QCoreApplication::applicationPid());
    // The first call takes the lock. A later call from the same holder must also not count as a
    // second instance.
    EXPECT_FALSE(isNextInstance(name));
    EXPECT_FALSE(isNextInstance(name)) << "the holder itself is no second instance";
    QLockFile other(MutexHandle->fileName());
    // While MutexHandle holds its lock file, another QLockFile on the same file fails at once with
    // a zero timeout.
    EXPECT_FALSE(other.tryLock(0));
    void *found = nullptr;
    // With a null first argument, EnumApps returns true and leaves found at nullptr.
    EXPECT_TRUE(EnumApps(nullptr, &found));
    EXPECT_EQ(found, nullptr);
    // Resetting MutexHandle ends the hold on the lock, so it does not outlive this test.
    MutexHandle.reset();
}

} // namespace
