/*
 * Lays out the record forms as FormGrid sheets from a compact JSON description. Each layout sets
 * its column widths first, because titleRows, headerRows and the spans of many cells are worked
 * out from g.cols(). It then appends rows top to bottom with addRow and places cells on the row
 * just added. A caption spanning several rows is placed only after those rows exist, since
 * FormGrid::place rejects a block outside the grid. Cells that work together point at one another
 * through A1 labels in their notes (radio, SelfSet, SetMax, max), computed from the positions
 * used.
 */
#include "FormLayouts.h"

#include "BuildFailure.h"

#include <QJsonArray>

#include <stdexcept>

namespace {

// Places a cell of the given look over a block.
GridCell &put(FormGrid &g, int c, int r, int cs, int rs, const QString &text,
              GridCell::Look look = GridCell::Label) {
    // Every look but Input is read-only. Callers change the returned reference when they need
    // otherwise, as titleRows does with the number field.
    GridCell cell;
    cell.col = c;
    cell.row = r;
    cell.colSpan = cs;
    cell.rowSpan = rs;
    cell.text = text;
    cell.look = look;
    cell.readOnly = look != GridCell::Input;
    return g.place(cell);
}

// An editable cell, optionally described further by the cell keys of a
// hand-drawn sheet (bind, name, dd ...).
GridCell &putInput(FormGrid &g, int c, int r, int cs, int rs, const QJsonObject &spec = {}) {
    // The cell is placed before applyJson runs, so the spec can override the Input defaults, for
    // example making it a check box with {"cb", 0} or naming it. An empty spec leaves a plain
    // editable cell.
    GridCell &cell = put(g, c, r, cs, rs, QString(), GridCell::Input);
    FormGrid::applyJson(cell, spec);
    return cell;
}

// The caption of a title: the part after its last "_".
QString captionOf(const QString &title) { return title.mid(title.lastIndexOf('_') + 1); }

// A title row and the form's number row above the frame.
void titleRows(FormGrid &g, const QString &title, const QString &code) {
    // Adds the heading row (height 40) and then the number row. With 15 columns, half is 7: the
    // code text takes columns 1–7, the right-aligned number caption takes 8–13, and the number
    // field takes the last two, 14–15, underlined instead of framed.
    const int r = g.addRow(40);
    put(g, 1, r, g.cols(), 1, captionOf(title), GridCell::Title);
    const int r2 = g.addRow(22);
    const int half = g.cols() / 2;
    put(g, 1, r2, half, 1, code, GridCell::Plain).setNote("PrintVisible", "1");
    put(g, half + 1, r2, g.cols() - half - 2, 1, QStringLiteral("编号："), GridCell::PlainRight);
    GridCell &no = putInput(g, g.cols() - 1, r2, 2, 1);
    no.look = GridCell::Plain;
    no.bottomLine = 2;
}

// Header rows of label/value pairs: pairs is a list of rows, each a list of
// [label, value spec]; the columns are split at the given boundaries
// (label from, value from, label from, value from, end + 1).
void headerRows(FormGrid &g, const QJsonArray &rows, const QVector<int> &bounds, int height = 26) {
    // Each element of rows becomes one row. bounds holds two entries per pair plus the closing end
    // + 1, so every row must have the same number of pairs. Example: bounds {1, 3, 6, 8, 12} with
    // two pairs puts labels on 1–2 and 6–7 and values on 3–5 and 8–11.
    for (const QJsonValue &rowValue : rows) {
        const int r = g.addRow(height);
        const QJsonArray pairs = rowValue.toArray();
        if (pairs.size() * 2 + 1 != bounds.size())
            fail(QStringLiteral("a header row needs %1 fields").arg((bounds.size() - 1) / 2));
        for (int i = 0; i < pairs.size(); ++i) {
            const QJsonArray pair = pairs.at(i).toArray();
            const int lc = bounds[2 * i], vc = bounds[2 * i + 1], end = bounds[2 * i + 2];
            put(g, lc, r, vc - lc, 1, pair.at(0).toString());
            const QJsonValue value = pair.at(1);
            // A string value is fixed left-aligned text. An object is an input described by the
            // cell keys, so {} gives a blank field and {"bind": ...} gives one bound to a project
            // property.
            if (value.isString()) {
                GridCell &v = put(g, vc, r, end - vc, 1, value.toString(), GridCell::LabelLeft);
                v.readOnly = true;
            } else {
                putInput(g, vc, r, end - vc, 1, value.toObject());
            }
        }
    }
}

QJsonArray checkItems() { return {QStringLiteral("符合设计及规范要求"), QStringLiteral("符合要求"), QStringLiteral("不符合要求"), QStringLiteral("/")}; }
QJsonArray verdictItems() { return {QStringLiteral("合格"), QStringLiteral("不合格"), QStringLiteral("/")}; }

// The conclusion blocks shared by the record forms: a remark cell, a
// pass/fail pair of check boxes that write a verdict text into it, a
// signature and a date.
struct Conclusion {
    // passText and failText are what the two boxes write into the remark cell. passCaption and
    // failCaption label the boxes, and dateName names the date cell.
    QString caption, signer, passText, failText, dateName, passCaption, failCaption;
};

// The remark input spans every column after the caption on the first row. The second row holds the
// pass box and its caption, the fail box and its caption, the signer label, a two-column signature
// and a one-column date at the last column. Each box's radio note names the other box, and its
// SelfSet note gives the remark label and the text. Example with 15 columns, labelCols 3 and
// captionSpan 2: boxes at 4 and 7, captions 5–6 and 8–9, signer 10–12, signature 13–14, date 15.
void conclusionBlock(FormGrid &g, const Conclusion &k, int labelCols, int captionSpan) {
    const int n = g.cols();
    const int r1 = g.addRow(64);
    const int r2 = g.addRow(34);
    put(g, 1, r1, labelCols, 2, k.caption);
    const int c0 = labelCols + 1;
    GridCell &remark = putInput(g, c0, r1, n - labelCols, 1);
    remark.setNote("name", QStringLiteral("评语"));
    remark.align = 1 | 8;
    const QString remarkLabel = FormGrid::cellLabel(c0, r1);
    const int failCol = c0 + captionSpan + 1;
    const QString passBox = FormGrid::cellLabel(c0, r2), failBox = FormGrid::cellLabel(failCol, r2);
    GridCell &pass = putInput(g, c0, r2, 1, 1, {{"cb", 0}});
    pass.setNote("radio", failBox);
    pass.setNote("SelfSet", remarkLabel + ':' + k.passText);
    put(g, c0 + 1, r2, captionSpan, 1, k.passCaption, GridCell::LabelLeft);
    GridCell &failCell = putInput(g, failCol, r2, 1, 1, {{"cb", 0}});
    failCell.setNote("radio", passBox);
    failCell.setNote("SelfSet", remarkLabel + ':' + k.failText);
    put(g, failCol + 1, r2, captionSpan, 1, k.failCaption, GridCell::LabelLeft);
    const int signLabel = failCol + captionSpan + 1;
    put(g, signLabel, r2, n - 2 - signLabel, 1, k.signer, GridCell::LabelLeft);
    putInput(g, n - 2, r2, 2, 1);
    putInput(g, n, r2, 1, 1, {{"name", k.dateName}, {"align", "c"}});
}

// The worker block is placed before the supervisor block in every form. remarkCells in
// LibraryBuilder orders remark cells by row, so this remark comes first.
const Conclusion kWorkerCheck{QStringLiteral("施工单位检查评定结果"), QStringLiteral("项目专业质量检查员："),
                              QStringLiteral("主控项目全部合格，一般项目满足规范要求，检查评定合格。"),
                              QStringLiteral("存在不符合要求的项目，检查评定不合格，整改后重新验收。"),
                              QStringLiteral("日期1"), QStringLiteral("合格"), QStringLiteral("不合格")};
const Conclusion kSupervisorCheck{QStringLiteral("监理（建设）单位验收结论"), QStringLiteral("专业监理工程师："),
                                  QStringLiteral("同意验收。"), QStringLiteral("不同意验收，请整改后重新报验。"),
                                  QStringLiteral("日期2"), QStringLiteral("同意"), QStringLiteral("不同意")};

// req2 equals req unless the form has two grade columns; inspection then moves first, last and
// verdict one column right.
struct InspectionColumns {
    int type = 1, no = 2, item = 3, req = 4, req2 = 4, first = 5, last = 14, verdict = 15;
};

} // namespace

