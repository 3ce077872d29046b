#pragma once
// The navigator's search of what the cells of a project's workbooks show
// ("工作表内容"). The nodes to search are given in tree order; Locate finds
// their workbooks in one pass over the project's tree table (and one over
// the template library when templates are among them), Run reads them on
// every core. Reading a workbook makes no widget and touches no table, so
// it may run on any thread; Locate and Run's poll belong to the
// user-interface thread.

#include <QList>
#include <QString>

#include <functional>

class ProjectFile;

class ContentSearch {
public:
    // A node of the project's tree: a worksheet, or a template (read from
    // the template library).
    struct Node {
        double pt = 0;
        bool isTemplate = false;
    };

    // For each node searched, in their order, how many of its workbook's
    // sheets hold a matching cell (each such sheet is one result); fewer
    // entries than nodes when the run was stopped.
    struct Outcome {
        QList<int> sheets;
        int total = 0;
        int Searched() const { return int(sheets.size()); }
        bool Stopped() const { return Searched() < total; }
    };

    // The text matching rule of both searches: oper 0 "等于" (the whole text),
    // 1 "包含" (anywhere in it).
    static bool Matches(const QString &text, const QString &value, int oper);

    ContentSearch(const QString &value, int oper);

    // Finds the workbook and password of each node. A node without exactly
    // one record in the tree table, a worksheet record whose file name is
    // refused, a template without exactly one library record: nothing is
    // read for it, and it never matches. Answers why the tree table could
    // not be read (details for a message), or nothing.
    QString Locate(const ProjectFile &project, const QList<Node> &nodes);
    int Count() const { return int(places_.size()); }

    // Reads the located workbooks on up to threads threads, this one among
    // them. Between the workbooks this thread reads it calls poll with how
    // many have been read; a false answer stops the run, which then answers
    // the first nodes up to where it got. A workbook that cannot be read
    // (missing, damaged, another password) gives no match; the run goes on.
    Outcome Run(int threads, const std::function<bool(int done)> &poll = {}) const;

    // How many sheets of a workbook file hold a cell whose shown text
    // matches; 0 when it cannot be read. Safe on any thread.
    int MatchingSheets(const QString &path, const QString &password) const;

private:
    // Where a node's workbook is; an empty path: nothing to read.
    struct Place {
        QString path;
        QString password;
    };
    QString value_;
    int oper_;
    QList<Place> places_;
};
