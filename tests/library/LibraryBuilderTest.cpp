// The builder on small sources: the sheet vocabulary, the checks on keys,
// a build that fails leaving the previous library in place, and builds
// that repeat exactly.

#include "FormGrid.h"
#include "FormLayouts.h"
#include "LibraryBuilder.h"
#include "LibrarySource.h"

#include "CllCodec.h"
#include "TQuery.h"
#include "Workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Malformed JSON gives an empty object, not an error.
QJsonObject parse(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Returns the message of a std::exception that f throws, or an empty string when f returns
// normally. Tests search the result with find, so a test whose code throws nothing fails on npos.
// Exceptions not derived from std::exception propagate.
std::string errorOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

// A small source tree: two roots, a folder, three templates and a folder
// of outside files.
class SmallSource {
public:
    // Root 01 has key 1 and base 100. It holds a folder with a sub-division record marked yxLast
    // and an inspection template with samples, cell samples and remarks. Root 02 has key 2 and
    // base 200, with a record template and a folder of outside files.
    SmallSource() {
        QDir(dir.path()).mkpath("specialities");
        write("tips.json", R"([{"title":"提示","content":"第一条提示的内容。"}])");
        write("remarks.json", R"([["合格。","合格"]])");
        write("sysdoc.json", R"([{"folder":"规范","children":[{"title":"条文","content":["第一行","第二行"]}]}])");
        write("cellsamples.json", R"(["库中示范"])");
        write("specialities/01.json", R"({"root":"甲","pt":1,"base":100,"children":[
            {"folder":"分部","base":100,"children":[
              {"t":"统表1-01_分部工程质量验收记录","yxLast":true,"form":{"kind":"division"}},
              {"t":"01_土方开挖工程检验批质量验收记录","form":{"kind":"inspection","division":"地基","basis":"GB",
                "main":[["标高","-50，0",[-50,0]]],"general":[["平整度","±20",[-20,20]]]},
               "samples":[{"values":{"E10":"-10","L6":"一段"}}],
               "cellSamples":{"@remark1":["示范一"]},"remarks":{"@remark2":[["同意。","合格"]]}}]}]})");
        write("specialities/02.json", R"({"root":"乙","pt":2,"base":200,"children":[
            {"t":"记录","form":{"kind":"record","fields":[["工程名称",{"bind":"工程名称"}]],"sections":[{"label":"内容"}],"signs":["甲","乙"]}},
            {"folder":"外部文件","outside":true}]})");
    }
    void write(const QString &name, const char *text) {
        QFile f(dir.filePath(name));
        // ASSERT_TRUE inside a void helper returns from write only; the test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir;
};

// Runs select against the tables in folder and gives one string per row, with the fields joined by
// '|' in query order.
QStringList tableRows(const QString &folder, const QString &select) {
    TQuery q;
    q.SetDatabaseName(folder);
    q.SQL().Add(select);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList f;
        for (int i = 0; i < q.FieldCount(); ++i)
            f << q.Fields(i)->AsString();
        out << f.join('|');
    }
    return out;
}

} // namespace

TEST(FormGridJson, PlacesCellsAroundBlocksFromRowsAbove) {
    // Four columns of width 10. Row 1 is 30 high. Row 2 has no h, and its height of 22 below is
    // the default.
    const FormGrid g = FormGrid::fromJson(parse(R"({"cols":[10,10,10,10],"rows":[
        {"h":30,"cells":[{"t":"甲","rspan":2},{"t":"乙","span":2},"丙"]},
        {"cells":[{"in":true,"rep":2,"max":5},{"t":"丁","at":"D"}]}]})"));
    ASSERT_EQ(g.rows(), 2);
    EXPECT_EQ(g.rowHeights, QVector<int>({30, 22}));
    ASSERT_NE(g.cellAt(4, 1), nullptr);
    EXPECT_EQ(g.cellAt(4, 1)->text, "丙");
    // Row 2 starts right of the block that row 1 spans down.
    const GridCell *b2 = g.cellAt(2, 2);
    ASSERT_NE(b2, nullptr);
    EXPECT_FALSE(b2->readOnly);
    // A cell's "max" key becomes a note whose value is the bracketed number.
    EXPECT_EQ(b2->noteValue("max"), "[5]");
    ASSERT_NE(g.cellAt(3, 2), nullptr);
    EXPECT_EQ(g.cellAt(4, 2)->text, "丁");
    // A covered position resolves to the cell that spans down over it.
    EXPECT_EQ(g.cellCovering(1, 2), g.cellAt(1, 1));
}

