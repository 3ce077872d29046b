// The project's quality evaluation: seven score properties computed from the
// worksheets made from the evaluation templates.

#include "ProjectFile.h"

#include "CenterController.h"
#include "CllCrypto.h"
#include "EDatabaseError.h"
#include "IDocumentWindow.h"
#include "KeyText.h"
#include "ProgramGlobals.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"
#include "WorkbookPath.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>

namespace {

// The worksheet chosen for a score: its node key, its template key and its
// workbook's base name in the working folder.
struct Worksheet {
    double pt = 0;
    double fpt = 0;
    QString fileName;
};

// A worksheet's workbook as the evaluation reads it: the control of the
// window open on it (its current content, unsaved changes included, but not
// a cell still being typed: that edit is the person's, left open and
// unjudged), or a window-less control that opened the workbook file.
class WorkbookReader {
public:
    // Null cell(): the workbook could not be opened.
    WorkbookReader(ProjectFile *project, const Worksheet &sheet) {
        if (CenterController *controller = ProgramGlobals::centerController())
            if (IEditWindow *window = controller->FindDocumentWindow(project->GetFileName(), sheet.pt))
                if (IDocumentWindow *document = window->AsDocument())
                    if (TCell *shown = document->GetDocCell())
                        cell_ = shown;
        if (!cell_) {
            own_ = std::make_unique<TCell>();
            const QString path = WorkbookPath::In(project->GetWorkFolder(), sheet.fileName);
            if (path.isEmpty() || own_->OpenFile(path, project->GetWorksheetPassword()) <= 0)
                return;
            cell_ = own_.get();
        }
        cell_->CalculateAll();
    }

    TCell *cell() const { return cell_; }

    // The texts of a range label (or one cell) on sheet 0, row by row.
    QStringList Texts(const QString &label) const {
        QStringList texts;
        int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        if (!cell_->LabelToArea(label, c1, r1, c2, r2)) {
            if (!cell_->LabelToCell(label, c1, r1))
                return texts;
            c2 = c1;
            r2 = r1;
        }
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c)
                texts.append(cell_->GetCellString(c, r, 0));
        return texts;
    }

    QStringList Texts(std::initializer_list<const char *> labels) const {
        QStringList texts;
        for (const char *label : labels)
            texts += Texts(QString::fromLatin1(label));
        return texts;
    }

private:
    std::unique_ptr<TCell> own_;
    TCell *cell_ = nullptr;
};

int CountFilled(const QStringList &texts) {
    int n = 0;
    for (const QString &text : texts)
        n += text.isEmpty() ? 0 : 1;
    return n;
}

int CountEqual(const QStringList &texts, std::initializer_list<const char16_t *> values) {
    int n = 0;
    for (const QString &text : texts)
        for (const char16_t *value : values)
            if (text == QStringView(value)) {
                ++n;
                break;
            }
    return n;
}

// The evaluation of one project. A score is nothing when its worksheet
// exists but cannot be read: its property then keeps its value.
class Evaluation {
public:
    explicit Evaluation(ProjectFile *project) : project_(project) {}

    // False when the tree table cannot be read; nothing is written then.
    bool OpenRecords() {
        if (!project_->table || project_->table->TableName().isEmpty())
            return false;
        records_ = std::make_unique<TTable>();
        records_->SetDatabaseName(project_->table->DatabaseName());
        records_->SetTableName(project_->table->TableName());
        records_->SetIndexFieldNames(QStringLiteral("Pt"));
        records_->SetReadOnly(true);
        records_->Open();
        return true;
    }

    // The non-deleted worksheet with the lowest key among those under the
    // templates keys.
    std::optional<Worksheet> Choose(std::initializer_list<double> keys) {
        std::optional<Worksheet> chosen;
        for (double key : keys) {
            records_->SetFilter(QStringLiteral("Fpt=") + KeyText::FromDouble(key));
            records_->SetFiltered(true);
            for (records_->First(); !records_->Eof(); records_->Next()) {
                if (TField *deleted = records_->FindField(QStringLiteral("Deleted")); deleted && deleted->AsBoolean())
                    continue;
                const double pt = records_->FieldByName(QStringLiteral("Pt"))->AsFloat();
                if (chosen && chosen->pt <= pt)
                    continue;
                TField *file = records_->FindField(QStringLiteral("FileName"));
                chosen = Worksheet{pt, key, file ? file->AsString() : QString()};
            }
        }
        records_->SetFiltered(false);
        return chosen;
    }