namespace FormLayouts {

// Mirrors the rule cases that itemRows turns into measured-value inputs. A rule that is none of
// these, such as {"text": true} or a missing value, gives false.
bool JudgesMeasuredValues(const QJsonValue &rule) {
    const QJsonObject ruleObj = rule.toObject();
    return rule.isArray() || ruleObj.contains("design") || ruleObj.contains("ref") || ruleObj.contains("grades");
}

// With no grades the form has 15 columns: measured values 5–14 and verdict 15. Exactly two grades
// give 16 columns, with the grade columns 4 and 5, measured values 6–15 and verdict 16. Any other
// count fails.
FormGrid inspection(const QString &title, const QJsonObject &form) {
    const QJsonArray grades = form.value("grades").toArray();
    InspectionColumns k;
    FormGrid g;
    g.label = QStringLiteral("检验批");
    if (grades.size() == 2) {
        k.req2 = 5;
        k.first = 6;
        g.colWidths = {24, 22, 128, 46, 46, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 66};
    } else {
        if (!grades.isEmpty())
            fail(QStringLiteral("%1: grades need exactly two columns").arg(title));
        g.colWidths = {24, 22, 140, 90, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 70};
    }
    k.last = k.first + 9;
    k.verdict = k.last + 1;
    const int n = g.cols();

    titleRows(g, title, form.value("code").toString(QStringLiteral("GB 50300—2013 表E.0.1")));
    const QString caption = captionOf(title);
    QString subitem = form.value("subitem").toString();
    // Without a subitem key, the name is the caption up to its first "检验批". If the caption lacks
    // it, indexOf gives -1 and left(-1) returns the whole caption.
    if (subitem.isEmpty())
        subitem = caption.left(caption.indexOf(QStringLiteral("检验批")));
    const QJsonArray header{
        QJsonArray{QJsonArray{"单位（子单位）工程名称", QJsonObject{{"bind", "工程名称"}}},
                   QJsonArray{"分部（子分部）工程名称", form.value("division").toString()}},
        QJsonArray{QJsonArray{"施工单位", QJsonObject{{"bind", "施工单位"}}}, QJsonArray{"分项工程名称", subitem}},
        QJsonArray{QJsonArray{"项目负责人", QJsonObject{}}, QJsonArray{"检验批容量", QJsonObject{}}},
        QJsonArray{QJsonArray{"分包单位", QJsonObject{}}, QJsonArray{"检验批部位", QJsonObject{}}},
        QJsonArray{QJsonArray{"施工依据", QJsonObject{{"t", "施工方案及相关技术交底"}}},
                   QJsonArray{"验收依据", form.value("basis").toString()}},
    };
    // The header splits at first + 4. Without grades: labels 1–3, values 4–8, labels 9–11, values
    // 12–15. With grades: values 4–9, labels 10–12, values 13–16.
    const int split = k.first + 4;
    headerRows(g, header, {1, k.req, split, split + 3, n + 1}, 30);
    g.rowHeights.last() = 44; // the standard's full title takes three lines

    // Table heading: two rows.
    const int h1 = g.addRow(24);
    const int h2 = g.addRow(22);
    put(g, k.type, h1, k.req - 1, 2, QStringLiteral("验收项目"));
    // With grades, the first heading row spans both requirement columns. The second row holds one
    // drop-down per grade, preset to that grade's first option.
    if (grades.size() == 2) {
        put(g, k.req, h1, 2, 1, QStringLiteral("允许偏差（mm）\n设计要求"));
        for (int i = 0; i < 2; ++i) {
            const QJsonArray opts = grades.at(i).toArray();
            QJsonArray items;
            for (const QJsonValue &o : opts)
                items << o;
            GridCell &grade = putInput(g, k.req + i, h2, 1, 1, {{"dd", items}, {"align", "c"}});
            grade.text = opts.at(0).toString();
            grade.setNote("PrintVisible", "0");
        }
    } else {
        put(g, k.req, h1, 1, 2, QStringLiteral("设计要求及\n规范规定"));
    }
    put(g, k.first, h1, 10, 1, QStringLiteral("施工单位检查评定记录（实测值）"));
    for (int i = 0; i < 10; ++i)
        put(g, k.first + i, h2, 1, 1, QString::number(i + 1));
    put(g, k.verdict, h1, 1, 2, QStringLiteral("监理（建设）单位验收记录"));

    // Appends one row per item, given as [name, requirement, rule], then the group caption down
    // the type column. firstRow is read before any row is added. The caption comes last because
    // place needs its rows to exist. An empty list adds nothing, not even the caption.
    const auto itemRows = [&](const QString &group, const QJsonArray &items) {
        if (items.isEmpty())
            return;
        const int firstRow = g.rows() + 1;
        for (int i = 0; i < items.size(); ++i) {
            const QJsonArray item = items.at(i).toArray();
            const QJsonValue rule = item.at(2);
            // An item name over 9 characters or a requirement over 6 gets row height 36 instead of
            // 28.
            const bool tall = item.at(0).toString().size() > 9 || item.at(1).toString().size() > 6;
            const int r = g.addRow(tall ? 36 : 28);
            put(g, k.no, r, 1, 1, QString::number(i + 1));
            put(g, k.item, r, 1, 1, item.at(0).toString(), GridCell::LabelLeft);
            const QString reqLabel = FormGrid::cellLabel(k.req, r);
            // On row 12 without grades, reqLabel is D12 and area is E12:N12, the ten measured
            // cells.
            const QString area = FormGrid::cellLabel(k.first, r) + ':' + FormGrid::cellLabel(k.last, r);
            const QJsonObject ruleObj = rule.toObject();
            if (rule.isArray() || ruleObj.contains("design") || ruleObj.contains("ref")) {
                // Measured values: ten cells judged against the row's limits.
                GridCell *req = nullptr;
                // A fixed rule shows the requirement as read-only text. Design and ref rules make
                // it an input prefilled with the item's text, so a value can be typed there.
                if (rule.isArray()) {
                    req = &put(g, k.req, r, k.req2 - k.req + 1, 1, item.at(1).toString());
                } else {
                    req = &putInput(g, k.req, r, k.req2 - k.req + 1, 1);
                    req->text = item.at(1).toString();
                }
                const QJsonArray limits = rule.isArray() ? rule.toArray()
                                                         : ruleObj.value(ruleObj.contains("design") ? "design" : "ref").toArray();
                // A null bound leaves that side open.
                const bool hasLo = !limits.at(0).isNull(), hasHi = !limits.at(1).isNull();
                const double lo = limits.at(0).toDouble(), hi = limits.at(1).toDouble();
                const auto num = [](double v) { return QString::number(v, 'g', 10); };
                // A bound of a design or reference rule: a number is a deviation
                // from the requirement cell's value, a text a formula in which
                // "{}" stands for that value.
                const auto relative = [&](const QJsonValue &bound, const QString &value) {
                    if (bound.isString())
                        return bound.toString().replace(QStringLiteral("{}"), value);
                    // A number d gives value−|d| or value+d: with "{D12}", −5 gives "{D12}-5" and
                    // 8 gives "{D12}+8".
                    const double d = bound.toDouble();
                    return value + (d < 0 ? '-' + num(-d) : '+' + num(d));
                };
                if (ruleObj.contains("design")) {
                    // The design value typed into the requirement cell sets the limits.
                    req->text.clear();
                    const QString value = '{' + reqLabel + '}';
                    // Each note pairs the measured area with a bound formula, for example
                    // "E12:N12;{D12}+8".
                    if (hasHi)
                        req->setNote("SetMax", area + ';' + relative(limits.at(1), value));
                    if (hasLo)
                        req->setNote("SetMin", area + ';' + relative(limits.at(0), value));
                }
                for (int c = k.first; c <= k.last; ++c) {
                    GridCell &m = putInput(g, c, r, 1, 1, {{"align", "c"}, {"wrap", false}});
                    // Fixed rules give each measured cell literal bounds: [−5, 8] gives max "[8]"
                    // and min "[-5]". Ref rules give bounds relative to "$D12", for example
                    // "[$D12+8]". Design rules leave the measured cells without bounds, because
                    // the requirement cell's notes carry them.
                    if (rule.isArray()) {
                        if (hasHi)
                            m.setNote("max", '[' + num(hi) + ']');
                        if (hasLo)
                            m.setNote("min", '[' + num(lo) + ']');
                    } else if (ruleObj.contains("ref")) {
                        if (hasHi)
                            m.setNote("max", '[' + relative(limits.at(1), '$' + reqLabel) + ']');
                        if (hasLo)
                            m.setNote("min", '[' + relative(limits.at(0), '$' + reqLabel) + ']');
                    }
                }
            } else if (ruleObj.contains("grades")) {
                // Limits by grade: the measured cells borrow the limits of
                // the grade column whose heading carries the tick.
                const QJsonArray byGrade = ruleObj.value("grades").toArray();
                if (k.req2 == k.req)
                    fail(QStringLiteral("%1: an item with grades in a form without grades").arg(title));
                for (int gi = 0; gi < 2; ++gi) {
                    const QJsonArray lim = byGrade.at(gi).toArray();
                    // Each grade column shows its upper limit and keeps both limits as max/min
                    // notes. A missing entry in byGrade reads as 0.
                    GridCell &gc = put(g, k.req + gi, r, 1, 1,
                                       QStringLiteral("%1").arg(lim.at(1).toDouble()));
                    gc.setNote("max", '[' + QString::number(lim.at(1).toDouble()) + ']');
                    gc.setNote("min", '[' + QString::number(lim.at(0).toDouble()) + ']');
                }
                for (int c = k.first; c <= k.last; ++c)
                    putInput(g, c, r, 1, 1, {{"align", "c"}, {"comeva", "1"}, {"wrap", false}});
            } else {
                // Any other rule is a checked item. It gets one ten-column answer cell with the
                // check drop-down and its failing answer, or a free text cell when the rule has
                // "text": true.
                put(g, k.req, r, k.req2 - k.req + 1, 1, item.at(1).toString());
                QJsonObject spec{{"dd", checkItems()}, {"unq", "不符合要求"}};
                if (ruleObj.value("text").toBool())
                    spec = {};
                putInput(g, k.first, r, 10, 1, spec);
            }
            putInput(g, k.verdict, r, 1, 1, {{"dd", verdictItems()}, {"unq", "不合格"}, {"align", "c"}});
        }
        GridCell &groupCell = put(g, k.type, firstRow, 1, items.size(), group);
        groupCell.orientation = 3;
    };
    itemRows(QStringLiteral("主控项目"), form.value("main").toArray());
    itemRows(QStringLiteral("一般项目"), form.value("general").toArray());

    conclusionBlock(g, kWorkerCheck, 3, 2);
    conclusionBlock(g, kSupervisorCheck, 3, 2);
    // A hint shown on screen only.
    const int hr = g.addRow(20);
    GridCell &hint = put(g, 1, hr, n, 1,
                         QStringLiteral("注：实测值超出允许偏差时以三角标记；灰色单元格为表格固定内容。"),
                         GridCell::Plain);
    hint.setNote("PrintVisible", "3");
    return g;
}

FormGrid subItem(const QString &title, const QJsonObject &form) {
    FormGrid g;
    g.label = QStringLiteral("分项");
    // Eleven columns. The header has labels on 1–2 and 6–7 with values on 3–5 and 8–11, followed
    // by SummaryRows fully editable lines.
    g.colWidths = {40, 76, 76, 76, 58, 58, 58, 58, 58, 58, 58};
    titleRows(g, title, form.value("code").toString(QStringLiteral("GB 50300—2013 表F.0.1")));
    const QJsonArray header{
        QJsonArray{QJsonArray{"工程名称", QJsonObject{{"bind", "工程名称"}}}, QJsonArray{"结构类型", QJsonObject{}}},
        QJsonArray{QJsonArray{"施工单位", QJsonObject{{"bind", "施工单位"}}}, QJsonArray{"检验批数", QJsonObject{}}},
        QJsonArray{QJsonArray{"项目负责人", QJsonObject{}}, QJsonArray{"项目技术负责人", QJsonObject{}}},
        QJsonArray{QJsonArray{"分包单位", QJsonObject{}}, QJsonArray{"分包项目负责人", QJsonObject{}}},
    };
    headerRows(g, header, {1, 3, 6, 8, 12});
    const int h = g.addRow(30);
    put(g, 1, h, 1, 1, QStringLiteral("序号"));
    put(g, 2, h, 3, 1, QStringLiteral("检验批部位、区段"));
    put(g, 5, h, 4, 1, QStringLiteral("施工单位检查评定结果"));
    put(g, 9, h, 3, 1, QStringLiteral("监理（建设）单位验收结论"));
    for (int i = 0; i < SummaryRows; ++i) {
        const int r = g.addRow(24);
        putInput(g, 1, r, 1, 1, {{"align", "c"}});
        putInput(g, 2, r, 3, 1);
        putInput(g, 5, r, 4, 1, {{"dd", checkItems()}, {"unq", "不符合要求"}});
        putInput(g, 9, r, 3, 1, {{"dd", verdictItems()}, {"unq", "不合格"}});
    }
    const int note = g.addRow(22);
    put(g, 1, note, g.cols(), 1, QStringLiteral("说明：检验批部位由汇总自动填写，可按实际情况修改。"), GridCell::LabelLeft);
    // Both blocks here use one label column and one-column captions: boxes at 2 and 4, signer 6–8,
    // signature 9–10, date 11. The check block keeps the worker's date name and box captions but
    // takes its own texts. The acceptance block changes only its caption.
    Conclusion check = kWorkerCheck;
    check.caption = QStringLiteral("检查结论");
    check.signer = QStringLiteral("项目专业技术负责人：");
    check.passText = QStringLiteral("所含检验批均符合要求，检验批质量验收记录完整，分项工程合格。");
    check.failText = QStringLiteral("部分检验批不符合要求，分项工程不合格。");
    conclusionBlock(g, check, 1, 1);
    Conclusion accept = kSupervisorCheck;
    accept.caption = QStringLiteral("验收结论");
    conclusionBlock(g, accept, 1, 1);
    return g;
}

FormGrid division(const QString &title, const QJsonObject &form) {
    FormGrid g;
    g.label = QStringLiteral("分部");
    g.colWidths = {36, 66, 66, 66, 42, 42, 62, 62, 62, 56, 56, 56};
    titleRows(g, title, form.value("code").toString(QStringLiteral("GB 50300—2013 表G.0.1")));
    const QJsonArray header{
        QJsonArray{QJsonArray{"工程名称", QJsonObject{{"bind", "工程名称"}}}, QJsonArray{"结构类型", QJsonObject{}}},
        QJsonArray{QJsonArray{"施工单位", QJsonObject{{"bind", "施工单位"}}}, QJsonArray{"层数", QJsonObject{}}},
        QJsonArray{QJsonArray{"技术部门负责人", QJsonObject{}}, QJsonArray{"质量部门负责人", QJsonObject{}}},
        QJsonArray{QJsonArray{"分包单位", QJsonObject{}}, QJsonArray{"分包单位负责人", QJsonObject{}}},
    };
    // Twelve columns: labels on 1–2 and 7–8, values on 3–6 and 9–12.
    headerRows(g, header, {1, 3, 7, 9, 13});
    const int h = g.addRow(30);
    put(g, 1, h, 1, 1, QStringLiteral("序号"));
    put(g, 2, h, 3, 1, QStringLiteral("分项工程名称"));
    put(g, 5, h, 2, 1, QStringLiteral("检验批数"));
    put(g, 7, h, 3, 1, QStringLiteral("施工单位检查评定"));
    put(g, 10, h, 3, 1, QStringLiteral("验收意见"));
    // Line numbers here are fixed captions. The name and count cells carry summary notes naming
    // what the summary writes into them.
    for (int i = 0; i < SummaryRows; ++i) {
        const int r = g.addRow(24);
        put(g, 1, r, 1, 1, QString::number(i + 1));
        putInput(g, 2, r, 3, 1, {{"summary", "name"}});
        putInput(g, 5, r, 2, 1, {{"summary", "count"}, {"align", "c"}});
        putInput(g, 7, r, 3, 1, {{"dd", checkItems()}, {"unq", "不符合要求"}});
        putInput(g, 10, r, 3, 1, {{"dd", verdictItems()}, {"unq", "不合格"}});
    }
    // Documents, function tests and appearance, each with its verdict.
    const QStringList checks{QStringLiteral("质量控制资料"), QStringLiteral("安全和功能检验（检测）报告")};
    for (const QString &check : checks) {
        const int r = g.addRow(26);
        put(g, 1, r, 4, 1, check, GridCell::LabelLeft);
        putInput(g, 5, r, 5, 1, {{"t", "共  项，经核查符合要求  项"}});
        putInput(g, 10, r, 3, 1, {{"dd", verdictItems()}, {"unq", "不合格"}});
    }
    const int look = g.addRow(26);
    put(g, 1, look, 4, 1, QStringLiteral("观感质量验收"), GridCell::LabelLeft);
    const QString good = FormGrid::cellLabel(5, look), fair = FormGrid::cellLabel(7, look),
                  poor = FormGrid::cellLabel(9, look);
    const QString verdict = FormGrid::cellLabel(11, look);
    // Places one of three mutually exclusive boxes, at columns 5, 7 and 9, each followed by its
    // caption. The radio note lists the other two boxes' labels separated by commas. SelfSet
    // writes the box's caption into the verdict cell at column 11.
    const auto box = [&](int c, const QString &caption, const QString &others) {
        GridCell &b = putInput(g, c, look, 1, 1, {{"cb", 0}});
        b.setNote("radio", others);
        b.setNote("SelfSet", verdict + ':' + caption);
        put(g, c + 1, look, 1, 1, caption, GridCell::LabelLeft);
    };
    box(5, QStringLiteral("好"), fair + ',' + poor);
    box(7, QStringLiteral("一般"), good + ',' + poor);
    box(9, QStringLiteral("差"), good + ',' + fair);
    putInput(g, 11, look, 2, 1);

    const QStringList units{QStringLiteral("分包单位"), QStringLiteral("施工单位"), QStringLiteral("勘察单位"),
                            QStringLiteral("设计单位"), QStringLiteral("监理（建设）单位")};
    const QStringList signers{QStringLiteral("项目经理"), QStringLiteral("项目经理"), QStringLiteral("项目负责人"),
                              QStringLiteral("项目负责人"), QStringLiteral("总监理工程师")};
    // first is read before the unit rows are added, so the vertical caption can span them
    // afterwards. The first two units get the date name 日期1, the one the worker conclusions use;
    // the rest get 日期2.
    const int first = g.rows() + 1;
    for (int i = 0; i < units.size(); ++i) {
        const int r = g.addRow(28);
        put(g, 2, r, 3, 1, units[i], GridCell::LabelLeft);
        if (units[i] == QStringLiteral("施工单位"))
            putInput(g, 5, r, 3, 1, {{"bind", "施工单位"}});
        else
            putInput(g, 5, r, 3, 1);
        put(g, 8, r, 2, 1, signers[i] + QStringLiteral("："), GridCell::LabelLeft);
        putInput(g, 10, r, 1, 1);
        putInput(g, 11, r, 2, 1, {{"name", i < 2 ? "日期1" : "日期2"}, {"align", "c"}});
    }
    GridCell &unitsCell = put(g, 1, first, 1, units.size(), QStringLiteral("验收单位"));
    unitsCell.orientation = 3;
    return g;
}

FormGrid record(const QString &title, const QJsonObject &form) {
    FormGrid g;
    g.label = form.value("label").toString(QStringLiteral("记录"));
    // Eight columns. Fields come in pairs per header row, and an odd last field is paired with an
    // empty read-only value. Labels sit on 1 and 5, values on 2–4 and 6–8.
    g.colWidths = {84, 78, 78, 78, 84, 78, 78, 78};
    titleRows(g, title, form.value("code").toString());
    QJsonArray header;
    const QJsonArray fields = form.value("fields").toArray();
    for (int i = 0; i < fields.size(); i += 2) {
        QJsonArray row{fields.at(i)};
        row << (i + 1 < fields.size() ? fields.at(i + 1) : QJsonArray{"", ""});
        header << row;
    }
    headerRows(g, header, {1, 2, 5, 6, 9});
    for (const QJsonValue &sv : form.value("sections").toArray()) {
        const QJsonObject s = sv.toObject();
        // A section's height defaults to 120. Its other keys, once label and h are removed,
        // describe the body cell over columns 2–8.
        const int r = g.addRow(s.value("h").toInt(120));
        put(g, 1, r, 1, 1, s.value("label").toString());
        QJsonObject spec = s;
        spec.remove("label");
        spec.remove("h");
        GridCell &body = putInput(g, 2, r, 7, 1, spec);
        body.align = 1 | 8;
    }
    const QJsonArray signs = form.value("signs").toArray();
    if (!signs.isEmpty()) {
        const int r = g.addRow(30);
        // Signatures share the eight columns: each gets one label column and per − 1 input
        // columns, and the last input runs to column 8. Three signatures give per 2: labels 1, 3,
        // 5 and inputs 2, 4, 6–8. Five or more give per 1 and fail.
        const int per = 8 / int(signs.size());
        if (per < 2)
            fail(QStringLiteral("%1: at most four signatures").arg(title));
        for (int i = 0; i < signs.size(); ++i) {
            put(g, 1 + i * per, r, 1, 1, signs.at(i).toString());
            const bool last = i == signs.size() - 1;
            putInput(g, 2 + i * per, r, last ? g.cols() - 1 - i * per : per - 1, 1);
        }
        const int d = g.addRow(26);
        put(g, 1, d, 1, 1, QStringLiteral("日期"));
        putInput(g, 2, d, 3, 1, {{"name", "日期1"}, {"align", "c"}});
        put(g, 5, d, 1, 1, QStringLiteral("备注"));
        putInput(g, 6, d, 3, 1);
    }
    return g;
}

QVector<FormGrid> build(const QString &title, const QJsonObject &form) {
    // Each layout kind gives one sheet. grid gives one sheet per entry of sheets, or the form
    // itself as a single sheet when that list is missing or empty. A runtime_error raised inside
    // is reported again with the title in front. A kind matching none falls through to the
    // unknown-kind failure.
    const QString kind = form.value("kind").toString();
    try {
        if (kind == "inspection")
            return {inspection(title, form)};
        if (kind == "subitem")
            return {subItem(title, form)};
        if (kind == "division")
            return {division(title, form)};
        if (kind == "record")
            return {record(title, form)};
        if (kind == "grid") {
            QVector<FormGrid> sheets;
            const QJsonArray list = form.value("sheets").toArray();
            if (list.isEmpty())
                sheets << FormGrid::fromJson(form);
            for (const QJsonValue &s : list)
                sheets << FormGrid::fromJson(s.toObject());
            return sheets;
        }
    } catch (const std::runtime_error &e) {
        fail(QStringLiteral("%1: %2").arg(title, QString::fromStdString(e.what())));
    }
    fail(QStringLiteral("%1: unknown form kind \"%2\"").arg(title, kind));
}

} // namespace FormLayouts