TEST(FormGridJson, MistakesNameTheirCell) {
    const struct {
        const char *json;
        const char *error;
    } cases[] = {
        {R"({"cols":[10,10],"rows":[{"cells":[{"t":"a","span":3}]}]})", "A1 (3x1) lies outside"},
        {R"({"cols":[10,10],"rows":[{"cells":[{"t":"a","zz":1}]}]})", "A1: unknown cell key \"zz\""},
        {R"({"cols":[10,10],"rows":[{"cells":[{"look":"huge"}]}]})", "A1: unknown look"},
        {R"({"cols":[],"rows":[]})", "without columns"},
    };
    // Each mistake's message names the cell label A1 or the missing columns.
    for (const auto &k : cases)
        EXPECT_NE(errorOf([&] { FormGrid::fromJson(parse(k.json)); }).find(k.error), std::string::npos) << k.json;
    FormGrid g;
    g.colWidths = {10, 10};
    g.addRow(20);
    GridCell a;
    a.colSpan = 2;
    // Cell a fills A1:B1, so b, placed in column 2 of the same row, clashes with it.
    g.place(a);
    GridCell b;
    b.col = 2;
    EXPECT_NE(errorOf([&] { g.place(b); }).find("B1 overlaps A1"), std::string::npos);
}

TEST(FormGridLabels, ColumnNamesAndLabelsRoundTrip) {
    // 26, 27, 52 and 703 cross the letter boundaries Z to AA, AZ to BA and ZZ to AAA.
    for (int col : {1, 2, 26, 27, 52, 703}) {
        int c = 0, r = 0;
        ASSERT_TRUE(FormGrid::parseLabel(FormGrid::cellLabel(col, 12), c, r));
        EXPECT_EQ(c, col);
        EXPECT_EQ(r, 12);
    }
    int c, r;
    EXPECT_FALSE(FormGrid::parseLabel("12", c, r));
    // A label needs letters and a row of 1 or more.
    EXPECT_FALSE(FormGrid::parseLabel("A0", c, r));
}

TEST(InspectionLayout, MeasuredCellsCarryTheirLimitsAndDesignCellsSetThem) {
    const FormGrid g = FormLayouts::inspection("01_某检验批质量验收记录", parse(R"({"division":"甲","basis":"乙",
        "main":[["标高","-50，0",[-50,0]],["坡率","设计要求"]],
        "general":[["间距","",{"design":[-5,10]}],["截面","",{"ref":[-5,10]}],["偏位","≤20",[null,20]]]})"));
    // Rows 10 and 11 hold the main items, 12 to 14 the general ones.
    const GridCell *m = g.cellAt(5, 10);
    ASSERT_NE(m, nullptr);
    // The limits "-50，0" with [-50, 0] become the max and min notes of the first record cell, E10.
    EXPECT_EQ(m->noteValue("max"), "[0]");
    EXPECT_EQ(m->noteValue("min"), "[-50]");
    // "设计要求" without a rule is a checked item whose record cell spans the 10 columns E to N.
    EXPECT_EQ(g.cellAt(5, 11)->colSpan, 10) << "a checked item has one record cell";
    EXPECT_EQ(g.cellAt(5, 11)->cellType, 3);
    // A design rule leaves the requirement cell D12 writable and sets the limits of E12:N12 from
    // its value: [-5, 10] gives {D12}-5 and {D12}+10.
    EXPECT_EQ(g.cellAt(4, 12)->noteValue("SetMax"), "E12:N12;{D12}+10");
    EXPECT_EQ(g.cellAt(4, 12)->noteValue("SetMin"), "E12:N12;{D12}-5");
    EXPECT_FALSE(g.cellAt(4, 12)->readOnly);
    // A reference rule writes the formulas into the notes of each record cell, here N13, with the
    // requirement cell as $D13.
    EXPECT_EQ(g.cellAt(14, 13)->noteValue("max"), "[$D13+10]");
    EXPECT_EQ(g.cellAt(14, 13)->noteValue("min"), "[$D13-5]");
    EXPECT_EQ(g.cellAt(5, 14)->noteValue("max"), "[20]");
    // [null, 20] leaves the lower side open, so no min note is written.
    EXPECT_TRUE(g.cellAt(5, 14)->noteValue("min").isEmpty());
    EXPECT_EQ(g.cellAt(1, 10)->rowSpan, 2);
    EXPECT_EQ(g.cellAt(1, 10)->text, "主控项目");
}

