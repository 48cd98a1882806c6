// Running a command list: its requests in order, following jumps into
// saved lists, all at once on the calling thread. With --dump-cmdlists the
// 3D commands run are also written out, raw and as a listing.
#include <string>

#include "gpu/listing.h"
#include "gpu_internal.h"
#include "host/applet.h"
#include "host/host.h"

namespace gpu::detail {

namespace {

// Jumps nest this deep at most: a frame's chain into a camera's chain into
// that chain's extra lists, with room to spare; deeper means a loop.
constexpr uint32_t kMaxJumpDepth = 8;

// Appends words to this frame's dump of the list run, raw and listed.
void DumpCommands(const uint32_t* words, uint32_t count, uint32_t list, uint32_t offset)
{
    const std::string& dir = host::Config().dumpCmdlistsDir;
    if (dir.empty())
        return;
    char base[512];
    std::snprintf(base, sizeof base, "%s/frame_%06lld_list_%u", dir.c_str(),
                  static_cast<long long>(host::PresentedFrames()), list);
    if (std::FILE* raw = std::fopen((std::string(base) + ".bin").c_str(), "ab")) {
        std::fwrite(words, sizeof(uint32_t), count, raw);
        std::fclose(raw);
    }
    if (std::FILE* text = std::fopen((std::string(base) + ".txt").c_str(), "a")) {
        WriteCommandListing(text, words, count, offset);
        std::fclose(text);
    }
}

void RunCommands(Library& lib, const CommandList& list, const Request& request)
{
    const auto* words = reinterpret_cast<const uint32_t*>(list.storage + request.offset);
    const uint32_t count = request.bytes / sizeof(uint32_t);
    DumpCommands(words, count, list.id, request.offset);
    ProcessCommands(lib, words, count, {list.id, request.offset}, false);
}

void RunReference(Library& lib, const CommandList& list, const Request& request)
{
    const auto* words = reinterpret_cast<const uint32_t*>(request.address);
    const uint32_t count = request.bytes / sizeof(uint32_t);
    RunHeldFillsOver(lib, request.address, request.bytes);
    DumpCommands(words, count, list.id, 0);
    if (!ProcessCommands(lib, words, count, {list.id, 0}, true))
        Report(lib, "list", list.id, 0, reg::kEndMarker, "referenced block of %u bytes has no end marker",
               request.bytes);
}

void RunJump(Library& lib, const CommandList& list, const Request& request, uint32_t depth)
{
    auto it = lib.lists.find(request.list);
    if (it == lib.lists.end() || it->second.generation != request.generation ||
        request.first + request.count > it->second.requests.size()) {
        Report(lib, "list", list.id, 0, 0, "saved list %u was deleted or cleared before the run", request.list);
        return;
    }
    if (depth >= kMaxJumpDepth) {
        Report(lib, "list", list.id, 0, 0, "saved lists jump into each other more than %u deep", kMaxJumpDepth);
        return;
    }
    RunRequests(lib, it->second, request.first, request.count, depth + 1);
}

} // namespace

void RunRequests(Library& lib, CommandList& list, uint32_t first, uint32_t count, uint32_t depth)
{
    for (uint32_t i = first; i < first + count && i < list.requests.size(); ++i) {
        const Request& request = list.requests[i];
        switch (request.kind) {
        case RequestKind::Commands:
            RunCommands(lib, list, request);
            break;
        case RequestKind::Reference:
            RunReference(lib, list, request);
            break;
        case RequestKind::Jump:
            RunJump(lib, list, request, depth);
            break;
        case RequestKind::Fill:
            ExecuteFill(lib, request.fill, list.id);
            break;
        case RequestKind::Transfer:
            ExecuteTransfer(lib, request.transfer, list.id);
            break;
        case RequestKind::Copy:
            ExecuteCopy(lib, request.copy, list.id);
            break;
        }
    }
}

} // namespace gpu::detail

using namespace gpu::detail;

extern "C" {

void nngxRunCmdlist()
{
    Library& lib = Lib();
    host::SystemAllocationScope system;
    std::lock_guard guard(lib.lock);
    auto it = lib.lists.find(lib.boundList);
    if (it == lib.lists.end()) {
        Report(lib, "list", lib.boundList, 0, 0, "nngxRunCmdlist with no command list bound");
        return;
    }
    CommandList& list = it->second;
    if (list.writeOffset != list.flushOffset)
        Report(lib, "list", list.id, list.flushOffset, 0, "%u bytes of 3D commands were never flushed and do not run",
               list.writeOffset - list.flushOffset);
    ++lib.listsRun;
    RunRequests(lib, list, 0, uint32_t(list.requests.size()), 0);
    RunHeldFills(lib);
}

// Lists run to completion inside nngxRunCmdlist: nothing is left to stop
// or wait for.
void nngxStopCmdlist() {}

void nngxWaitCmdlistDone() {}

} // extern "C"
