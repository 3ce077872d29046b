/*
 * Builds the library folder from a LibrarySource. Each template's form becomes a workbook, and the
 * sample workbooks, tree tables, remarks, cell samples, tips and documents are written beside it,
 * with the mark pictures in a separate image folder. Everything is written into fresh folders,
 * which are swapped in only after all steps succeed. writeTemplates must run first, because it
 * keeps each template's grids and saved bytes, which the samples, the tree tables and every
 * resolveCell lookup read later.
 */
#include "LibraryBuilder.h"

#include "BuildFailure.h"
#include "FormLayouts.h"
#include "Gb18030.h"
#include "LibraryTables.h"
#include "MarkPictures.h"
#include "RichTextTips.h"
#include "TCell.h"
#include "WorkbookMaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// Used to read back a workbook just saved, so the tree table can carry its bytes.
QByteArray readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1: cannot be read back").arg(path));
    return f.readAll();
}

using Values = QVector<QPair<QString, QVariant>>;

// The tip shown under a template when its source gives none, by form kind.
QString defaultTips(const QString &kind) {
    // Kinds other than inspection, subitem and division share the last, general tip.
    if (kind == "inspection")
        return QStringLiteral(
            "“检验批部位”填写本次验收的楼层、轴线或区段，分项工程汇总时按此栏列出各检验批。\n"
            "实测值录入后程序按允许偏差自动判定：超出偏差的数值以红色和三角标记显示，恰在限值上的以圆圈标记。\n"
            "主控项目的检查记录可从下拉列表选择，选择“不符合要求”时工作表标记为不合格。\n"
            "检查评定结果和验收结论栏可点击“评语...”按钮选用常用评语，勾选“合格”或“同意”可自动填写结论。");
    if (kind == "subitem")
        return QStringLiteral("在本表上点击右键菜单“汇总”，程序将其后各检验批的“检验批部位”、检查评定结果和验收结论依次填入本表，并填写检验批数，一页填满时自动增加新页。\n"
                              "检查结论由项目专业技术负责人填写，验收结论由专业监理工程师填写。");
    if (kind == "division")
        return QStringLiteral("在本表上点击右键菜单“汇总”，程序统计本分部中各检验批表格的数量，填入“分项工程名称”和“检验批数”栏，并按各检验批的结论填写施工单位检查评定和验收意见。\n"
                              "观感质量验收勾选“好”、“一般”或“差”之一，结果自动填入验收意见栏。");
    return QStringLiteral("灰色单元格为表格固定内容，白色单元格为填写内容；工程名称等栏目自动取自工程属性。");
}

QString tableName(bool yx, bool pattern) {
    if (pattern)
        return yx ? QStringLiteral("vivo_yx.DB") : QStringLiteral("vivo.DB");
    return yx ? QStringLiteral("tarvelin_yx.DB") : QStringLiteral("tarvelin.DB");
}

// Removes a folder tree; true when it is gone.
bool removeTree(const QString &path) { return !QFileInfo::exists(path) || QDir(path).removeRecursively(); }

} // namespace

LibraryBuilder::LibraryBuilder(const LibrarySource &source, const QString &password)
    : src_(source), password_(password) {}

// The new folders carry a ".new-<pid>" suffix, and leftovers with that name are removed first. If
// writing fails, both new folders are removed and the error is rethrown, so the current library
// stays as it was. Each folder is then swapped: the current one is renamed to ".old-<pid>", the
// new one is renamed into place and the old one is removed. If the second rename fails, the old
// folder is renamed back.
void LibraryBuilder::build(const QString &outDir) {
    const QString suffix = QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
    const QString lib = outDir + QStringLiteral("/lib"), img = outDir + QStringLiteral("/img");
    const QString newLib = lib + suffix, newImg = img + suffix;
    removeTree(newLib);
    removeTree(newImg);
    if (!QDir().mkpath(newLib) || !QDir().mkpath(newImg))
        fail(QStringLiteral("%1: cannot make the library folders").arg(outDir));
    try {
        writeInto(newLib, newImg);
        // The program makes "UserSample.db" on first start: keep the user's.
        const QString userSamples = lib + QStringLiteral("/UserSample.db");
        if (QFileInfo::exists(userSamples) && !QFile::copy(userSamples, newLib + QStringLiteral("/UserSample.db")))
            fail(QStringLiteral("%1: cannot be carried over").arg(userSamples));
    } catch (...) {
        removeTree(newLib);
        removeTree(newImg);
        throw;
    }
    for (const auto &[from, to] : {std::pair{newLib, lib}, std::pair{newImg, img}}) {
        const QString old = to + QStringLiteral(".old-%1").arg(QCoreApplication::applicationPid());
        if (QFileInfo::exists(to) && !QDir().rename(to, old))
            fail(QStringLiteral("%1: cannot be replaced").arg(to));
        if (!QDir().rename(from, to)) {
            QDir().rename(old, to);
            fail(QStringLiteral("%1: cannot be put in place").arg(to));
        }
        removeTree(old);
    }
}

