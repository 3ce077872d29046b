// The "property" entry and the exchange archives (".kwt", ".kwm") built on it.

#include "ExchangeArchive.h"

#include "EProjectError.h"
#include "KArchiver.h"
#include "Gb18030.h"
#include "PeakMemory.h"
#include "SketchFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ExchangeProperty, WritesThreeLinesAndReadsThemBack) {
    const ExchangeProperty written{3203.5, 12, QStringLiteral("检验批 1=a")};
    const QByteArray bytes = ExchangeArchive::PropertyBytes(written);
    EXPECT_EQ(bytes, Gb18030::encode(QStringLiteral("parent=3203.5\r\norigin=12\r\ntitle=检验批 1=a\r\n")));

    const ExchangeProperty read = ExchangeArchive::ReadProperty(bytes);
    EXPECT_EQ(read.parent, 3203.5);
    EXPECT_EQ(read.origin, 12);
    EXPECT_EQ(read.title, written.title);
}

TEST(ExchangeProperty, ReaderToleratesCaseMissingLinesAndBadKeys) {
    struct Case {
        const char *text;
        double parent, origin;
        const char *title;
    } const cases[] = {
        {"TITLE=x\nParent=7\nORIGIN=0.1", 7, 0.1, "x"},
        {"parent=7\r\n", 7, 0, ""},             // no origin, no title
        {"parent=abc\r\norigin=1,5\r\ntitle=\r\n", 0, 0, ""},
        {"", 0, 0, ""},
        {"parent=1\r\nparent=2\r\n", 1, 0, ""}, // the first line wins
    };
    for (const Case &c : cases) {
        const ExchangeProperty p = ExchangeArchive::ReadProperty(QByteArray(c.text));
        EXPECT_EQ(p.parent, c.parent) << c.text;
        EXPECT_EQ(p.origin, c.origin) << c.text;
        EXPECT_EQ(p.title, QString::fromUtf8(c.title)) << c.text;
    }
}

TEST(ExchangeArchive, RoundTripFindsTheWorkbookByMask) {
    QTemporaryDir dir;
    const QString kwt = dir.filePath(QStringLiteral("a.kwt"));
    const QString kwm = dir.filePath(QStringLiteral("b.kwm"));
    ExchangeArchive::Write(kwt, QStringLiteral("4711.cll"), "workbook", {1, 2, QStringLiteral("表")});
    ExchangeArchive::Write(kwm, ExchangeArchive::TemplateEntry, "template", {3, 4, QStringLiteral("模板")});

    QByteArray workbook;
    ExchangeProperty property;
    ASSERT_TRUE(ExchangeArchive::Read(kwt, ExchangeArchive::WorksheetMask, workbook, property));
    EXPECT_EQ(workbook, "workbook");
    EXPECT_EQ(property.title, QStringLiteral("表"));
    ASSERT_TRUE(ExchangeArchive::Read(kwm, ExchangeArchive::TemplateEntry, workbook, property));
    EXPECT_EQ(workbook, "template");
    EXPECT_EQ(property.origin, 4);
    // A template archive has no "*.cll" entry, a worksheet archive no "cell".
    EXPECT_FALSE(ExchangeArchive::Read(kwm, ExchangeArchive::WorksheetMask, workbook, property));
    EXPECT_FALSE(ExchangeArchive::Read(kwt, ExchangeArchive::TemplateEntry, workbook, property));

    // No "property" entry.
    const QString bare = dir.filePath(QStringLiteral("c.kwt"));
    {
        TKArchiver archive;
        archive.FileName = bare;
        archive.OpenArchive(KAR::fmCreate);
        archive.AddFromString(QStringLiteral("1.cll"), "x", 0x20);
        archive.CloseArchive();
    }
    EXPECT_FALSE(ExchangeArchive::Read(bare, ExchangeArchive::WorksheetMask, workbook, property));
}