// Bounds of design and reference rules: a side left open, and a formula of
// the requirement cell's value.
TEST(InspectionLayout, DesignAndReferenceBoundsMayBeOpenOrFormulas) {
    const FormGrid g = FormLayouts::inspection("01_某检验批质量验收记录", parse(R"json({"division":"甲","basis":"乙",
        "main":[["厚度","",{"design":["IF({}>80,{}-4,{}*0.95)",null]}],["宽度","",{"design":[-10,null]}],
                ["截面","",{"ref":[null,10]}],["坡","",{"ref":["{}*0.9","{}*1.1"]}]]})json"));
    const GridCell *thickness = g.cellAt(4, 10);
    ASSERT_NE(thickness, nullptr);
    // Every {} in a formula becomes {D10}, and a null bound writes no note for that side.
    EXPECT_EQ(thickness->noteValue("SetMin"), "E10:N10;IF({D10}>80,{D10}-4,{D10}*0.95)");
    EXPECT_TRUE(thickness->noteValue("SetMax").isEmpty());
    EXPECT_EQ(g.cellAt(4, 11)->noteValue("SetMin"), "E11:N11;{D11}-10");
    EXPECT_TRUE(g.cellAt(4, 11)->noteValue("SetMax").isEmpty());
    // A reference rule open at the bottom writes only max, as in I12.
    EXPECT_EQ(g.cellAt(9, 12)->noteValue("max"), "[$D12+10]");
    EXPECT_TRUE(g.cellAt(9, 12)->noteValue("min").isEmpty());
    EXPECT_EQ(g.cellAt(5, 13)->noteValue("min"), "[$D13*0.9]");
    EXPECT_EQ(g.cellAt(5, 13)->noteValue("max"), "[$D13*1.1]");
}

// A requirement that reads as a numeric limit needs a rule that judges the
// values typed against it: a row without one is refused, named by file,
// template and row, unless it says that its requirement is text.
TEST(LibrarySourceChecks, ALimitWithoutARuleIsRefusedUnlessTheRowSaysItIsText) {
    // %1 is filled with each case's rule text, appended to the last general row, whose requirement
    // "≥0.6" reads as a numeric limit.
    const QString root = QStringLiteral(R"({"root":"甲","pt":1,"children":[
        {"t":"07070101_接地装置安装工程检验批质量验收记录","form":{"kind":"inspection","division":"电气","basis":"GB",
         "main":[["接地装置的接地电阻值","符合设计要求"]],
         "general":[["热镀锌层","完整"],["接地极顶面埋设深度（m）","≥0.6"%1]]}}]})");
    const struct {
        const char *rule;
        bool refused;
    } cases[] = {
        {"", true},
        {R"(,null)", true},
        {R"(,{"requirement":"text"})", false},
        {R"(,{"text":true})", false},
        {R"(,[0.6,null])", false},
        {R"(,{"design":[0,null]})", false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.rule);
        SmallSource src;
        // Only root 01 is loaded, so any error comes from this template.
        QFile::remove(src.dir.filePath("specialities/02.json"));
        src.write("specialities/01.json", root.arg(QString::fromUtf8(k.rule)).toUtf8().constData());
        const std::string error = errorOf([&] { LibrarySource::load(src.dir.path()); });
        if (!k.refused) {
            EXPECT_EQ(error, "");
            continue;
        }
        // The message must name the file, the template, the section with its row number and item,
        // and the requirement text.
        for (const char *part : {"specialities/01.json", "template \"07070101_接地装置安装工程检验批质量验收记录\"",
                                 "一般项目 row 2 \"接地极顶面埋设深度（m）\"", "\"≥0.6\" reads as a numeric limit"})
            EXPECT_NE(error.find(part), std::string::npos) << part << " in " << error;
    }
}