// One TCell is reused for every workbook. The order matters, because later steps read grids_ and
// contents_ filled by writeTemplates.
void LibraryBuilder::writeInto(const QString &libDir, const QString &imgDir) {
    TCell cell;
    writeTemplates(cell, libDir);
    writeSamples(cell, libDir);
    writeFixedWorkbooks(cell, libDir);
    writeTreeTables(libDir, false);
    writeTreeTables(libDir, true);
    writeRemarks(libDir);
    writeCellSamples(libDir);
    writeTips(libDir);
    writeSysDocs(libDir);
    MarkPictures::writeAll(imgDir);
}

// FormLayouts::build already names the title in its errors; workbook errors get the title added
// here. The saved file is read back for the tree table's content field, and the grids are kept for
// samples and cell labels.
void LibraryBuilder::writeTemplates(TCell &cell, const QString &libDir) {
    for (int i : src_.templates()) {
        const LibraryNode &n = src_.nodes[i];
        QVector<FormGrid> sheets = FormLayouts::build(n.title, n.form);
        try {
            WorkbookMaker::build(cell, sheets);
        } catch (const std::runtime_error &e) {
            throw std::runtime_error(QStringLiteral("%1: %2").arg(n.title, QString::fromStdString(e.what())).toStdString());
        }
        const QString path = libDir + '/' + n.fileName + QStringLiteral(".cll");
        WorkbookMaker::save(cell, path, password_);
        contents_.insert(i, readFile(path));
        grids_.insert(i, std::move(sheets));
        ++counts_.templates;
    }
}

void LibraryBuilder::writeSamples(TCell &cell, const QString &libDir) {
    LibraryTables::createSysSampleTable(libDir);
    TableBatch batch(libDir, QStringLiteral("SysSample.db"));
    // Each sample starts from a copy of the template's grids and replaces only the cells it names.
    // Keys are labels resolveCell accepts (D12, Sheet2!D12, @remark1), and the build fails on one
    // that names no cell.
    for (int i : src_.templates()) {
        const LibraryNode &n = src_.nodes[i];
        for (int k = 0; k < n.samples.size(); ++k) {
            QVector<FormGrid> sheets = grids_.value(i);
            const QJsonObject values = n.samples.at(k).toObject().value("values").toObject();
            for (auto it = values.begin(); it != values.end(); ++it) {
                int s = 0, c = 0, r = 0;
                resolveCell(i, it.key(), s, c, r);
                GridCell *target = sheets[s].cellAt(c, r);
                // A check box is on only for "1". Any other cell takes the value as its text,
                // replacing what the layout placed.
                if (target->cellType == 4)
                    target->setChecked(it.value().toString() == "1");
                else
                    target->text = it.value().toString();
            }
            // The name drops the template file name's first character: fileName "T12" gives
            // "S12_1" for the first sample.
            const QString base = QStringLiteral("S%1_%2").arg(n.fileName.mid(1)).arg(k + 1);
            WorkbookMaker::build(cell, sheets);
            WorkbookMaker::save(cell, libDir + '/' + base + QStringLiteral(".cll"), password_);
            batch.append({{"TemplateId", n.pt}, {"SampleId", double(k + 1)}, {"SampleFileName", base}});
            ++counts_.sheetSamples;
        }
    }
    batch.commit();
}

