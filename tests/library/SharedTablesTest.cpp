// The library's shared tables and fixed workbooks: tips, remarks, cell and
// sheet samples, reference texts, the table of contents, the empty workbook
// and the evaluation mark pictures.

#include "LibraryFixture.h"

#include "CellPicture.h"
#include "CllCodec.h"
#include "DocumentPassword.h"
#include "RichTextReader.h"
#include "TCell.h"
#include "TTable.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTextDocument>

namespace {

// A note value of a cell, by name (any case), its lines split at CR LF as stored.
QString storedNoteValue(const TCell &cell, int c, int r, int s, const QString &name) {
    // Splits only at CR LF, the separator as stored, and drops empty lines. A line matches only if
    // its '=' is past the first character and the text before it equals name in any case. For
    // example, a line "NAME=评语" asked for "name" yields "评语".
    for (const QString &line : cell.GetCellNote(c, r, s).split("\r\n", Qt::SkipEmptyParts)) {
        const int eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    // An empty string when no line carries the key, so a missing note and an empty value look the
    // same to callers.
    return {};
}

} // namespace

class SharedTables : public LibraryFixture {
protected:
    // Keys (pt) of the type 0 records of the library tree, in a set that the tests below check
    // template keys of the other tables against.
    QSet<double> templateKeys() const {
        QSet<double> keys;
        for (const TreeRecord &r : treeRecords("tarvelin.DB"))
            if (r.type == 0)
                keys.insert(r.pt);
        return keys;
    }
};

TEST_F(SharedTables, TipsAreNumberedFromOneWithoutGaps) {
    const QStringList tips = rows("select Sn,Title,Content from tips.db order by Sn");
    ASSERT_GE(tips.size(), 20);
    // Rows come back ordered by Sn, so row i must carry number i + 1. A gap or a duplicate shifts
    // every later row and fails. Each tip also needs a title and more than twenty characters of
    // content.
    for (int i = 0; i < tips.size(); ++i) {
        const QStringList f = tips[i].split('|');
        EXPECT_EQ(f[0].toInt(), i + 1);
        EXPECT_FALSE(f[1].isEmpty());
        EXPECT_GT(f[2].size(), 20);
    }
}

TEST_F(SharedTables, TemplateTipsReadAsRichText) {
    TTable t;
    t.SetDatabaseName(lib());
    t.SetTableName("tarvelin.DB");
    t.Open();
    int withTips = 0;
    // Only template records (Type 0) are read. Each "tips" blob must be rich text whose plain text
    // begins with the fixed heading.
    for (t.First(); !t.Eof(); t.Next()) {
        if (t.FieldByName("Type")->AsInteger() != 0)
            continue;
        const QByteArray tips = t.FieldByName("tips")->Value().toByteArray();
        ASSERT_TRUE(RichTextReader::isRichText(tips)) << t.FieldByName("Title")->AsString().toStdString();
        QTextDocument doc;
        RichTextReader::load(tips, &doc);
        EXPECT_TRUE(doc.toPlainText().startsWith("填表说明"));
        // The comparison adds 0 or 1, so at least 80 templates must hold more than twenty
        // characters of tips.
        withTips += doc.toPlainText().size() > 20;
    }
    EXPECT_GE(withTips, 80);
}

TEST_F(SharedTables, CellBoundRemarksSitOnRemarkCellsOfTheirTemplates) {
    const QSet<double> keys = templateKeys();
    EXPECT_GE(rows("select sn from remark.db where type=1").size(), 5);
    const QStringList bound = rows("select templatePt,col,row,qualified from remark.db where type=2");
    ASSERT_GE(bound.size(), 100);
    QSet<QString> checked;
    for (const QString &row : bound) {
        const QStringList f = row.split('|');
        EXPECT_TRUE(keys.contains(f[0].toDouble())) << f[0].toStdString();
        EXPECT_TRUE(QStringList({"合格", "不合格", "/"}).contains(f[3]));
        // Each template, column and row triple opens its workbook once. Once 41 distinct cells
        // have been checked, the rest are only checked against the key set and the three allowed
        // verdicts. This bounds the number of workbooks opened.
        if (checked.contains(f[0] + f[1] + f[2]) || checked.size() > 40)
            continue;
        checked.insert(f[0] + f[1] + f[2]);
        TCell cell;
        // Column and row from the remark table address the note directly on sheet 0. That cell's
        // "name" note must be the remark name.
        ASSERT_EQ(openTemplate(cell, f[0].toDouble()), 1);
        EXPECT_EQ(storedNoteValue(cell, f[1].toInt(), f[2].toInt(), 0, "name"), "评语") << row.toStdString();
    }
    // The statements the remarks dialog runs find them.
    EXPECT_FALSE(rows("select remarks,qualified,sn,LastUseTime,Frequency from remark.db where type=2 and templatept=103 "
                      "order by LastUseTime desc")
                     .isEmpty());
}

TEST_F(SharedTables, CellSamplesLinkExistingTextsToCellsOfTemplates) {
    const QSet<double> keys = templateKeys();
    const QStringList links = rows("select TemplateId,Sheet,Col,Row,SampleId from CellSampleIndex.db");
    ASSERT_FALSE(links.isEmpty());
    // Each index row must point at a template key and at exactly one sample text. The SampleId is
    // spliced into the statement as read.
    for (const QString &link : links) {
        const QStringList f = link.split('|');
        EXPECT_TRUE(keys.contains(f[0].toDouble()));
        EXPECT_EQ(rows("select Content from CellSample.db where SampleId=" + f[4]).size(), 1);
    }
    // The dialog's own statement, and texts linked to no cell for the library list.
    TCell cell;
    ASSERT_EQ(openTemplate(cell, 103), 1);
    int col = -1, row = -1;
    // Scans sheet 0 from column and row 1 for the first cell named as the remark cell. Both loops
    // stop once col is set. If none is found, col and row stay -1 and the query below matches
    // nothing.
    for (int c = 1; c < cell.GetCols(0) && col < 0; ++c)
        for (int r = 1; r < cell.GetRows(0) && col < 0; ++r)
            if (storedNoteValue(cell, c, r, 0, "name") == "评语")
                col = c, row = r;
    // The remark cell of template 103 must have exactly two linked texts on sheet 0.
    EXPECT_EQ(rows(QString("select a.SampleId,content from CellSample.db a,CellSampleIndex.db b where a.SampleId=b.SampleId "
                           "and templateId=103 and sheet=0 and col=%1 and row=%2")
                       .arg(col)
                       .arg(row))
                  .size(),
              2);
    // At least one sample text must have no index row at all.
    EXPECT_FALSE(rows("select SampleId,content from CellSample.db where SampleId not in (select SampleId from "
                      "CellSampleIndex.db)")
                     .isEmpty());
}

TEST_F(SharedTables, SheetSamplesAreFilledWorkbooksOfTheirTemplates) {
    const QSet<double> keys = templateKeys();
    const QStringList samples = rows("select TemplateId,SampleId,SampleFileName from SysSample.db");
    ASSERT_GE(samples.size(), 2);
    for (const QString &s : samples) {
        const QStringList f = s.split('|');
        EXPECT_TRUE(keys.contains(f[0].toDouble()));
        TCell sample, blank;
        // The sample's file name is taken as stored and opened as a .cll in the library folder
        // with the document password.
        ASSERT_EQ(sample.OpenFile(lib() + '/' + f[2] + ".cll", GetDocumentPassword()), 1) << f[2].toStdString();
        ASSERT_EQ(openTemplate(blank, f[0].toDouble()), 1);
        // The sample must keep the blank template's row count. At least three cells of sheet 0,
        // from column and row 1, must differ in text from the blank, so a plain copy of the
        // template fails.
        EXPECT_EQ(sample.GetRows(0), blank.GetRows(0));
        int filled = 0;
        for (int c = 1; c < sample.GetCols(0); ++c)
            for (int r = 1; r < sample.GetRows(0); ++r)
                filled += sample.GetCellString(c, r, 0) != blank.GetCellString(c, r, 0);
        EXPECT_GE(filled, 3);
    }
}

TEST_F(SharedTables, ReferenceTextsFormATreeOfRichTexts) {
    TTable t;
    t.SetDatabaseName(lib());
    t.SetTableName("sysdoc.db");
    t.Open();
    QSet<double> folders;
    int entries = 0;
    // Parents must come before their children in table order. A record's Fpt is either 0 for a
    // root or the Pt of a folder (Type 1) already read. Non-folders count as entries and must hold
    // rich text and a title.
    for (t.First(); !t.Eof(); t.Next()) {
        const double fpt = t.FieldByName("Fpt")->AsFloat();
        EXPECT_TRUE(fpt == 0 || folders.contains(fpt));
        if (t.FieldByName("Type")->AsInteger() == 1) {
            folders.insert(t.FieldByName("Pt")->AsFloat());
        } else {
            ++entries;
            EXPECT_TRUE(RichTextReader::isRichText(t.FieldByName("Content")->Value().toByteArray()));
            EXPECT_FALSE(t.FieldByName("title")->AsString().isEmpty());
        }
    }
    EXPECT_GE(folders.size(), 2);
    EXPECT_GE(entries, 8);
}

TEST_F(SharedTables, ContentListAndBlankWorkbooks) {
    // The table of contents opens without a password; its last two rows
    // are the first entry row and the working row.
    TCell list;
    ASSERT_EQ(list.OpenFile(lib() + "/ContentList.cll", QString()), 1);
    const int rows = list.GetRows(0);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(list.GetCellString(3, 2, 0), "名称");
    EXPECT_TRUE(list.GetCellString(3, rows - 2, 0).isEmpty());
    EXPECT_GE(list.GetCols(0), 4);

    TCell blank;
    EXPECT_EQ(blank.OpenFile(lib() + "/blank.cll", GetDocumentPassword()), 1);
    EXPECT_EQ(blank.GetCellString(1, 1, 0), "");
}

TEST_F(SharedTables, EvaluationMarksAreMetafilesAtFiveDepths) {
    QVector<QColor> seen;
    for (const char *shape : {"circle", "sanjiao"})
        for (int depth = 1; depth <= 5; ++depth) {
            // The path is the shape name followed by the depth, for example circle3.wmf. That
            // makes ten pictures over the two shapes and depths 1 to 5.
            const QString path = img() + QString("/%1%2.wmf").arg(shape).arg(depth);
            SCOPED_TRACE(path.toStdString());
            TCell cell;
            // The returned index addresses the workbook's picture list. A negative result ends
            // this case.
            const int index = cell.AddImage(path);
            ASSERT_GE(index, 0);
            const CellPicture &picture = cell.workbook().pictures().at(index).picture();
            ASSERT_FALSE(picture.isNull());
            // The mark's outline colour gets darker with the depth.
            QImage image(80, 80, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            picture.draw(p, QRectF(0, 0, 80, 80));
            p.end();
            QColor darkest = Qt::white;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 80; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.lightness() < darkest.lightness())
                        darkest = c;
                }
            EXPECT_GT(darkest.red(), darkest.green() + 60) << "a red mark";
            // seen holds the darkest colours in drawing order. Depth 1 of each shape is never
            // compared, so each deeper mark must be strictly darker only than the previous depth
            // of its own shape.
            if (depth > 1) {
                EXPECT_LT(darkest.lightness(), seen.last().lightness());
            }
            seen << darkest;
        }
}