TEST(LibrarySourceChecks, WhatReadsAsANumericLimit) {
    // Signs, ranges, fractions and units count, even with words around the numbers.
    for (const char *limit : {"≥0.6", "≤5%", "≤5mm", "±20", "5", "+4，-5", "-50，0", "0～3.0", "140±5", "≤1/100",
                              "最优含水量±2%", "允许偏差-10mm", "馈电线路≥0.5，二次回路≥1", "主观评价不低于4分",
                              "接地电阻≤4Ω", "铜芯≥1mm²", "≥2倍宽度，三面施焊", "正偏差不限，负偏差5%且≤4mm",
                              "±0.3%且不反坡", "不大于 20", "≥0.5MΩ"})
        EXPECT_TRUE(LibrarySource::readsAsNumericLimit(QString::fromUtf8(limit))) << limit;
    // Text with a number inside, such as a clause, rating or sampling rate, does not count, and
    // neither does an empty string.
    for (const char *text : {"", "符合设计要求", "不小于设计值", "设计要求MU", "符合规范第5.2.3条", "不低于IP65",
                             "5倍灯具重量恒定均布载荷15min无变形", "满水15min水面下降后再灌满观察5min，液面不降",
                             "通球率100%", "按10%抽检", "有测试点，标识清晰"})
        EXPECT_FALSE(LibrarySource::readsAsNumericLimit(QString::fromUtf8(text))) << text;
}

TEST(LibrarySourceChecks, KeysAndOrderMistakesAreRefused) {
    const struct {
        const char *root;
        const char *error;
    } cases[] = {
        {R"({"root":"甲","pt":1,"children":[{"folder":"a","pt":50},{"folder":"b","pt":40}]})", "larger key than the sibling"},
        {R"({"root":"甲","pt":1,"children":[{"folder":"a","pt":50},{"folder":"b","pt":50}]})", "used twice"},
        {R"({"root":"甲","pt":1,"children":[{"t":"x"}]})", "has no form"},
        {R"({"root":"甲","base":3})", "needs a key"},
        {R"({"root":"甲","pt":1,"base":2.5,"children":[{"folder":"a","base":2.5}]})", "fractional keys"},
        {R"({"root":"甲","pt":1,"children":[{"folder":"外部文件","outside":true,"children":[{"folder":"b"}]}]})",
         "\"外部文件\" cannot have children"},
    };
    for (const auto &k : cases) {
        SmallSource src;
        QFile::remove(src.dir.filePath("specialities/02.json"));
        src.write("specialities/01.json", k.root);
        EXPECT_NE(errorOf([&] { LibrarySource::load(src.dir.path()); }).find(k.error), std::string::npos) << k.root;
    }
}

TEST(LibrarySourceChecks, KeysFollowTheSourceOrder) {
    SmallSource src;
    const LibrarySource s = LibrarySource::load(src.dir.path());
    QStringList keys;
    for (int i : s.tableOrder(false))
        keys << QString::number(s.nodes[i].pt) + ":" + s.nodes[i].title.left(4);
    // Roots come first by key, then each root's nodes in source order.
    EXPECT_EQ(keys, QStringList({"1:甲", "2:乙", "100:分部", "101:统表1-", "102:01_土", "201:记录", "202:外部文件"}));
    // The regional library moves the sub-division record behind its siblings.
    QStringList yx;
    for (int i : s.tableOrder(true))
        yx << QString::number(s.nodes[i].ptYx);
    // The yxLast record moves from 101 to 103, behind its sibling at 102.
    EXPECT_EQ(yx, QStringList({"1", "2", "100", "102", "103", "201", "202"}));
    // A template's file name is "T" and its key.
    EXPECT_EQ(s.nodes[s.templates().first()].fileName, "T101");
}

// Folders are type 1 in the library and the pattern, a folder of outside
// files type 3 in both, templates 0 and 2.
TEST(LibraryBuild, RecordTypesSayWhatANodeIs) {
    SmallSource src;
    QTemporaryDir out;
    // The build writes into a lib folder under the output path.
    LibraryBuilder(LibrarySource::load(src.dir.path()), "pw").build(out.path());
    // tarvelin.DB marks templates with 0 and vivo.DB with 2; both use 1 for folders and 3 for the
    // outside-files folder.
    for (const auto &[table, templateType] : {std::pair{"tarvelin.DB", "0"}, std::pair{"vivo.DB", "2"}}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(tableRows(out.filePath("lib"), QStringLiteral("select Title,Type from %1 where Fpt=2").arg(table)),
                  QStringList({QStringLiteral("记录|") + templateType, "外部文件|3"}));
        EXPECT_EQ(tableRows(out.filePath("lib"), QStringLiteral("select Type from %1 where Pt=100").arg(table)),
                  QStringList{"1"});
    }
}