TEST(ExchangeArchive, FailedWriteLeavesTheTargetAndNoTemporaryFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.kwt"));
    ExchangeArchive::Write(target, QStringLiteral("1.cll"), "old", {});
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // A folder of the target's name cannot be replaced by a file.
    const QString folderTarget = dir.filePath(QStringLiteral("folder.kwt"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.kwt")));
    QDir(folderTarget).mkdir(QStringLiteral("inside"));
    EXPECT_ANY_THROW(ExchangeArchive::Write(folderTarget, QStringLiteral("1.cll"), "new", {}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a.kwt")});

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// A worksheet archive whose workbook inflates beyond what is read into
// memory is called damaged, naming the file and the entry; nothing is read.
TEST(ExchangeArchive, AnOversizedEntryIsCalledDamaged) {
    QTemporaryDir dir;
    const QString kwt = dir.filePath(QStringLiteral("huge-workbook.kwt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PALVEN_SOURCE_DIR "/tests/archive/data/huge-workbook.kwt"), kwt));
    QByteArray workbook("kept");
    ExchangeProperty property;
    ExchangeArchive::Sketches sketches;
    try {
        ExchangeArchive::Read(kwt, ExchangeArchive::WorksheetMask, workbook, property, &sketches);
        ADD_FAILURE() << "the archive was read";
    } catch (const EProjectError &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("文件“huge-workbook.kwt”已损坏：其中的“huge.cll”解开后大于 64 MB，不能读取。"));
    }
    EXPECT_EQ(workbook, "kept");
}

// A worksheet archive with a small workbook and sketches of the sizes
// given, each all zeros (they compress to almost nothing).
QString SketchArchive(const QTemporaryDir &dir, const QString &name, const QList<qint64> &sizes) {
    const QString path = dir.filePath(name);
    TKArchiver archive;
    archive.FileName = path;
    archive.OpenArchive(KAR::fmCreate);
    archive.BeginUpdate();
    archive.AddFromString(QStringLiteral("4711.cll"), "workbook", 0x20);
    archive.AddFromString(ExchangeArchive::PropertyEntry, ExchangeArchive::PropertyBytes({1, 2, QStringLiteral("草图")}),
                          0x20);
    for (int i = 0; i < sizes.size(); ++i)
        archive.AddFromString(ExchangeArchive::SketchPrefix + QStringLiteral("0!A%1").arg(i + 1),
                              QByteArray(sizes[i], '\0'), 0x20);
    archive.EndUpdate();
    archive.CloseArchive();
    return path;
}

// An archive whose sketches inflate beyond what a sketch may be, or beyond
// what one read takes all together, is called damaged before anything of
// it is decoded: the refusal takes no memory for them, and the sketches
// of a sound archive still read.
TEST(ExchangeArchive, SketchesAreWeighedBeforeTheyAreRead) {
    constexpr qint64 MiB = 1024 * 1024;
    static_assert(SketchFiles::MaxFileSize == 16 * MiB);
    QTemporaryDir dir;
    const struct {
        const char *name;
        QList<qint64> sizes;
        QString refusal; // empty: read
    } cases[] = {
        {"sound.kwt", {100, 5000}, QString()},
        {"one-too-large.kwt", {100, 17 * MiB},
         QStringLiteral("文件“one-too-large.kwt”已损坏：其中的“sketch!0!A2”解开后大于 16 MB，不能读取。")},
        {"many-large.kwt", QList<qint64>(8, 15 * MiB),
         QStringLiteral("文件“many-large.kwt”已损坏：其中的内容解开后共大于 64 MB，不能读取。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString kwt = SketchArchive(dir, QString::fromLatin1(c.name), c.sizes);
        QByteArray workbook("kept");
        ExchangeProperty property;
        ExchangeArchive::Sketches sketches;
        const long before = PeakMemory::restart();
        try {
            EXPECT_TRUE(ExchangeArchive::Read(kwt, ExchangeArchive::WorksheetMask, workbook, property, &sketches));
            EXPECT_TRUE(c.refusal.isEmpty()) << "the archive was read";
            ASSERT_EQ(sketches.size(), size_t(c.sizes.size()));
            EXPECT_EQ(sketches.at(QStringLiteral("0!A2")), QByteArray(c.sizes[1], '\0'));
            EXPECT_EQ(workbook, "workbook");
        } catch (const EProjectError &e) {
            EXPECT_EQ(e.Message(), c.refusal);
            EXPECT_EQ(workbook, "kept");
            EXPECT_TRUE(sketches.empty());
            if (before >= 0) {
                EXPECT_LT(PeakMemory::statusKb("VmHWM") - before, 16 * 1024) << "KiB taken by the refusal";
            }
        }
    }
}

} // namespace
