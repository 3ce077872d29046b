/*
 * Reads the speciality JSON files into one flat node vector and checks it. A Reader walks one
 * file's tree depth first, appending each node after its parent and giving it a key: "pt" if
 * given, otherwise "base", otherwise one more than the whole part of the previous key read from
 * that file. load then checks that keys are unique and strictly ascending among roots and among
 * siblings. It derives the regional keys of nodes marked yxLast and checks those for uniqueness
 * too, then reads the four shared tables; tableOrder and templates hand out node indexes sorted by
 * key.
 */
#include "LibrarySource.h"

#include "BuildFailure.h"
#include "FormLayouts.h"
#include "KeyText.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

QJsonValue readJson(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1: cannot be read").arg(path));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError)
        fail(QStringLiteral("%1: offset %2: %3").arg(path).arg(err.offset).arg(err.errorString()));
    // A top-level array is kept as an array and anything else comes back as the document's object;
    // callers take it with toArray or toObject, so a file of the other shape reads as empty.
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Text may be written as one string or as an array of lines; array elements are joined with
// newlines, and a non-string element becomes an empty line.
QString joinLines(const QJsonValue &v) {
    if (!v.isArray())
        return v.toString();
    QStringList lines;
    for (const QJsonValue &l : v.toArray())
        lines << l.toString();
    return lines.join('\n');
}

class Reader {
public:
    Reader(LibrarySource &src, const QString &file) : src_(src), file_(file) {}

    // Recursive: the top call passes Root, and each child is passed as Folder and then
    // reclassified from its own fields. It returns the node's index in src_.nodes.
    int node(const QJsonObject &o, int parent, LibraryNode::Kind kind) {
        LibraryNode n;
        n.kind = kind;
        n.parent = parent;
        if (kind == LibraryNode::Root)
            n.title = o.value("root").toString();
        else if (o.contains("folder")) {
            // A folder of outside files holds the project's own documents.
            n.kind = o.value("outside").toBool() ? LibraryNode::OutsideFolder : LibraryNode::Folder;
            n.title = o.value("folder").toString();
        } else {
            n.kind = LibraryNode::Template;
            n.title = o.value("t").toString();
            n.form = o.value("form").toObject();
            n.tips = joinLines(o.value("tips"));
            n.samples = o.value("samples").toArray();
            n.cellSamples = o.value("cellSamples").toObject();
            n.remarks = o.value("remarks").toObject();
            n.yxLast = o.value("yxLast").toBool();
        }
        // The message names the parent's title, which is empty for a root.
        if (n.title.trimmed().isEmpty())
            fail(QStringLiteral("%1: a node without title under \"%2\"").arg(file_, parentTitle(parent)));
        if (kind == LibraryNode::Root && !o.contains("pt"))
            fail(QStringLiteral("%1: the root needs a key (\"pt\")").arg(file_));
        // Key choice, e.g. root base 1000: a child with no key gets 1001 and the next 1002; after
        // a child given "pt": 1002.5, the next derived key is 1003.
        if (o.contains("pt"))
            n.pt = o.value("pt").toDouble();
        else if (o.contains("base"))
            n.pt = o.value("base").toDouble();
        else
            n.pt = std::floor(last_) + 1;
        // The negated comparison also rejects NaN, which a non-numeric "pt" or "base" can yield.
        if (!(n.pt > 0) || n.pt >= 1e9)
            fail(QStringLiteral("%1: \"%2\" has no usable key").arg(file_, n.title));
        // Only a key written as "pt" may be fractional; a fractional "base" fails here.
        if (!o.contains("pt") && !LibrarySource::isWholeKey(n.pt))
            fail(QStringLiteral("%1: \"%2\": fractional keys must be given on purpose").arg(file_, n.title));
        // A root's children count on from its "base" when present, otherwise from its own key.
        if (kind == LibraryNode::Root)
            last_ = o.value("base").toDouble(n.pt);
        else
            last_ = n.pt;
        // The regional key starts equal to the library key; load moves only the nodes marked
        // yxLast.
        n.ptYx = n.pt;
        if (n.kind == LibraryNode::Template) {
            if (n.form.isEmpty())
                fail(QStringLiteral("%1: template \"%2\" has no form").arg(file_, n.title));
            checkLimitsJudged(n);
            n.fileName = LibrarySource::fileNameFor(n.pt);
        }
        // The index is taken before appending, so it is this node's own position. Children are
        // appended after it, which keeps parents before children, and the parent is reached by
        // index rather than by a held reference into the growing vector.
        const int index = int(src_.nodes.size());
        src_.nodes << n;
        if (parent >= 0)
            src_.nodes[parent].children << index;
        // The check sits inside the loop, so a template or outside folder with an empty "children"
        // array passes.
        for (const QJsonValue &c : o.value("children").toArray()) {
            if (n.kind == LibraryNode::Template || n.kind == LibraryNode::OutsideFolder)
                fail(QStringLiteral("%1: \"%2\" cannot have children").arg(file_, n.title));
            node(c.toObject(), index, LibraryNode::Folder);
        }
        return index;
    }

private:
    QString parentTitle(int parent) const { return parent >= 0 ? src_.nodes[parent].title : QString(); }

    // Every item of an inspection form whose requirement reads as a numeric
    // limit has a rule that judges the values typed against it, or says that
    // its requirement is text: a limit nobody judges lets a failed value pass
    // unmarked.
    void checkLimitsJudged(const LibraryNode &n) const {
        if (n.form.value("kind").toString() != QLatin1String("inspection"))
            return;
        // Each item is an array of name, requirement and rule; the second string of each pair is
        // the group's caption, used only in the message.
        for (const auto &[group, caption] : {std::pair{"main", "主控项目"}, std::pair{"general", "一般项目"}}) {
            const QJsonArray items = n.form.value(QLatin1String(group)).toArray();
            for (int i = 0; i < items.size(); ++i) {
                const QJsonArray item = items.at(i).toArray();
                const QJsonObject ruleObj = item.at(2).toObject();
                const bool judged = FormLayouts::JudgesMeasuredValues(item.at(2));
                const bool text = ruleObj.value("text").toBool() ||
                                  ruleObj.value("requirement").toString() == QLatin1String("text");
                const QString requirement = item.at(1).toString();
                if (!judged && !text && LibrarySource::readsAsNumericLimit(requirement))
                    fail(QStringLiteral("%1: template \"%2\", %3 row %4 \"%5\": the requirement \"%6\" reads as a "
                                        "numeric limit but has no rule (give it one, or {\"requirement\": \"text\"})")
                             .arg(file_, n.title, QString::fromUtf8(caption))
                             .arg(i + 1)
                             .arg(item.at(0).toString(), requirement));
            }
        }
    }

    LibrarySource &src_;
    QString file_;
    double last_ = 0;
};

// The largest key in a subtree.
double maxKey(const LibrarySource &src, int index) {
    // The subtree includes the node itself, so a leaf returns its own key.
    double m = src.nodes[index].pt;
    for (int c : src.nodes[index].children)
        m = std::max(m, maxKey(src, c));
    return m;
}

// Keys are compared as exact doubles; yx selects which of the two keys is checked and prefixes the
// message.
void checkKeys(const LibrarySource &src, bool yx) {
    QSet<double> seen;
    for (const LibraryNode &n : src.nodes) {
        const double k = n.key(yx);
        if (seen.contains(k))
            fail(QStringLiteral("%1key %2 (\"%3\") is used twice")
                     .arg(yx ? QStringLiteral("regional library: ") : QString(), KeyText::FromDouble(k), n.title));
        seen.insert(k);
    }
}

} // namespace