void LibraryBuilder::writeFixedWorkbooks(TCell &cell, const QString &libDir) {
    // Table of contents: heading rows, the first entry row and the working row.
    FormGrid list;
    list.label = QStringLiteral("目录");
    list.colWidths = {56, 150, 380, 90};
    const int t = list.addRow(44);
    GridCell title;
    title.col = 1;
    title.row = t;
    title.colSpan = 4;
    title.text = QStringLiteral("目    录");
    title.look = GridCell::Title;
    title.fontSize = 20;
    list.place(title);
    const int h = list.addRow(28);
    const QStringList heads{QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("备注")};
    for (int c = 1; c <= 4; ++c) {
        GridCell head;
        head.col = c;
        head.row = h;
        head.text = heads[c - 1];
        // The heading cells add bold (fontStyle 2) to the Label look.
        head.fontStyle = 2;
        list.place(head);
    }
    for (int k = 0; k < 2; ++k) {
        const int r = list.addRow(24);
        for (int c = 1; c <= 4; ++c) {
            GridCell entry;
            entry.col = c;
            entry.row = r;
            entry.look = GridCell::Input;
            entry.readOnly = false;
            entry.align = (c == 3 ? 1 : 4) | 32;
            entry.textStyle = 1;
            list.place(entry);
        }
    }
    WorkbookMaker::build(cell, {list});
    // The table of contents is opened without a password.
    WorkbookMaker::save(cell, libDir + QStringLiteral("/ContentList.cll"), QString());

    FormGrid blank;
    // blank.cll is a 10 × 30 grid with widths 64, heights 20 and no cells.
    blank.colWidths = QVector<int>(10, 64);
    blank.rowHeights = QVector<int>(30, 20);
    WorkbookMaker::build(cell, {blank});
    WorkbookMaker::save(cell, libDir + QStringLiteral("/blank.cll"), password_);
}

void LibraryBuilder::writeTreeTables(const QString &libDir, bool yx) {
    // Called once per yx value. The nodes go, in tableOrder(yx), into both a library and a pattern
    // table, keyed by key(yx); a root node takes parent key 0. A template's library record also
    // carries the file name, the saved workbook bytes and the tips as RTF, either the source's own
    // tips or the default for its kind. Folders are counted only in the yx=false pass, so each is
    // counted once.
    const QString library = tableName(yx, false), pattern = tableName(yx, true);
    LibraryTables::createTemplateTable(libDir, library);
    LibraryTables::createPatternTable(libDir, pattern);
    TableBatch lib(libDir, library), pat(libDir, pattern);
    for (int i : src_.tableOrder(yx)) {
        const LibraryNode &n = src_.nodes[i];
        const bool isTemplate = n.kind == LibraryNode::Template;
        const double key = n.key(yx);
        const double parent = n.parent >= 0 ? src_.nodes[n.parent].key(yx) : 0.0;
        // Library records: 0 a template (as printing a library template
        // reads it), 1 a folder. Pattern records: 2 a template node. A
        // folder of outside files is 3 in both.
        const auto record = [&](int type) {
            return Values{{"Pt", key},   {"Fpt", parent},       {"Title", n.title}, {"Type", type},
                          {"Jj", true},  {"Deleted", false},    {"OriginPt", key}};
        };
        const bool outside = n.kind == LibraryNode::OutsideFolder;
        Values libRecord = record(isTemplate ? 0 : outside ? 3 : 1);
        if (isTemplate) {
            const QString tips = n.tips.isEmpty() ? defaultTips(n.form.value("kind").toString()) : n.tips;
            libRecord << Values{{"FileName", n.fileName},
                                {"content", contents_.value(i)},
                                {"tips", RichTextTips::toRtf(QStringLiteral("填表说明"), tips)}};
        }
        lib.append(libRecord);
        pat.append(record(isTemplate ? 2 : outside ? 3 : 1));
        if (!yx && !isTemplate)
            ++counts_.folders;
    }
    lib.commit();
    pat.commit();
}

QVector<QPair<int, GridCell>> LibraryBuilder::remarkCells(int node) const {
    // Remark cells are those whose name note is 评语, as conclusionBlock sets. They are listed sheet
    // by sheet, and by row then column within a sheet. In an inspection form @remark1 is therefore
    // the worker's remark and @remark2 the supervisor's.
    QVector<QPair<int, GridCell>> found;
    const QVector<FormGrid> sheets = grids_.value(node);
    for (int s = 0; s < sheets.size(); ++s) {
        QVector<GridCell> cells;
        for (const GridCell &c : sheets[s].cells)
            if (c.noteValue("name") == QStringLiteral("评语"))
                cells << c;
        std::sort(cells.begin(), cells.end(),
                  [](const GridCell &a, const GridCell &b) { return std::pair(a.row, a.col) < std::pair(b.row, b.col); });
        for (const GridCell &c : cells)
            found << qMakePair(s, c);
    }
    return found;
}

