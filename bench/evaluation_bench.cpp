// Judging measured values: the calculator over typical limit expressions
// against a plain number parse, and a silent re-evaluation of a measured
// sheet against reading the same cells. Prints the rates, the times and
// their ratios at the end.

#include "TimeCollector.h"

#include "Sheet.h"
#include "TCell.h"
#include "TformDocument.h"
#include "Unitpfunction.h"
#include "Workbook.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Each timed pass of the two calculator benchmarks goes over all of these expressions, so the rate
// printed at the end is this count divided by the seconds of one pass.
constexpr int Expressions = 10000;
// One re-evaluation pass covers Rows times JudgedPerRow cells, 200 x 8 = 1,600.
constexpr int Rows = 200;
constexpr int JudgedPerRow = 8;
// Columns 1..8 are judged; column 10 holds the values limits refer to.
constexpr int ReferenceCol = 10;

// Limit expressions as templates hold them: mostly numbers, short sums and
// products; some with a group, a percentage, a function, a condition or a power.
std::vector<std::string> MakeExpressions() {
    // The fixed seed gives every run the same list. The 0..99 draw splits it as 45 plain numbers,
    // 15 sums, 10 differences, 10 products, 5 groups, 4 percentages, 4 SQRT, 4 IF and 3 POWER.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> kind(0, 99), whole(0, 120), tenth(0, 9);
    // A number has a whole part of 0..120 and one decimal digit, from "0.0" to "120.9".
    const auto number = [&] { return std::to_string(whole(gen)) + "." + std::to_string(tenth(gen)); };
    std::vector<std::string> texts;
    texts.reserve(Expressions);
    for (int i = 0; i < Expressions; ++i) {
        const int k = kind(gen);
        if (k < 45)
            texts.push_back(number());
        else if (k < 60)
            texts.push_back(number() + "+" + number());
        else if (k < 70)
            texts.push_back(number() + "-" + number());
        else if (k < 80)
            texts.push_back(number() + "*1.05");
        else if (k < 85)
            texts.push_back("(" + number() + "+" + number() + ")*0.5");
        else if (k < 89)
            texts.push_back(number() + "+5%");
        else if (k < 93)
            texts.push_back("SQRT(" + number() + ")+1");
        else if (k < 97)
            texts.push_back("IF(" + number() + ">50," + number() + "," + number() + ")");
        else
            texts.push_back("POWER(" + number() + ",2)");
    }
    return texts;
}

const std::vector<std::string> &Texts() {
    // Built on the first call and shared, so the baseline and the calculator read the very same
    // texts.
    static const std::vector<std::string> texts = MakeExpressions();
    return texts;
}