// "≥0.6" matches the first pattern and "140±5" the second. A requirement with Chinese text and no
// comparison word, such as "混凝土强度C30", matches neither and is not a limit.
bool LibrarySource::readsAsNumericLimit(const QString &requirement) {
    // A number after a comparison: "≥0.6", "≤5mm", "最优含水量±2%", "不低于4分".
    static const QRegularExpression compared(
        QStringLiteral("(≥|≤|＞|＜|>|<|±|不小于|不大于|不低于|不高于|不超过|不少于|不多于|大于|小于|允许偏差)\\s*[+\\-−]?\\d"));
    if (compared.match(requirement).hasMatch())
        return true;
    // Nothing but numbers, signs and units: "5", "+4，-5", "0～3.0", "140±5".
    static const QRegularExpression digit(QStringLiteral("\\d"));
    static const QRegularExpression numeric(QStringLiteral("^[\\d.\\s+\\-−±～~，,、/%‰()（）A-Za-zΩμ²³°℃]*$"));
    return digit.match(requirement).hasMatch() && numeric.match(requirement).hasMatch();
}

// For positive keys this is the whole-number test: 3.0 gives 6, then 3, and is whole; 3.5 gives 7,
// then 3.5 truncated to 3, which differs.
bool LibrarySource::isWholeKey(double key) {
    const double k = std::trunc(std::trunc(key * 2) / 2);
    return k == key;
}