void LibraryBuilder::resolveCell(int node, const QString &label, int &sheet, int &col, int &row) const {
    const LibraryNode &n = src_.nodes[node];
    if (label.startsWith('@')) {
        const QVector<QPair<int, GridCell>> cells = remarkCells(node);
        // @remarkN is 1-based. The text after the seven characters of "@remark" must be a number
        // from 1 to the count of remark cells. Any other label starting with @ fails.
        bool ok = false;
        const int k = label.mid(7).toInt(&ok);
        if (!label.startsWith(QStringLiteral("@remark")) || !ok || k < 1 || k > cells.size())
            fail(QStringLiteral("%1: no remark cell \"%2\"").arg(n.title, label));
        sheet = cells[k - 1].first;
        col = cells[k - 1].second.col;
        row = cells[k - 1].second.row;
        return;
    }
    // Without "!", bang is −1, so the sheet is 0 and mid(0) keeps the whole label. A prefix whose
    // tail after five characters is not a number makes the sheet −1, which fails below.
    const int bang = label.indexOf('!');
    sheet = 0;
    if (bang > 0) {
        bool ok = false;
        sheet = label.left(bang).mid(5).toInt(&ok) - 1; // "Sheet2!D12"
        if (!ok)
            sheet = -1;
    }
    const QVector<FormGrid> &sheets = grids_[node];
    // The label must name the cell where a block starts. A position that a block only covers is
    // rejected.
    if (sheet < 0 || sheet >= sheets.size() || !FormGrid::parseLabel(label.mid(bang + 1), col, row) ||
        !sheets[sheet].cellAt(col, row))
        fail(QStringLiteral("%1: \"%2\" names no cell of the form").arg(n.title, label));
}

void LibraryBuilder::writeRemarks(const QString &libDir) {
    LibraryTables::createRemarkTable(libDir);
    TableBatch batch(libDir, QStringLiteral("remark.db"));
    for (const QJsonValue &v : src_.generalRemarks) {
        const QJsonArray r = v.toArray();
        // General remarks are type 1. Template remarks are type 2, with the template key and the
        // cell's column and row; no sheet is stored.
        batch.append({{"remarks", r.at(0).toString()}, {"qualified", r.at(1).toString()}, {"type", 1}, {"Frequency", 0}});
        ++counts_.remarks;
    }
    // Every remark cell of a record form offers the standard verdicts; a
    // template's source may add its own.
    static const QVector<QVector<QPair<QString, QString>>> standard{
        {{QStringLiteral("主控项目、一般项目均符合设计及规范要求，检查评定合格。"), QStringLiteral("合格")},
         {QStringLiteral("主控项目全部合格，一般项目偏差在允许范围内，检查评定合格。"), QStringLiteral("合格")},
         {QStringLiteral("部分项目不符合规范要求，检查评定不合格，整改后重新验收。"), QStringLiteral("不合格")}},
        {{QStringLiteral("同意验收。"), QStringLiteral("合格")},
         {QStringLiteral("经复查，符合设计及规范要求，同意验收。"), QStringLiteral("合格")},
         {QStringLiteral("不同意验收，请整改后重新报验。"), QStringLiteral("不合格")}},
    };
    for (int i : src_.templates()) {
        const LibraryNode &n = src_.nodes[i];
        const QVector<QPair<int, GridCell>> cells = remarkCells(i);
        const auto add = [&](int col, int row, const QString &text, const QString &conclusion) {
            batch.append({{"remarks", text}, {"qualified", conclusion}, {"type", 2}, {"templatePt", n.pt},
                          {"col", col}, {"row", row}, {"Frequency", 0}});
            ++counts_.remarks;
        };
        // Each of the two standard sets goes to the remark cell with the same place in remarkCells
        // order, the worker set first. Forms with fewer remark cells get fewer sets, and further
        // remark cells get none. Source remarks follow under their own cell labels.
        for (int k = 0; k < cells.size() && k < standard.size(); ++k)
            for (const auto &[text, conclusion] : standard[k])
                add(cells[k].second.col, cells[k].second.row, text, conclusion);
        for (auto it = n.remarks.begin(); it != n.remarks.end(); ++it) {
            int s = 0, c = 0, r = 0;
            resolveCell(i, it.key(), s, c, r);
            for (const QJsonValue &v : it.value().toArray())
                add(c, r, v.toArray().at(0).toString(), v.toArray().at(1).toString());
        }
    }
    batch.commit();
}

