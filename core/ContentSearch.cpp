#include "ContentSearch.h"

#include "CllCodec.h"
#include "DocumentPassword.h"
#include "EDatabaseError.h"
#include "FileLook.h"
#include "ParallelFor.h"
#include "ProjectFile.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"
#include "Workbook.h"
#include "WorkbookPath.h"

#include <QMutexLocker>
#include <QSet>

#include <atomic>
#include <optional>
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

// --- Texts ---------------------------------------------------------------------------------

std::shared_ptr<const ContentSearch::Texts> ContentSearch::Texts::Of(const Workbook &book, const CellText &over) {
    auto texts = std::make_shared<Texts>();
    texts->sheets_.reserve(book.sheetCount());
    for (int s = 0; s < book.sheetCount(); ++s) {
        const ::Sheet *sheet = book.sheet(s);
        Sheet kept;
        QSet<QString> seen;
        for (int r = 0; r < sheet->rows(); ++r)
            for (int c = 0; c < sheet->cols(); ++c) {
                kept.cells = true;
                const QString text =
                    s == over.sheet && c == over.col && r == over.row ? over.text : book.displayText(s, c, r);
                if (text.isEmpty()) {
                    kept.blank = true;
                } else if (!seen.contains(text)) {
                    seen.insert(text);
                    if (text.contains(QChar(0))) {
                        kept.odd.append(text);
                    } else {
                        kept.joined += text;
                        kept.joined += QChar(0);
                    }
                }
            }
        kept.joined.squeeze();
        texts->sheets_.append(std::move(kept));
    }
    return texts;
}

std::shared_ptr<const ContentSearch::Texts> ContentSearch::Texts::Of(const Workbook &book) {
    return Of(book, CellText());
}

bool ContentSearch::Texts::SheetMatches(const Sheet &sheet, const QString &value, int oper) {
    if (value.isEmpty())
        return oper == 0 ? sheet.blank : sheet.cells;
    for (const QString &text : sheet.odd)
        if (Matches(text, value, oper))
            return true;
    // No joined text holds U+0000: a value with it matches none of them,
    // and one without it matches within a single text or not at all.
    if (value.contains(QChar(0)) || !sheet.joined.contains(value))
        return false;
    if (oper != 0)
        return true;
    for (qsizetype from = 0, end; (end = sheet.joined.indexOf(QChar(0), from)) >= 0; from = end + 1)
        if (QStringView(sheet.joined).sliced(from, end - from) == value)
            return true;
    return false;
}

int ContentSearch::Texts::MatchingSheets(const QString &value, int oper) const {
    int matching = 0;
    for (const Sheet &sheet : sheets_)
        matching += SheetMatches(sheet, value, oper) ? 1 : 0;
    return matching;
}

qint64 ContentSearch::Texts::Bytes() const {
    qint64 bytes = sizeof(Texts) + sheets_.capacity() * qint64(sizeof(Sheet));
    for (const Sheet &sheet : sheets_) {
        bytes += 2 * sheet.joined.capacity() + 32;
        for (const QString &text : sheet.odd)
            bytes += 2 * text.capacity() + 48;
    }
    return bytes;
}

// --- Memory --------------------------------------------------------------------------------

struct ContentSearch::Memory::Entry {
    QString path;
    QString password;
    FileLook look;
    std::shared_ptr<const Texts> texts;
    qint64 bytes = 0;
    quint64 run = 0;
    std::list<Entry *>::iterator place; // in order_
};

ContentSearch::Memory::~Memory() = default;

std::shared_ptr<const ContentSearch::Texts> ContentSearch::Memory::Find(const QString &path, const QString &password,
                                                                        const FileLook &look) {
    const QMutexLocker lock(&mutex_);
    const auto it = entries_.constFind(path);
    if (it == entries_.cend() || (*it)->look != look || (*it)->password != password)
        return nullptr;
    Entry *entry = it->get();
    entry->run = run_;
    order_.splice(order_.end(), order_, entry->place);
    return entry->texts;
}

