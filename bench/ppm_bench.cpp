// The PPM method at every mode against zlib at level 6: 64 MiB of
// worksheet-like text, compressed and decompressed block by block through
// the archive's block codec. Prints throughput in MB/s, compressed sizes and
// the ratios PPM / zlib.

#include "KARCodec.h"
#include "KARTypes.h"
#include "TimeCollector.h"
#include "WorksheetText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr qint64 TextSize = 64LL * 1024 * 1024;

struct Run {
    int algorithm, mode;
    std::vector<QByteArray> blocks; // compressed, filled by the compression benchmark
    qint64 compressedBytes = 0;
};

QByteArray *text = nullptr;
std::vector<Run> *runs = nullptr;

void compressAll(benchmark::State &state, Run &run) {
    const qint64 block = run.algorithm == caPPM ? BlockSizeForMode(run.mode) : BlockSizeForMode(6);
    for (auto _ : state) {
        run.blocks.clear();
        run.compressedBytes = 0;
        for (qint64 at = 0; at < text->size(); at += block) {
            QByteArray out;
            if (!CompressBuf(run.algorithm, run.mode, text->constData() + at, qMin(block, text->size() - at), out)) {
                state.SkipWithError("compression failed");
                return;
            }
            run.compressedBytes += out.size();
            run.blocks.push_back(std::move(out));
        }
    }
    state.SetBytesProcessed(state.iterations() * text->size());
}

void decompressAll(benchmark::State &state, Run &run) {
    const qint64 block = run.algorithm == caPPM ? BlockSizeForMode(run.mode) : BlockSizeForMode(6);
    for (auto _ : state) {
        qint64 at = 0;
        for (const QByteArray &b : run.blocks) {
            QByteArray out;
            const qint64 expected = qMin(block, text->size() - at);
            if (!DecompressBuf(run.algorithm, b.constData(), b.size(), expected, out) ||
                out != QByteArray::fromRawData(text->constData() + at, expected)) {
                state.SkipWithError("decompression failed");
                return;
            }
            at += expected;
        }
    }
    state.SetBytesProcessed(state.iterations() * text->size());
}

std::string name(const Run &run, const char *what) {
    return std::string(what) + (run.algorithm == caPPM ? "_PPM_mode" + std::to_string(run.mode) : "_zlib_level6");
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    std::mt19937 gen(42);
    text = new QByteArray(worksheetBytes(TextSize, gen));
    runs = new std::vector<Run>;
    runs->push_back({caZLIB, 6, {}, 0});
    for (int mode = 1; mode <= 9; ++mode)
        runs->push_back({caPPM, mode, {}, 0});
    // Each compression runs before its decompression, which needs its blocks.
    for (Run &run : *runs) {
        benchmark::RegisterBenchmark(name(run, "Compress").c_str(),
                                     [&run](benchmark::State &s) { compressAll(s, run); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark(name(run, "Decompress").c_str(),
                                     [&run](benchmark::State &s) { decompressAll(s, run); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }
    TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto mbps = [&](const std::string &n) {
        const double s = reporter.seconds(n + '/');
        return s > 0 ? TextSize / 1e6 / s : 0.0;
    };
    const Run &zlib = runs->front();
    const double zc = mbps(name(zlib, "Compress")), zd = mbps(name(zlib, "Decompress"));
    std::printf("\n64 MiB of worksheet-like text, block by block:\n");
    std::printf("%-14s %12s %12s %14s %10s %10s %10s\n", "method", "comp MB/s", "decomp MB/s", "size (bytes)",
                "comp/zlib", "dec/zlib", "size/zlib");
    for (const Run &run : *runs) {
        const double c = mbps(name(run, "Compress")), d = mbps(name(run, "Decompress"));
        std::printf("%-14s %12.1f %12.1f %14lld %10.2f %10.2f %10.3f\n",
                    run.algorithm == caPPM ? ("PPM mode " + std::to_string(run.mode)).c_str() : "zlib level 6", c,
                    d, static_cast<long long>(run.compressedBytes), zc > 0 ? c / zc : 0.0, zd > 0 ? d / zd : 0.0,
                    zlib.compressedBytes > 0 ? double(run.compressedBytes) / zlib.compressedBytes : 0.0);
    }
    benchmark::Shutdown();
    delete runs;
    delete text;
    return 0;
}