void LibraryBuilder::writeCellSamples(const QString &libDir) {
    LibraryTables::createCellSampleTables(libDir);
    // The texts first, numbered by the table in the order written.
    struct Link {
        double templateId;
        int sheet, col, row, sampleId;
    };
    QVector<Link> links;
    QStringList texts;
    for (const QJsonValue &v : src_.looseCellSamples)
        texts << v.toString();
    for (int i : src_.templates()) {
        const LibraryNode &n = src_.nodes[i];
        for (auto it = n.cellSamples.begin(); it != n.cellSamples.end(); ++it) {
            int s = 0, c = 0, r = 0;
            resolveCell(i, it.key(), s, c, r);
            for (const QJsonValue &t : it.value().toArray()) {
                // A text's id is its 1-based place in texts: the loose texts come first, then each
                // new cell text, and a text already listed reuses its id. Example: loose ["a",
                // "b"] and cell texts ["b", "c"] give links to ids 2 and 3.
                int id = int(texts.indexOf(t.toString())) + 1;
                if (id == 0) {
                    texts << t.toString();
                    id = int(texts.size());
                }
                links << Link{n.pt, s, c, r, id};
            }
        }
    }
    TableBatch samples(libDir, QStringLiteral("CellSample.db"));
    for (const QString &t : texts)
        samples.append({{"Content", t}});
    samples.commit();
    TableBatch index(libDir, QStringLiteral("CellSampleIndex.db"));
    for (const Link &l : links)
        index.append({{"TemplateId", l.templateId},
                      {"Sheet", l.sheet},
                      {"Col", l.col},
                      {"Row", l.row},
                      {"SampleId", l.sampleId}});
    index.commit();
    // Counts the texts written to CellSample.db, not the links.
    counts_.cellSamples = int(texts.size());
}

void LibraryBuilder::writeTips(const QString &libDir) {
    LibraryTables::createTipsTable(libDir);
    TableBatch batch(libDir, QStringLiteral("tips.db"));
    int sn = 0;
    for (const QJsonValue &v : src_.tips) {
        const QJsonObject o = v.toObject();
        // Sn numbers the tips from 1 in source order.
        batch.append({{"Sn", ++sn}, {"Title", o.value("title").toString()}, {"Content", o.value("content").toString()}});
    }
    batch.commit();
    counts_.tips = sn;
}

void LibraryBuilder::writeSysDocs(const QString &libDir) {
    LibraryTables::createSysDocTable(libDir);
    TableBatch batch(libDir, QStringLiteral("sysdoc.db"));
    double key = 0;
    // Keys are handed out depth-first in source order, and a folder takes its key before its
    // children. [folder A [doc x], doc y] gives A 1, x 2 under 1, and y 3 under the root, 0.
    // Entries with a folder key become type 1; all others become type 0 documents whose content
    // lines are joined into RTF under their title.
    std::function<void(const QJsonArray &, double)> walk = [&](const QJsonArray &items, double parent) {
        for (const QJsonValue &v : items) {
            const QJsonObject o = v.toObject();
            const double pt = ++key;
            if (o.contains("folder")) {
                batch.append({{"Pt", pt}, {"Fpt", parent}, {"title", o.value("folder").toString()}, {"Type", 1}, {"Jj", true}});
                walk(o.value("children").toArray(), pt);
            } else {
                QStringList lines;
                for (const QJsonValue &l : o.value("content").toArray())
                    lines << l.toString();
                batch.append({{"Pt", pt},
                              {"Fpt", parent},
                              {"title", o.value("title").toString()},
                              {"Type", 0},
                              {"Jj", true},
                              {"Content", RichTextTips::toRtf(o.value("title").toString(), lines.join('\n'))}});
                ++counts_.docs;
            }
        }
    };
    walk(src_.sysDocs, 0);
    batch.commit();
}
