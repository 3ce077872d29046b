#pragma once
// The navigator's search of what the cells of a project's workbooks show
// ("工作表内容"). The nodes to search are given in tree order; Locate finds
// their workbooks in one pass over the project's tree table (and one over
// the template library when templates are among them), Run reads them on
// every core. A node open in a window is searched as the window shows it
// (its texts are taken on the user-interface thread and handed in). What a
// search reads of a workbook file (its texts) may be kept in a Memory with
// the file's look, so that searching an unchanged file again reads nothing.
// Reading a workbook makes no widget and touches no table, so it may run on
// any thread; Locate and Run's poll belong to the user-interface thread.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <memory>

class ProjectFile;
class Workbook;
struct FileLook;

class ContentSearch {
public:
    // What a search needs of a workbook: the texts the cells of each sheet
    // show. Immutable once made, so it may be shared between threads.
    class Texts {
    public:
        // A cell showing other text than the workbook holds for it (the
        // text being typed into it); sheet -1: none.
        struct CellText {
            int sheet = -1;
            int col = 0;
            int row = 0;
            QString text;
        };
        // The texts of every cell of book (each sheet's cells from row and
        // column 0), with over's cell showing over's text.
        static std::shared_ptr<const Texts> Of(const Workbook &book, const CellText &over);
        static std::shared_ptr<const Texts> Of(const Workbook &book);
        // How many sheets hold a cell whose text matches (Matches).
        int MatchingSheets(const QString &value, int oper) const;
        // About how much memory it holds, in bytes.
        qint64 Bytes() const;

    private:
        struct Sheet {
            // The distinct non-empty texts, each followed by U+0000; texts
            // that hold U+0000 themselves are listed in odd.
            QString joined;
            QStringList odd;
            bool blank = false; // a cell shows nothing
            bool cells = false; // the sheet has a cell
        };
        static bool SheetMatches(const Sheet &sheet, const QString &value, int oper);
        QList<Sheet> sheets_;
    };

    // The texts of the workbook files of one project that its searches have
    // read, each with the look of its file (and the password it was read
    // with) when that look was settled: an equal look later says the file
    // is unchanged, and its texts serve again. At most budget bytes are
    // kept; to make room, the least recently used texts go, but never ones
    // used since BeginRun: what still does not fit is not kept. Safe on any
    // thread.
    class Memory {
    public:
        static constexpr qint64 DefaultBudget = 64ll << 20;
        explicit Memory(qint64 budget = DefaultBudget) : budget_(budget) {}
        ~Memory();
        Memory(const Memory &) = delete;
        Memory &operator=(const Memory &) = delete;

        // The texts kept for the file at path as it looks now, none when
        // they are not kept or the file or password differs.
        std::shared_ptr<const Texts> Find(const QString &path, const QString &password, const FileLook &look);
        // Keeps texts read from the file at path whose settled look is look.
        void Keep(const QString &path, const QString &password, const FileLook &look,
                  std::shared_ptr<const Texts> texts);
        // A search starts: what it uses from now on stays.
        void BeginRun();
        qint64 Bytes() const;
        int Count() const;

    private:
        struct Entry;
        mutable QMutex mutex_;
        QHash<QString, std::shared_ptr<Entry>> entries_;
        // The entries, least recently used first.
        std::list<Entry *> order_;
        qint64 budget_;
        qint64 bytes_ = 0;
        quint64 run_ = 0;
    };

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

    // A search for value; with memory, the texts of workbook files are
    // looked up there first and kept there once read.
    ContentSearch(const QString &value, int oper, Memory *memory = nullptr);

    // Finds the workbook and password of each node. A node without exactly
    // one record in the tree table, a worksheet record whose file name is
    // refused, a template without exactly one library record: nothing is
    // read for it, and it never matches. Answers why the tree table could
    // not be read (details for a message), or nothing.
    QString Locate(const ProjectFile &project, const QList<Node> &nodes);
    int Count() const { return int(places_.size()); }
    // After Locate: the node at index is open in a window that shows texts;
    // they are searched instead of its file.
    void SetShown(int index, std::shared_ptr<const Texts> texts);

    // Reads the located workbooks on up to threads threads, this one among
    // them. Between the workbooks this thread reads it calls poll with how
    // many have been read; a false answer stops the run, which then answers
    // the first nodes up to where it got. A workbook that cannot be read
    // (missing, damaged, another password) gives no match; the run goes on.
    Outcome Run(int threads, const std::function<bool(int done)> &poll = {}) const;

private:
    // Where a node's workbook is (an empty path: nothing to read), or what
    // its window shows.
    struct Place {
        QString path;
        QString password;
        std::shared_ptr<const Texts> shown;
    };
    // The texts of a place's workbook file, from the memory when it keeps
    // them for the file as it is; none when it cannot be read.
    std::shared_ptr<const Texts> TextsOf(const Place &place) const;
    QString value_;
    int oper_;
    Memory *memory_;
    QList<Place> places_;
};
