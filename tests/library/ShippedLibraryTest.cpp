// The library the build ships: its tables open through the table layer, the
// keys and the speciality roots are what the program reads, every template
// workbook opens with the built-in password only, and the templates carry
// the cells the evaluation, the summaries and the worksheet features use.

#include "LibraryFixture.h"

#include "CllCodec.h"
#include "DocumentPassword.h"
#include "TCell.h"
#include "TTable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <map>

namespace {

// The library and pattern trees together with their _yx counterparts. Tests looping over this list
// must hold for all four tables.
const QStringList kTreeTables{"tarvelin.DB", "vivo.DB", "tarvelin_yx.DB", "vivo_yx.DB"};

// A file that cannot be opened yields empty bytes, so comparing it with a record's content fails
// instead of throwing.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A note value of a cell, by name (any case), as the program reads notes.
QString noteValue(const TCell &cell, int c, int r, int s, const QString &name) {
    // Accepts CR LF, a lone CR or a lone LF between lines, unlike the stored-form split. The first
    // matching line wins.
    const QStringList lines = cell.GetCellNote(c, r, s).split(QRegularExpression("\r\n|\r|\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const int eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

} // namespace

class ShippedLibrary : public LibraryFixture {};

TEST_F(ShippedLibrary, TreeTablesHaveUniqueKeysAndReachableParents) {
    for (const QString &table : kTreeTables) {
        SCOPED_TRACE(table.toStdString());
        const QVector<TreeRecord> records = treeRecords(table);
        ASSERT_GT(records.size(), 100);
        QSet<double> keys;
        double previous = -1;
        // treeRecords keeps table order, so strictly rising pt both rules out duplicate keys and
        // shows the table is sorted by key. previous starts at -1, so a key of 0 would still pass.
        for (const TreeRecord &r : records) {
            EXPECT_FALSE(keys.contains(r.pt)) << r.pt;
            EXPECT_GT(r.pt, previous) << "records come in key order";
            keys.insert(r.pt);
            previous = r.pt;
        }
        // This second pass runs once all keys are known. Each parent must exist and sort before
        // its child, and originPt must equal the record's own key in every one of these tables.
        for (const TreeRecord &r : records) {
            EXPECT_TRUE(r.fpt == 0 || keys.contains(r.fpt)) << r.title.toStdString();
            EXPECT_TRUE(r.fpt == 0 || r.fpt < r.pt) << "a parent sorts before its child: " << r.title.toStdString();
            EXPECT_EQ(r.originPt, r.pt) << r.title.toStdString();
            EXPECT_FALSE(r.title.trimmed().isEmpty());
        }
    }
}

TEST_F(ShippedLibrary, RootsComeInTheNavigatorsOrder) {
    for (const QString &table : kTreeTables) {
        SCOPED_TRACE(table.toStdString());
        TTable t;
        t.SetDatabaseName(lib());
        t.SetTableName(table);
        t.Open();
        // The filter fpt=0 leaves only the roots in table order. Each root must be a folder (Type
        // 1), and their titles must equal RootTitles, order included.
        t.SetFilter("fpt=0");
        t.SetFiltered(true);
        QStringList titles;
        for (t.First(); !t.Eof(); t.Next()) {
            titles << t.FieldByName("Title")->AsString();
            EXPECT_EQ(t.FieldByName("Type")->AsInteger(), 1);
        }
        EXPECT_EQ(titles, RootTitles());
    }
}

TEST_F(ShippedLibrary, LibraryTemplatesAreTypeZeroAndPatternNodesTypeTwo) {
    const QVector<TreeRecord> library = treeRecords("tarvelin.DB");
    const QVector<TreeRecord> pattern = treeRecords("vivo.DB");
    // Both tables are walked in step by position. Equal sizes plus equal pt, fpt and title at each
    // index mean the pattern mirrors the library record for record.
    ASSERT_EQ(library.size(), pattern.size());
    for (int i = 0; i < library.size(); ++i) {
        const TreeRecord &l = library[i], &p = pattern[i];
        SCOPED_TRACE(l.title.toStdString());
        EXPECT_EQ(p.pt, l.pt);
        EXPECT_EQ(p.fpt, l.fpt);
        EXPECT_EQ(p.title, l.title);
        // The pattern's template nodes reach their library record by OriginPt.
        EXPECT_EQ(p.originPt, l.pt);
        // A library template (0) appears as type 2 in the pattern and names a workbook file. Any
        // other record keeps its type in both tables and has no file.
        if (l.type == 0) {
            EXPECT_EQ(p.type, 2);
            EXPECT_FALSE(l.fileName.isEmpty());
        } else {
            // Folders (1) and folders of outside files (3) alike in both.
            EXPECT_TRUE(l.type == 1 || l.type == 3) << l.type;
            EXPECT_EQ(p.type, l.type);
            EXPECT_TRUE(l.fileName.isEmpty());
        }
    }
}

// Every speciality ends with one folder of outside files, where a project
// brings its own documents in; it is empty in the library, and no other
// folder is one.
TEST_F(ShippedLibrary, EverySpecialityEndsWithAFolderOfOutsideFiles) {
    for (const QString &table : kTreeTables) {
        SCOPED_TRACE(table.toStdString());
        const QVector<TreeRecord> records = treeRecords(table);
        // Maps each parent key to its children in table order, with key 0 collecting the roots.
        // std::map operator[] inserts an empty list for an unseen key, so asking for a leaf's
        // children gives an empty list.
        std::map<double, QVector<TreeRecord>> children;
        QSet<double> outside;
        for (const TreeRecord &r : records) {
            children[r.fpt] << r;
            if (r.type == 3)
                outside.insert(r.pt);
        }
        QStringList roots;
        for (const TreeRecord &root : children[0]) {
            roots << root.title;
            // The last child of each root must be an empty type 3 folder with the fixed title.
            // Removing it from the outside set leaves only type 3 folders found anywhere else, and
            // there must be none.
            const QVector<TreeRecord> &list = children[root.pt];
            ASSERT_FALSE(list.isEmpty()) << root.title.toStdString();
            EXPECT_EQ(list.last().type, 3) << root.title.toStdString();
            EXPECT_EQ(list.last().title, "外部文件");
            EXPECT_TRUE(children[list.last().pt].isEmpty());
            outside.remove(list.last().pt);
        }
        EXPECT_EQ(roots, RootTitles());
        EXPECT_TRUE(outside.isEmpty()) << "outside-file folders elsewhere: " << outside.size();
    }
}

TEST_F(ShippedLibrary, KeysAreWholeNumbersExceptTheTwoEvaluationHalves) {
    for (const TreeRecord &r : treeRecords("tarvelin.DB")) {
        // Doubles, truncates, halves and truncates again. 3204 gives 6408, then 3204 and 3204, so
        // it is whole. 3203.5 gives 6407, then 3203.5 and 3203, so it is not whole. Only the two
        // listed keys may be non-whole, and they must be.
        const bool whole = std::trunc(std::trunc(r.pt * 2) / 2) == r.pt;
        EXPECT_EQ(whole, r.pt != 3203.5 && r.pt != 3211.5) << r.pt;
    }
}

TEST_F(ShippedLibrary, EveryTemplateWorkbookOpensWithTheBuiltInPasswordOnly) {
    const QString password = GetDocumentPassword();
    int templates = 0;
    // Content blobs are read here so that each record's stored bytes can be compared with its .cll
    // file.
    for (const TreeRecord &r : treeRecords("tarvelin.DB", true)) {
        if (r.type != 0)
            continue;
        ++templates;
        SCOPED_TRACE(r.title.toStdString());
        const QString path = lib() + '/' + r.fileName + ".cll";
        EXPECT_EQ(r.content, fileBytes(path)) << "the record's content is the workbook file";
        TCell cell;
        EXPECT_EQ(cell.OpenFile(path, password), 1);
        EXPECT_GT(cell.GetRows(0), 5);
        EXPECT_EQ(cell.GetCurSheet(), 0);
        TCell other;
        // Both an empty password and a wrong one must fail with WrongPassword, not open and not
        // fail some other way.
        EXPECT_EQ(other.OpenFile(path, QString()), CllCodec::WrongPassword);
        EXPECT_EQ(other.OpenFile(path, password + "x"), CllCodec::WrongPassword);
    }
    EXPECT_GE(templates, 80);
    // The regional library names the same workbooks.
    for (const TreeRecord &r : treeRecords("tarvelin_yx.DB")) {
        if (r.type == 0) {
            EXPECT_TRUE(QFile::exists(lib() + '/' + r.fileName + ".cll")) << r.fileName.toStdString();
        }
    }
}

// The tabs a clerk sees name the sheets in Chinese, in every workbook of
// the library: templates, their samples, the table of contents and the blank sheet.
TEST_F(ShippedLibrary, EverySheetTabIsNamedInChinese) {
    // Takes every .cll in the folder, not just templates. An empty label or any Latin letter in a
    // sheet label fails.
    const QStringList files = QDir(lib()).entryList({"*.cll"}, QDir::Files);
    ASSERT_GE(files.size(), 80);
    for (const QString &name : files) {
        TCell cell;
        ASSERT_EQ(cell.OpenFile(lib() + '/' + name, GetDocumentPassword()), 1) << name.toStdString();
        for (int s = 0; s < cell.GetTotalSheets(); ++s) {
            const QString label = cell.GetSheetLabel(s);
            EXPECT_FALSE(label.isEmpty()) << name.toStdString() << " sheet " << s;
            EXPECT_FALSE(label.contains(QRegularExpression("[A-Za-z]"))) << name.toStdString() << ": " << label.toStdString();
        }
    }
}

TEST_F(ShippedLibrary, TuJianHasInspectionLotsAcrossSubDivisionsWithTheirSummaries) {
    const QVector<TreeRecord> records = treeRecords("tarvelin.DB");
    std::map<double, TreeRecord> byKey;
    for (const TreeRecord &r : records)
        byKey[r.pt] = r;
    // Climbs the fpt links to the root, copying records as it goes. byKey[] on a missing key would
    // insert a default record whose fpt is 0, which ends the climb there.
    const auto rootOf = [&](TreeRecord r) {
        while (r.fpt != 0)
            r = byKey[r.fpt];
        return r.title;
    };
    QSet<double> foldersWithLots;
    int lots = 0, subItems = 0, subDivisions = 0;
    // Counts only templates under the given root, sorted by their title markers: inspection lots,
    // titles with both item-summary markers, and titles with both division-summary markers.
    for (const TreeRecord &r : records) {
        if (r.type != 0 || rootOf(r) != "土建")
            continue;
        if (r.title.contains("检验批质量验收记录")) {
            ++lots;
            foldersWithLots.insert(r.fpt);
        }
        subItems += r.title.contains("统表2") && r.title.contains("分项工程质量验收记录");
        subDivisions += r.title.contains("统表1") && r.title.contains("分部工程质量验收记录");
    }
    EXPECT_GE(lots, 12);
    EXPECT_GE(foldersWithLots.size(), 4);
    EXPECT_GE(subItems, 12);
    // One division summary per folder holding lots, so the count is by folders, not by lots.
    EXPECT_EQ(subDivisions, foldersWithLots.size());
    // Every other speciality has templates of its own.
    QSet<QString> rootsWithTemplates;
    // Each root in RootTitles must hold at least one template somewhere beneath it.
    for (const TreeRecord &r : records)
        if (r.type == 0)
            rootsWithTemplates.insert(rootOf(r));
    for (const QString &root : RootTitles())
        EXPECT_TRUE(rootsWithTemplates.contains(root)) << root.toStdString();
}

TEST_F(ShippedLibrary, RegionalLibraryPutsSubDivisionRecordsLastInTheirFolders) {
    const QVector<TreeRecord> records = treeRecords("tarvelin_yx.DB");
    std::map<double, QVector<TreeRecord>> children;
    for (const TreeRecord &r : records)
        children[r.fpt] << r;
    int moved = 0;
    // Among each parent's children, in table order, any title starting with the marker must be the
    // last child. Structured bindings need C++17.
    for (const auto &[parent, list] : children)
        for (int i = 0; i < list.size(); ++i)
            if (list[i].title.startsWith("统表1")) {
                EXPECT_EQ(i, list.size() - 1) << list[i].title.toStdString();
                ++moved;
            }
    EXPECT_GE(moved, 4);
    // At least one such record must have a key strictly between 380 and 520.
    const bool inRange = std::any_of(records.begin(), records.end(), [](const TreeRecord &r) {
        return r.title.startsWith("统表1") && r.pt > 380 && r.pt < 520;
    });
    EXPECT_TRUE(inRange) << "the region's summary rule applies to keys between 380 and 520";
}

// The cells the quality evaluation reads, per template key.
struct EvaluationCase {
    // Key of the template record opened by openTemplate.
    double key;
    // Cell labels, single cells or ranges, in the form LabelToArea parses.
    QStringList ranges;
    QStringList counted; // texts the evaluation counts; empty for a measured cell
};

// The gtest hook for printing a parameter, so failures name the template key.
void PrintTo(const EvaluationCase &k, std::ostream *os) { *os << "template " << k.key; }

class EvaluationTemplates : public LibraryFixture, public ::testing::WithParamInterface<EvaluationCase> {};

TEST_P(EvaluationTemplates, HoldEditableCellsThatOfferTheCountedTexts) {
    const EvaluationCase &k = GetParam();
    TCell cell;
    ASSERT_EQ(openTemplate(cell, k.key), 1);
    // Cells are read on the sheet the template opens on, not on a fixed sheet 0.
    const int s = cell.GetCurSheet();
    for (const QString &range : k.ranges) {
        int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        // Turns "G5:G10" into column and row bounds, both inclusive, so that range checks six
        // cells.
        ASSERT_TRUE(cell.LabelToArea(range, c1, r1, c2, r2)) << range.toStdString();
        for (int c = c1; c <= c2; ++c)
            for (int r = r1; r <= r2; ++r) {
                SCOPED_TRACE(cell.CellToLabel(c, r).toStdString());
                int m1 = 0, n1 = 0, m2 = 0, n2 = 0;
                cell.GetMergeRange(c, r, m1, n1, m2, n2);
                // Fills the first column, first row, last column and last row of the block holding
                // the cell. Each listed cell must be that block's top-left.
                EXPECT_TRUE(m1 == c && n1 == r) << "the cell read is the first of its block";
                // A case with no counted texts stands for a measured cell, and only a formula is
                // required of it.
                if (k.counted.isEmpty()) {
                    EXPECT_FALSE(cell.GetFormula(c, r, s).isEmpty()) << "the measured rate is computed";
                    continue;
                }
                // Counted cells must be of input kind 1 and start empty. Their drop-down items,
                // split at LF or CR LF, must include every counted text, and they need an
                // UnQualifiedWords note.
                EXPECT_EQ(cell.GetCellInput(c, r, s), 1);
                EXPECT_TRUE(cell.GetCellString(c, r, s).isEmpty());
                const QStringList items = cell.GetDroplistCellItemString(c, r, s).split(QRegularExpression("\r?\n"));
                for (const QString &text : k.counted)
                    EXPECT_TRUE(items.contains(text)) << text.toStdString();
                EXPECT_FALSE(noteValue(cell, c, r, s, "UnQualifiedWords").isEmpty());
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EvaluationTemplates,
    ::testing::Values(EvaluationCase{3203, {"G5:G10"}, {"不符合要求", "缺项"}},
                      EvaluationCase{3203.5, {"F5:F13"}, {"不合格"}},
                      EvaluationCase{3204, {"A19"}, {}}, EvaluationCase{3205, {"A36"}, {}},
                      EvaluationCase{3206, {"B31"}, {}},
                      EvaluationCase{3207, {"D4:D19", "D21:D24", "D26:D29", "D31:D42"}, {"不符合要求", "缺项"}},
                      EvaluationCase{3208, {"E5:N15", "E17:N25", "E27:N29"}, {"○", "×"}},
                      EvaluationCase{3211.5, {"F4:F12"}, {"不符合要求"}},
                      EvaluationCase{3212, {"F4:F17"}, {"不符合要求"}}),
    [](const ::testing::TestParamInfo<EvaluationCase> &info) {
        // Yields names such as Key3203_5 for 3203.5, since gtest names allow no dots.
        return "Key" + QString::number(info.param.key).replace('.', '_').toStdString();
    });

TEST_F(ShippedLibrary, MeasuredRatesFollowTheCountsTyped) {
    // Template key, first item row, the rate cell.
    const struct {
        double key;
        int firstRow;
        const char *rate;
    } cases[] = {{3204, 5, "A19"}, {3205, 5, "A36"}, {3206, 5, "B31"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.rate);
        TCell cell;
        ASSERT_EQ(openTemplate(cell, k.key), 1);
        int c = 0, r = 0;
        ASSERT_TRUE(cell.LabelToCell(k.rate, c, r));
        // Recalculates first, so that with nothing typed the rate reads "0".
        cell.CalculateAll();
        EXPECT_EQ(cell.GetCellString(c, r, 0), "0") << "nothing measured yet";
        // Columns 5 and 6 of the first two item rows on sheet 0 get 10 and 9, then 10 and 10.
        // After recalculation the rate must read "95".
        cell.S(5, k.firstRow, 0, "10");
        cell.S(6, k.firstRow, 0, "9");
        cell.S(5, k.firstRow + 1, 0, "10");
        cell.S(6, k.firstRow + 1, 0, "10");
        cell.CalculateAll();
        EXPECT_EQ(cell.GetCellString(c, r, 0), "95");
    }
}

TEST_F(ShippedLibrary, ScoreSheetBindsTheSevenScores) {
    TCell cell;
    ASSERT_EQ(openTemplate(cell, 3209), 1);
    QStringList bound;
    // Scans from column and row 0, each column top to bottom and columns left to right. The if
    // initialiser scopes type to the test.
    for (int c = 0; c < cell.GetCols(0); ++c)
        for (int r = 0; r < cell.GetRows(0); ++r)
            if (const QString type = noteValue(cell, c, r, 0, "Type"); type.endsWith("得分")) {
                bound << type;
                // Every score cell found must be of input kind 5. bound must list exactly the
                // seven score types in scan order.
                EXPECT_EQ(cell.GetCellInput(c, r, 0), 5) << "scores are computed, not typed";
            }
    EXPECT_EQ(bound, QStringList({"基本条件得分", "一般规定得分", "实测实量得分", "观感得分", "资料得分", "质量指标得分",
                                  "分部工程得分"}));
}

TEST_F(ShippedLibrary, SummaryTemplatesCarryTheMarksTheSummariesLookFor) {
    for (const TreeRecord &r : treeRecords("tarvelin.DB")) {
        if (r.type != 0)
            continue;
        SCOPED_TRACE(r.title.toStdString());
        TCell cell;
        ASSERT_EQ(openTemplate(cell, r.pt), 1);
        // Branches on the title marker. A template with none of the three markers is only required
        // to open.
        if (r.title.contains("统表1")) {
            // Each data row: a name cell and, right of it, a count cell.
            int rowsFound = 0;
            for (int row = 0; row < cell.GetRows(0); ++row)
                for (int c = 0; c < cell.GetCols(0); ++c)
                    if (noteValue(cell, c, row, 0, "SummaryCol").compare("name", Qt::CaseInsensitive) == 0) {
                        ++rowsFound;
                        bool count = false;
                        for (int cc = c + 1; cc < cell.GetCols(0); ++cc)
                            count |= noteValue(cell, cc, row, 0, "SummaryCol") == "count";
                        EXPECT_TRUE(count) << row;
                    }
            EXPECT_GE(rowsFound, 10);
        } else if (r.title.contains("统表2")) {
            // A read-only heading; the data cells below it share its columns.
            bool found = false;
            for (int c = 1; c < cell.GetCols(0) && !found; ++c)
                for (int row = 1; row < cell.GetRows(0) && !found; ++row)
                    if (cell.GetCellString(c, row, 0) == "检验批部位、区段" && cell.GetCellInput(c, row, 0) == 5) {
                        found = true;
                        int h1, h2, t, b, d1, d2;
                        // The out values come in the order first column, first row, last column,
                        // last row. t and b are overwritten and unused; only the column spans of
                        // the heading and the cell below it are compared.
                        cell.GetMergeRange(c, row, h1, t, h2, b);
                        cell.GetMergeRange(c, row + 1, d1, t, d2, b);
                        EXPECT_EQ(std::pair(h1, h2), std::pair(d1, d2));
                        EXPECT_EQ(cell.GetCellInput(c, row + 1, 0), 1);
                        EXPECT_GT(c, 1) << "the row numbers stand left of it";
                    }
            EXPECT_TRUE(found);
        } else if (r.title.contains("检验批质量验收记录")) {
            // The lot's place, read right of its caption.
            bool found = false;
            // Every caption found is checked, not just the first. The cell just right of its
            // merged block must be of input kind 1.
            for (int c = 1; c < cell.GetCols(0); ++c)
                for (int row = 1; row < cell.GetRows(0); ++row)
                    if (cell.GetCellString(c, row, 0) == "检验批部位") {
                        int c1, r1, c2, r2;
                        cell.GetMergeRange(c, row, c1, r1, c2, r2);
                        EXPECT_EQ(cell.GetCellInput(c2 + 1, row, 0), 1);
                        found = true;
                    }
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(ShippedLibrary, EveryCellFeatureHasATemplateToShowIt) {
    QSet<QString> seen;
    for (const TreeRecord &r : treeRecords("tarvelin.DB")) {
        if (r.type != 0)
            continue;
        TCell cell;
        ASSERT_EQ(openTemplate(cell, r.pt), 1);
        // Scans every sheet, column and row from 1 of every template and records a label for each
        // feature seen. The list below must all appear somewhere in the library.
        for (int s = 0; s < cell.GetTotalSheets(); ++s)
            for (int c = 1; c < cell.GetCols(s); ++c)
                for (int row = 1; row < cell.GetRows(s); ++row) {
                    if (const QString type = noteValue(cell, c, row, s, "Type"); !type.isEmpty())
                        seen.insert("Type=" + type);
                    const QString max = noteValue(cell, c, row, s, "max");
                    // A max note containing '$' counts as a formula; any other max note counts as
                    // a number.
                    if (!max.isEmpty())
                        seen.insert(max.contains('$') ? "max formula" : "max number");
                    if (!noteValue(cell, c, row, s, "min").isEmpty())
                        seen.insert("min");
                    for (const char *name : {"SetMax", "SetMin", "ComEva", "radio", "SelfSet", "UnQualifiedWords", "PrintVisible"})
                        if (!noteValue(cell, c, row, s, name).isEmpty())
                            seen.insert(name);
                    if (const QString name = noteValue(cell, c, row, s, "name"); !name.isEmpty())
                        seen.insert("name=" + name);
                    // Cell types 3 and 4 and input kind 5 are recorded under the labels this test
                    // gives them.
                    if (cell.GetCellType(c, row, s) == 3)
                        seen.insert("drop-down");
                    if (cell.GetCellType(c, row, s) == 4)
                        seen.insert("check box");
                    if (cell.GetCellInput(c, row, s) == 5)
                        seen.insert("read-only");
                    if (!cell.GetFormula(c, row, s).isEmpty())
                        seen.insert("formula");
                }
    }
    for (const char *feature : {"Type=工程名称", "Type=建设单位", "Type=施工单位", "max number", "max formula", "min", "SetMax",
                                "SetMin", "ComEva", "radio", "SelfSet", "UnQualifiedWords", "PrintVisible", "name=评语",
                                "name=日期1", "name=日期2", "drop-down", "check box", "read-only", "formula"})
        EXPECT_TRUE(seen.contains(feature)) << feature;
}