    // 5 when the range has entries and none is a failing verdict.
    std::optional<double> Verdicts(double key, const char *range, std::initializer_list<const char16_t *> failing) {
        const std::optional<Worksheet> sheet = Choose({key});
        if (!sheet)
            return 0;
        const WorkbookReader book(project_, *sheet);
        if (!book.cell())
            return std::nullopt;
        const QStringList texts = book.Texts(QString::fromLatin1(range));
        return CountFilled(texts) > 0 && CountEqual(texts, failing) == 0 ? 5 : 0;
    }

    std::optional<double> Measured() {
        const std::optional<Worksheet> sheet = Choose({3204, 3205, 3206});
        if (!sheet)
            return 0;
        const WorkbookReader book(project_, *sheet);
        if (!book.cell())
            return std::nullopt;
        const QString label = sheet->fpt == 3204 ? QStringLiteral("A19")
                              : sheet->fpt == 3205 ? QStringLiteral("A36")
                                                   : QStringLiteral("B31");
        QString text = book.Texts(label).value(0);
        if (text.startsWith(u'\''))
            text.remove(0, 1);
        if (text.endsWith(u'%'))
            text.chop(1);
        const double v = IsNumberText(text) ? text.toDouble() : 0;
        return std::clamp(20 - std::ceil(95 - v) * 0.5, 0.0, 20.0);
    }

    std::optional<double> Appearance() {
        const std::optional<Worksheet> sheet = Choose({3208});
        if (!sheet)
            return 0;
        const WorkbookReader book(project_, *sheet);
        if (!book.cell())
            return std::nullopt;
        const QStringList texts = book.Texts({"E5:N15", "E17:N25", "E27:N29"});
        const int n = CountFilled(texts);
        if (n == 0)
            return 0;
        const int good = CountEqual(texts, {u"○"});
        const int bad = CountEqual(texts, {u"×"});
        const double score = 20 - std::ceil(90 - 100.0 * good / n) * 0.5 - 15.0 * bad;
        return std::max(std::min(score, 20.0), 0.0);
    }

    std::optional<double> Documents() {
        const std::optional<Worksheet> sheet = Choose({3207});
        if (!sheet)
            return 0;
        const WorkbookReader book(project_, *sheet);
        if (!book.cell())
            return std::nullopt;
        const QStringList texts = book.Texts({"D4:D19", "D21:D24", "D26:D29", "D31:D42"});
        if (CountFilled(texts) == 0)
            return 0;
        return std::max(20.0 - 2 * CountEqual(texts, {u"不符合要求", u"缺项"}), 0.0);
    }

    std::optional<double> QualityIndex() {
        const std::optional<Worksheet> first = Choose({3211.5});
        if (!first)
            return 0;
        double q = 15;
        {
            const WorkbookReader book(project_, *first);
            if (!book.cell())
                return std::nullopt;
            const QStringList texts = book.Texts(QStringLiteral("F4:F12"));
            q -= 2 * CountEqual(texts, {u"不符合要求"});
            if (CountFilled(texts) == 0)
                q = 0;
        }
        if (const std::optional<Worksheet> second = Choose({3212})) {
            const WorkbookReader book(project_, *second);
            if (!book.cell())
                return std::nullopt;
            q -= 10 * CountEqual(book.Texts(QStringLiteral("F4:F17")), {u"不符合要求"});
        }
        return std::max(q, 0.0);
    }

private:
    ProjectFile *project_;
    std::unique_ptr<TTable> records_;
};

QString ScoreText(double score) { return QString::number(score, 'g', QLocale::FloatingPointShortest); }

} // namespace

void ProjectFile::AutoEvaluate() {
    // The workbook keys derived for the evaluation are kept until it ends.
    const CllCrypto::KeyRun keyRun;
    Evaluation evaluation(this);
    QList<QPair<QString, std::optional<double>>> scores;
    try {
        if (!evaluation.OpenRecords())
            return;
        scores = {
            {QStringLiteral("基本条件得分"), evaluation.Verdicts(3203, "G5:G10", {u"不符合要求", u"缺项"})},
            {QStringLiteral("一般规定得分"), evaluation.Verdicts(3203.5, "F5:F13", {u"不合格"})},
            {QStringLiteral("实测实量得分"), evaluation.Measured()},
            {QStringLiteral("观感得分"), evaluation.Appearance()},
            {QStringLiteral("资料得分"), evaluation.Documents()},
            {QStringLiteral("质量指标得分"), evaluation.QualityIndex()},
            {QStringLiteral("分部工程得分"), 10.0},
        };
    } catch (const EDatabaseError &) {
        // An unreadable tree table: the stored scores stay as they are.
        return;
    }
    for (const auto &[name, score] : scores)
        if (score)
            SetProperty(name, ScoreText(*score));
}
