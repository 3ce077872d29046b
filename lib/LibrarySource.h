#pragma once
// The library's readable sources: one JSON file per speciality root under
// data/specialities (read in file-name order), holding its folders and
// templates with their forms, tips, samples and remarks, and the shared
// tables' contents in data/*.json. Reading assigns every node its key and
// checks what the tables rely on: unique keys, siblings in ascending key
// order, whole-number keys except where a key is given on purpose.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

struct LibraryNode {
    enum Kind { Root, Folder, OutsideFolder, Template };

    Kind kind = Folder;
    QString title;
    double pt = 0;       // key in the library
    double ptYx = 0;     // key in the regional ("宜兴") library
    int parent = -1;     // index of the parent node, -1 for a root
    QVector<int> children;
    QString fileName;    // templates: base name of the workbook in lib
    QJsonObject form;    // templates: the form description
    QString tips;        // templates: the tip text (plain, one paragraph per line)
    QJsonArray samples;  // templates: sheet samples, each {"values": {label: text}}
    QJsonObject cellSamples; // templates: {label or "@remark1": [texts]}
    QJsonObject remarks;     // templates: {label or "@remark1": [[text, conclusion]]}
    bool yxLast = false; // moved to the end of its folder in the regional library

    // The key in one of the two libraries.
    double key(bool yx) const { return yx ? ptYx : pt; }
};

class LibrarySource {
public:
    // Reads the sources under dataDir. Throws std::runtime_error naming the
    // file and the mistake.
    static LibrarySource load(const QString &dataDir);

    QVector<LibraryNode> nodes; // depth-first, parents before children
    QVector<int> roots;         // root nodes in table order

    QJsonArray tips;            // [{"title", "content"}]
    QJsonArray generalRemarks;  // [[text, conclusion]]
    QJsonArray sysDocs;         // tree of {"folder", "children"} / {"title", "content"}
    QJsonArray looseCellSamples; // texts linked to no cell

    // Node indexes of one library in table order (ascending key).
    QVector<int> tableOrder(bool yx) const;
    // The templates, in library key order.
    QVector<int> templates() const;
    // Whether an inspection item's requirement reads as a numeric limit
    // ("≥0.6", "±10", "≤5%", "+4，-5"), which a rule must then judge.
    static bool readsAsNumericLimit(const QString &requirement);
    // Whether a key counts as whole (the program's custom-template test).
    static bool isWholeKey(double key);
    // The base name of a template's workbook for a key: "T" and the key,
    // with "_" for the decimal point.
    static QString fileNameFor(double key);
};
