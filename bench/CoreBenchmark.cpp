// Throughput of title extraction and of the URL beside a plain copy of the same buffer, the
// memory the extracted list holds, and the time the batch limits take to answer.
#include "ListText.h"
#include "app/Controller.h"
#include "core/Batch.h"
#include "core/TargetURL.h"
#include "core/Titles.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Each size's text is built on the first request and then kept, so the benchmarks and their
// repeated runs share one input. The reference stays valid while other sizes are added, because a
// std::map does not move its elements.
const platform::String &listOfSize(std::size_t bytes)
{
    static std::map<std::size_t, platform::String> lists;
    auto [it, inserted] = lists.try_emplace(bytes);
    if (inserted)
        it->second = makeListText(bytes);
    return it->second;
}

// The buffer is allocated before the loop, so only the copying is timed. The rate counts bytes of
// UTF-16 input, as in the extraction and URL benchmarks, so the three can be compared directly.
void memcpyFloor(benchmark::State &state)
{
    const platform::String &text = listOfSize(std::size_t(state.range(0)));
    platform::String copy(text.size(), u'\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size() * 2);
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler assume the copied bytes are read; otherwise it could drop the copy,
        // whose result nothing here uses.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size() * 2));
}

void titles(benchmark::State &state)
{
    const platform::String &text = listOfSize(std::size_t(state.range(0)));
    std::size_t resultBytes = 0, count = 0;
    for (auto _ : state) {
        platform::StringList list = core::titles(text);
        resultBytes = list.allocatedBytes();
        count = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size() * 2));
    state.counters["titles"] = double(count);
    // Bytes allocated by the list per byte of input: 512 for a 1,024-byte text gives 0.5. The last
    // iteration's figures will do, as each one extracts the same text.
    state.counters["result_per_input"] = double(resultBytes) / double(text.size() * 2);
}

void targetURL(benchmark::State &state)
{
    const platform::String &text = listOfSize(std::size_t(state.range(0)));
    // Extracted once, ahead of the loop, so that only building the URL is timed; the rate still
    // counts the source text's bytes, not those of the titles.
    const platform::StringList list = core::titles(text);
    for (auto _ : state) {
        platform::URL url = core::targetURL(list);
        benchmark::DoNotOptimize(url.absoluteString().data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size() * 2));
}

// The controller's question of a text: is it within the batch limits, and with which titles.
void batchLimits(benchmark::State &state)
{
    const platform::String &text = listOfSize(std::size_t(state.range(0)));
    for (auto _ : state) {
        // Made anew in each iteration, because a batch gathers what is appended to it and would
        // carry one measurement's text into the next.
        core::Batch batch(Controller::maximumTitleCount, Controller::maximumJoinedLength);
        batch.append(text);
        benchmark::DoNotOptimize(batch.exceedsLimits());
    }
}

// The list of a file (UTF-8), for comparing with a whole submission of the same text.
void titlesOfFile(benchmark::State &state, const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    // Reading and decoding stay outside the loop, so extraction alone is timed.
    const platform::String text = platform::stringWithUTF8String(bytes.str());
    for (auto _ : state) {
        platform::StringList list = core::titles(text);
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size() * 2));
}

constexpr std::int64_t KiB = 1024, MiB = 1024 * KiB;

BENCHMARK(memcpyFloor)->Arg(KiB)->Arg(MiB)->Arg(64 * MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(titles)->Arg(KiB)->Arg(MiB)->Arg(64 * MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(targetURL)->Arg(KiB)->Arg(MiB)->Arg(64 * MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(batchLimits)->Arg(KiB)->Arg(MiB)->Arg(64 * MiB)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Registration has to come before the run below; without the variable, only the generated
    // lists are measured.
    if (const char *path = std::getenv("BRINDLEPAD_BENCH_TEXT"))
        benchmark::RegisterBenchmark("titlesOfFile", titlesOfFile, std::string(path))
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