QString LibrarySource::fileNameFor(double key) {
    return QLatin1Char('T') + KeyText::FromDouble(key).replace('.', '_');
}

LibrarySource LibrarySource::load(const QString &dataDir) {
    LibrarySource src;
    const QDir specialities(dataDir + QStringLiteral("/specialities"));
    // Files are listed sorted by name, so roots are read and stored in file-name order.
    const QStringList files = specialities.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        fail(QStringLiteral("%1: no speciality files").arg(specialities.path()));
    for (const QString &name : files) {
        const QString path = specialities.filePath(name);
        Reader reader(src, path);
        // A file whose top level is an array reads as an empty object, and so fails for a missing
        // root title.
        src.roots << reader.node(readJson(path).toObject(), -1, LibraryNode::Root);
    }

    // Keys: unique, roots and siblings ascending in the order written.
    checkKeys(src, false);
    // Roots must ascend strictly in file-name order.
    for (int i = 1; i < src.roots.size(); ++i)
        if (src.nodes[src.roots[i]].pt <= src.nodes[src.roots[i - 1]].pt)
            fail(QStringLiteral("root \"%1\" must have a larger key than \"%2\"")
                     .arg(src.nodes[src.roots[i]].title, src.nodes[src.roots[i - 1]].title));
    // Siblings must ascend strictly in the order written, so key order and tree order agree.
    for (const LibraryNode &n : src.nodes)
        for (int i = 1; i < n.children.size(); ++i)
            if (src.nodes[n.children[i]].pt <= src.nodes[n.children[i - 1]].pt)
                fail(QStringLiteral("\"%1\" must have a larger key than the sibling before it")
                         .arg(src.nodes[n.children[i]].title));

    // The regional library moves the marked templates behind their siblings.
    for (LibraryNode &n : src.nodes)
        if (n.yxLast && n.parent >= 0)
            n.ptYx = std::floor(maxKey(src, n.parent)) + 1;
    checkKeys(src, true);

    // A shared-table file holding an object rather than an array reads as an empty table.
    src.tips = readJson(dataDir + QStringLiteral("/tips.json")).toArray();
    src.generalRemarks = readJson(dataDir + QStringLiteral("/remarks.json")).toArray();
    src.sysDocs = readJson(dataDir + QStringLiteral("/sysdoc.json")).toArray();
    src.looseCellSamples = readJson(dataDir + QStringLiteral("/cellsamples.json")).toArray();
    return src;
}

QVector<int> LibrarySource::tableOrder(bool yx) const {
    QVector<int> order(nodes.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // std::sort is not stable, but after load the keys of each library are unique, so the order is
    // fully determined.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return nodes[a].key(yx) < nodes[b].key(yx); });
    return order;
}

// Uses library keys, never the regional ones.
QVector<int> LibrarySource::templates() const {
    QVector<int> list;
    for (int i : tableOrder(false))
        if (nodes[i].kind == LibraryNode::Template)
            list << i;
    return list;
}