void ContentSearch::Memory::Keep(const QString &path, const QString &password, const FileLook &look,
                                 std::shared_ptr<const Texts> texts) {
    if (!texts)
        return;
    auto entry = std::make_shared<Entry>();
    entry->path = path;
    entry->password = password;
    entry->look = look;
    entry->bytes = texts->Bytes() + 2 * (path.size() + password.size()) + qint64(sizeof(Entry)) + 96;
    entry->texts = std::move(texts);
    const QMutexLocker lock(&mutex_);
    entry->run = run_;
    if (const auto old = entries_.constFind(path); old != entries_.cend()) {
        bytes_ -= (*old)->bytes;
        order_.erase((*old)->place);
        entries_.erase(old);
    }
    // Room is made from the least recently used texts, as long as this run
    // has not used them.
    while (bytes_ + entry->bytes > budget_ && !order_.empty() && order_.front()->run != run_) {
        Entry *dropped = order_.front();
        bytes_ -= dropped->bytes;
        order_.pop_front();
        entries_.remove(dropped->path);
    }
    if (bytes_ + entry->bytes > budget_)
        return;
    bytes_ += entry->bytes;
    entry->place = order_.insert(order_.end(), entry.get());
    entries_.insert(path, std::move(entry));
}

void ContentSearch::Memory::BeginRun() {
    const QMutexLocker lock(&mutex_);
    ++run_;
}

qint64 ContentSearch::Memory::Bytes() const {
    const QMutexLocker lock(&mutex_);
    return bytes_;
}

int ContentSearch::Memory::Count() const {
    const QMutexLocker lock(&mutex_);
    return int(entries_.size());
}

// --- The search ------------------------------------------------------------------------------

bool ContentSearch::Matches(const QString &text, const QString &value, int oper) {
    return oper == 0 ? text == value : text.contains(value);
}

ContentSearch::ContentSearch(const QString &value, int oper, Memory *memory)
    : value_(value), oper_(oper), memory_(memory) {}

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
                place.path = WorkbookPath::In(project.GetWorkFolder(), record->fileName);
                place.password = worksheetPassword;
            } else if (const SearchRecord *entry = SingleRecord(library, record->originPt)) {
                place.path = libraryFolder + u'/' + entry->fileName + QStringLiteral(".cll");
                place.password = templatePassword;
            }
        }
        places_.append(place);
    }
    return QString();
}

void ContentSearch::SetShown(int index, std::shared_ptr<const Texts> texts) {
    if (index >= 0 && index < places_.size())
        places_[index].shown = std::move(texts);
}

ContentSearch::Outcome ContentSearch::Run(int threads, const std::function<bool(int done)> &poll) const {
    const int total = Count();
    std::vector<int> sheets(size_t(total), 0);
    std::atomic<int> done{0};
    if (memory_)
        memory_->BeginRun();
    const int searched = ParallelForPolled(
        total, threads,
        [&](int i) {
            const std::shared_ptr<const Texts> texts = TextsOf(places_.at(i));
            sheets[size_t(i)] = texts ? texts->MatchingSheets(value_, oper_) : 0;
            done.fetch_add(1);
        },
        [&] { return !poll || poll(done.load()); });
    Outcome outcome;
    outcome.total = total;
    outcome.sheets = QList<int>(sheets.begin(), sheets.begin() + searched);
    return outcome;
}

std::shared_ptr<const ContentSearch::Texts> ContentSearch::TextsOf(const Place &place) const {
    if (place.shown)
        return place.shown;
    if (place.path.isEmpty())
        return nullptr;
    // The moment is taken before the look: a look settled then was taken
    // of a file that had not changed for a while.
    const qint64 takenAt = FileLook::Now();
    const std::optional<FileLook> look = FileLook::At(place.path);
    if (!look)
        return nullptr;
    if (memory_)
        if (std::shared_ptr<const Texts> kept = memory_->Find(place.path, place.password, *look))
            return kept;
    std::shared_ptr<const Texts> texts;
    try {
        Workbook book;
        if (CllCodec::load(place.path, place.password, book) != CllCodec::Ok)
            return nullptr;
        texts = Texts::Of(book);
    } catch (const std::exception &) {
        // A workbook too large to hold in memory is passed over like a
        // damaged one: it shows no match, and the rest is searched.
        return nullptr;
    }
    // Kept only when what was read is the file of that look: settled
    // before the read, and the same after it.
    if (memory_ && look->SettledBefore(takenAt) && FileLook::At(place.path) == look)
        memory_->Keep(place.path, place.password, *look, texts);
    return texts;
}