void BM_StrtodBaseline(benchmark::State &state) {
    for (auto _ : state) {
        double sum = 0;
        for (const std::string &text : Texts())
            sum += std::strtod(text.c_str(), nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Expressions);
}

void BM_CalculateStr(benchmark::State &state) {
    std::string text;
    for (auto _ : state) {
        int ok = 0;
        for (const std::string &expression : Texts()) {
            // The calculator gets a non-const string. Handing it a copy in one reused buffer
            // leaves the shared list as it was, whatever the call does with its argument.
            text = expression;
            // The 5 is the precision printed in the summary. Any false result marks the run as an
            // error.
            ok += CalculateStr(text, 5) ? 1 : 0;
        }
        if (ok != Expressions)
            state.SkipWithError("an expression failed");
    }
    state.SetItemsProcessed(state.iterations() * Expressions);
}

// A worksheet window holding a measured sheet of 200 rows of 8 judged cells.
TformDocument *Window() {
    static TformDocument *window = [] {
        // Made once with no parent and kept, so the read baseline and the re-evaluation work on
        // the same sheet.
        auto *w = new TformDocument(nullptr, 1, 0, nullptr);
        TCell *cell = w->docCell;
        cell->workbook().sheet(0)->resize(ReferenceCol + 1, Rows + 1);
        std::mt19937 gen(3);
        std::uniform_int_distribution<int> spread(0, 2);
        for (int r = 1; r <= Rows; ++r) {
            cell->SetCellString(ReferenceCol, r, 0, QStringLiteral("9"));
            for (int c = 1; c <= JudgedPerRow; ++c) {
                // r*8 is always a multiple of 4, so only columns 4 and 8 refer, 2 of every 8
                // cells, 400 in all.
                const bool refers = (r * JudgedPerRow + c) % 4 == 0;
                // The referred cell holds "9", so this bound works out to 9+1, equal to the
                // literal [10] of the other cells.
                const QString max = refers ? QStringLiteral("[$%1+1]").arg(cell->CellToLabel(ReferenceCol, r))
                                           : QStringLiteral("[10]");
                // A note holds the limits as CRLF-separated lines of the form key=[expression].
                cell->SetCellNote(c, r, 0, QStringLiteral("max=") + max + QStringLiteral("\r\nmin=[5]\r\n"));
                // Inside, on a limit, or outside.
                const int where = spread(gen);
                cell->SetCellString(c, r, 0, where == 0 ? QStringLiteral("7.5") : where == 1 ? QStringLiteral("10")
                                                                                             : QStringLiteral("11"));
            }
        }
        return w;
    }();
    return window;
}

void BM_ReadCellsBaseline(benchmark::State &state) {
    TCell *cell = Window()->docCell;
    for (auto _ : state) {
        qsizetype length = 0;
        for (int r = 1; r <= Rows; ++r)
            for (int c = 1; c <= JudgedPerRow; ++c)
                length += cell->GetCellString(c, r, 0).size() + cell->GetCellNote(c, r, 0).size();
        // Summing the lengths makes the reads count, so they can't be dropped.
        benchmark::DoNotOptimize(length);
    }
}

void BM_SilentReEvaluation(benchmark::State &state) {
    TformDocument *window = Window();
    for (auto _ : state)
        for (int r = 1; r <= Rows; ++r)
            for (int c = 1; c <= JudgedPerRow; ++c)
                window->EvaluateCellValue(c, r, 0, QString(), true);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Every case runs in milliseconds on wall-clock time, for at least one second.
    auto reg = [](const char *name, void (*fn)(benchmark::State &)) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
    };
    reg("StrtodBaseline", BM_StrtodBaseline);
    reg("CalculateStr", BM_CalculateStr);
    reg("ReadCellsBaseline", BM_ReadCellsBaseline);
    reg("SilentReEvaluation", BM_SilentReEvaluation);
    TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto t = [&](const char *n) { return reporter.seconds(std::string(n) + '/'); };
    // For example, 5 ms per pass gives 10,000 / 0.005 = 2,000,000 per second. A case that did not
    // run has no time and reports 0 here, not a division by zero.
    const auto rate = [&](const char *n) { return t(n) > 0 ? Expressions / t(n) : 0.0; };
    std::printf("\nCalculator over %d limit expressions (precision 5):\n", Expressions);
    std::printf("  strtod baseline:  %12.0f expressions/s\n", rate("StrtodBaseline"));
    std::printf("  CalculateStr:     %12.0f expressions/s (target at least 1000000)\n", rate("CalculateStr"));
    // The ratio shows 0 when the calculator has no rate.
    std::printf("  baseline / CalculateStr: %.1f\n", rate("CalculateStr") > 0 ? rate("StrtodBaseline") / rate("CalculateStr") : 0.0);
    std::printf("Silent re-evaluation of %d rows x %d judged cells:\n", Rows, JudgedPerRow);
    std::printf("  reading texts and notes: %8.3f ms\n", t("ReadCellsBaseline") * 1000);
    std::printf("  EvaluateCellValue:       %8.3f ms (target under 16 ms)\n", t("SilentReEvaluation") * 1000);
    // The same guard as above: 0 when the reading baseline has no time.
    std::printf("  evaluation / reading: %.1f\n", t("ReadCellsBaseline") > 0 ? t("SilentReEvaluation") / t("ReadCellsBaseline") : 0.0);
    benchmark::Shutdown();
    return 0;
}
