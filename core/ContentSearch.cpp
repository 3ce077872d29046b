#include "ContentSearch.h"

#include "CllCodec.h"
#include "DocumentPassword.h"
#include "EDatabaseError.h"
#include "ParallelFor.h"
#include "ProjectFile.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"
#include "Workbook.h"
#include "WorkbookPath.h"

#include <QHash>

#include <atomic>
#include <vector>

namespace {

// What the search needs of a record, and how many records carry its key:
// a key held by more than one record finds nothing, as a filter on it would
// not single one out.
struct SearchRecord {
    QString fileName;
    double originPt = 0;
    int count = 0;
};

// Every record of a table file by its key, in one pass, through a read-only
// object of its own (no cursor or filter of the program's table objects
// moves). Raises EDatabaseError when the table cannot be read.
QHash<double, SearchRecord> SearchRecordsOf(const QString &folder, const QString &tableName) {
    QHash<double, SearchRecord> records;
    TTable table;
    table.SetDatabaseName(folder);
    table.SetTableName(tableName);
    table.SetReadOnly(true);
    table.Open();
    TField *pt = table.FieldByName(QStringLiteral("Pt"));
    TField *fileName = table.FindField(QStringLiteral("FileName"));
    TField *origin = table.FindField(QStringLiteral("OriginPt"));
    for (table.First(); !table.Eof(); table.Next()) {
        SearchRecord &record = records[pt->AsFloat()];
        if (++record.count > 1)
            continue;
        record.fileName = fileName ? fileName->AsString() : QString();
        record.originPt = origin ? origin->AsFloat() : 0;
    }
    return records;
}

const SearchRecord *SingleRecord(const QHash<double, SearchRecord> &records, double pt) {
    const auto it = records.constFind(pt);
    return it != records.cend() && it->count == 1 ? &*it : nullptr;
}

} // namespace

bool ContentSearch::Matches(const QString &text, const QString &value, int oper) {
    return oper == 0 ? text == value : text.contains(value);
}

ContentSearch::ContentSearch(const QString &value, int oper) : value_(value), oper_(oper) {}

QString ContentSearch::Locate(const ProjectFile &project, const QList<Node> &nodes) {
    places_.clear();
    QHash<double, SearchRecord> tree, library;
    try {
        tree = SearchRecordsOf(project.GetWorkFolder(), project.table ? project.table->TableName() : QString());
    } catch (const EDatabaseError &e) {
        return QString::fromStdString(e.what());
    }
    bool templates = false;
    for (const Node &node : nodes)
        templates = templates || node.isTemplate;
    const QString libraryFolder = AppFolder() + LibFolderName;
    if (templates) {
        try {
            library = SearchRecordsOf(libraryFolder, SysTemplateTable);
        } catch (const EDatabaseError &) {
            // Without the library no template is read; the worksheets still are.
        }
    }
    const QString worksheetPassword = project.GetWorksheetPassword();
    const QString templatePassword = templates ? GetDocumentPassword() : QString();
    places_.reserve(nodes.size());
    for (const Node &node : nodes) {
        Place place;
        if (const SearchRecord *record = SingleRecord(tree, node.pt)) {
            if (!node.isTemplate) {
                place = {WorkbookPath::In(project.GetWorkFolder(), record->fileName), worksheetPassword};
            } else if (const SearchRecord *entry = SingleRecord(library, record->originPt)) {
                place = {libraryFolder + u'/' + entry->fileName + QStringLiteral(".cll"), templatePassword};
            }
        }
        places_.append(place);
    }
    return QString();
}

ContentSearch::Outcome ContentSearch::Run(int threads, const std::function<bool(int done)> &poll) const {
    const int total = Count();
    std::vector<int> sheets(size_t(total), 0);
    std::atomic<int> done{0};
    const int searched = ParallelForPolled(
        total, threads,
        [&](int i) {
            const Place &place = places_.at(i);
            sheets[size_t(i)] = place.path.isEmpty() ? 0 : MatchingSheets(place.path, place.password);
            done.fetch_add(1);
        },
        [&] { return !poll || poll(done.load()); });
    Outcome outcome;
    outcome.total = total;
    outcome.sheets = QList<int>(sheets.begin(), sheets.begin() + searched);
    return outcome;
}

int ContentSearch::MatchingSheets(const QString &path, const QString &password) const {
    int matching = 0;
    try {
        Workbook book;
        if (CllCodec::load(path, password, book) != CllCodec::Ok)
            return 0;
        for (int s = 0; s < book.sheetCount(); ++s) {
            const Sheet *sheet = book.sheet(s);
            bool found = false;
            for (int r = 0; r < sheet->rows() && !found; ++r)
                for (int c = 0; c < sheet->cols() && !found; ++c)
                    found = Matches(book.displayText(s, c, r), value_, oper_);
            matching += found ? 1 : 0;
        }
    } catch (const std::exception &) {
        // A workbook too large to hold in memory is passed over like a
        // damaged one: it shows no match, and the rest is searched.
        return 0;
    }
    return matching;
}