TEST(LibraryBuild, FailingBuildLeavesThePreviousLibraryAndKeepsUserSamples) {
    SmallSource src;
    QTemporaryDir out;
    LibraryBuilder(LibrarySource::load(src.dir.path()), "pw").build(out.path());
    ASSERT_TRUE(QFile::exists(out.filePath("lib/tarvelin.DB")));
    // A user sample file is added to see whether a later build keeps it.
    QFile user(out.filePath("lib/UserSample.db"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("user's own");
    user.close();

    // A form mistake found halfway: nothing changes. A form wider than the
    // page between its margins is one.
    const struct {
        const char *source, *error;
    } mistakes[] = {
        {R"({"root":"乙","pt":2,"base":200,"children":[{"t":"坏","form":{"kind":"nope"}}]})", "unknown form kind"},
        {R"({"root":"乙","pt":2,"base":200,"children":[{"t":"宽","form":{"kind":"grid","label":"宽表",
            "cols":[340,341],"rows":[["a","b"]]}}]})",
         "宽: sheet \"宽表\" is wider than the page"},
    };
    for (const auto &m : mistakes) {
        src.write("specialities/02.json", m.source);
        EXPECT_NE(errorOf([&] { LibraryBuilder(LibrarySource::load(src.dir.path()), "pw").build(out.path()); })
                      .find(m.error),
                  std::string::npos)
            << m.error;
        // The previous library stays: T201.cll from the first build still exists.
        EXPECT_TRUE(QFile::exists(out.filePath("lib/T201.cll")));
        // Only img and lib remain, so a failed build leaves no working folder behind.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"img", "lib"}));
    }

    // A good build replaces the library and carries the user's samples over.
    src.write("specialities/02.json", R"({"root":"乙","pt":2,"base":300,"children":[
        {"t":"记录","form":{"kind":"record","fields":[],"sections":[]}}]})");
    LibraryBuilder(LibrarySource::load(src.dir.path()), "pw").build(out.path());
    EXPECT_FALSE(QFile::exists(out.filePath("lib/T201.cll")));
    EXPECT_TRUE(QFile::exists(out.filePath("lib/T301.cll")));
    QFile kept(out.filePath("lib/UserSample.db"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "user's own");
}

TEST(LibraryBuild, RepeatedBuildsWriteTheSameLibrary) {
    SmallSource src;
    const LibrarySource s = LibrarySource::load(src.dir.path());
    QTemporaryDir a, b;
    LibraryBuilder(s, "pw").build(a.path());
    LibraryBuilder(s, "pw").build(b.path());
    // The tree table is compared on named columns; the other tables are compared whole.
    const QStringList selects{"select Pt,Fpt,Title,Type,Jj,Deleted,FileName,OriginPt,tips from tarvelin.DB",
                              "select * from vivo_yx.DB", "select * from remark.db", "select * from CellSampleIndex.db",
                              "select * from CellSample.db", "select * from SysSample.db", "select * from tips.db",
                              "select * from sysdoc.db"};
    for (const QString &select : selects)
        EXPECT_EQ(tableRows(a.filePath("lib"), select), tableRows(b.filePath("lib"), select)) << select.toStdString();
    // Workbooks are sealed under a fresh salt each time; their content is the same.
    for (const QString &name : QDir(a.filePath("lib")).entryList({"*.cll"})) {
        Workbook wa, wb;
        ASSERT_EQ(CllCodec::load(a.filePath("lib/" + name), "pw", wa), CllCodec::Ok) << name.toStdString();
        ASSERT_EQ(CllCodec::load(b.filePath("lib/" + name), "pw", wb), CllCodec::Ok);
        // The files differ by their salt, so they are opened with the password and their payloads
        // compared.
        EXPECT_EQ(CllCodec::encodePayload(wa), CllCodec::encodePayload(wb)) << name.toStdString();
    }
    EXPECT_EQ(QDir(a.filePath("lib")).entryList(), QDir(b.filePath("lib")).entryList());
    // The single sample of template 102 is shipped as S102_1.
    EXPECT_EQ(tableRows(a.filePath("lib"), "select SampleFileName from SysSample.db"), QStringList({"S102_1"}));
    // The program makes the user sample table; a build ships none.
    EXPECT_FALSE(QFile::exists(a.filePath("lib/UserSample.db")));
}
