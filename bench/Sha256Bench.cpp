// SHA-256 by each path, in bytes per second: the digests of the manifest,
// list --json, pack and diff are of whole inputs and outputs.
#include "media/Sha256.h"
#include "media/Sha256Blocks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void sha256ByPath(benchmark::State& state)
{
    const auto path = state.range(0) == 0 ? Writers::Sha256Path::portable : Writers::Sha256Path::shaInstructions;
    if (path == Writers::Sha256Path::shaInstructions && !Writers::shaInstructionsPresent()) {
        state.SkipWithError("this processor has no SHA instructions");
        return;
    }
    state.SetLabel(path == Writers::Sha256Path::portable ? "portable" : "SHA instructions");
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(1)));
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 131u + (i >> 8));
    }
    for (auto _ : state) {
        Writers::Sha256 hash(path);
        hash.add(bytes);
        benchmark::DoNotOptimize(hash.digest());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(1));
}
BENCHMARK(sha256ByPath)->ArgsProduct({{0, 1}, {4096, 1 << 24}})->ArgNames({"instructions", "bytes"});

} // namespace
