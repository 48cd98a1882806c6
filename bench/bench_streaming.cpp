// Sequential reading of a 64 MiB file through the streaming road (an
// STIOStream of two 128 KiB buffers, read by the streaming worker) against
// a plain read() loop over the same host file, in the same run. Compare the
// bytes per second of the two cases.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <nn/fs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamMgr.h"
#include "host/host.h"

namespace {

constexpr uint32_t kFileSize = 64u * 1024 * 1024;
constexpr uint32_t kChunk = 64u * 1024;

struct Card {
    std::string path;
    STStreamMgr* mgr = nullptr;
};

// A temporary card with one 64 MiB file and a running stream manager, for
// the whole run.
const Card& TheCard()
{
    static Card card = [] {
        Card made;
        const std::string root = host::TestStartUp();
        std::filesystem::create_directories(root + "/rom/Data");
        made.path = root + "/rom/Data/Big.bin";
        std::FILE* file = std::fopen(made.path.c_str(), "wb");
        if (file == nullptr)
            return made;
        std::vector<unsigned char> chunk(kChunk);
        for (uint32_t done = 0; done < kFileSize; done += kChunk) {
            for (uint32_t i = 0; i < kChunk; ++i)
                chunk[i] = static_cast<unsigned char>((done + i) * 7);
            std::fwrite(chunk.data(), 1, kChunk, file);
        }
        // Written back now, so that no write-back runs under the first
        // case timed; both cases then read from the page cache.
        std::fflush(file);
        fsync(fileno(file));
        std::fclose(file);
        static unsigned char work[4096];
        if (nn::fs::MountRom(8, 8, work, sizeof work).IsFailure())
            return made;
        made.mgr = new STStreamMgr;
        gpStreamMgrPtr = made.mgr;
        made.mgr->Init();
        return made;
    }();
    return card;
}

void BM_StreamSequentialRead(benchmark::State& state)
{
    if (TheCard().mgr == nullptr) {
        state.SkipWithError("cannot build the card");
        return;
    }
    std::vector<unsigned char> chunk(kChunk);
    for (auto _ : state) {
        STIOStream stream(STIOStream::PRIORITY_40, 2);
        if (!stream.OpenStream("L:/Big.bin", 0x11, true, 0, 0, nullptr, 0, 0)) {
            state.SkipWithError("cannot open");
            return;
        }
        for (uint32_t done = 0; done < kFileSize; done += kChunk)
            benchmark::DoNotOptimize(stream.Read(chunk.data(), kChunk));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}

void BM_PlainSequentialRead(benchmark::State& state)
{
    if (TheCard().mgr == nullptr) {
        state.SkipWithError("cannot build the card");
        return;
    }
    std::vector<unsigned char> chunk(kChunk);
    for (auto _ : state) {
        const int fd = open(TheCard().path.c_str(), O_RDONLY);
        while (read(fd, chunk.data(), kChunk) > 0)
            benchmark::DoNotOptimize(chunk.data());
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}

BENCHMARK(BM_StreamSequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
