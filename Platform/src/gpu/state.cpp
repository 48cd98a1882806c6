// The library's single state, its problem reports, its shutdown, and the
// host seam tests read it through.
#include <cstdarg>

#include "../host/warn.h"
#include "gpu_internal.h"
#include "host/host.h"
#include "nn/err.h"

namespace gpu::detail {

namespace {

// Reported problems beyond this many are kept but no longer printed.
constexpr uint64_t kMaxIssuesPrinted = 64;
// The result the internal error handler shows for a refused command (the
// module number is the host's choice).
constexpr uint32_t kModuleGpu = 31;
constexpr uint32_t kDescriptionCheckFailed = 1;

// Returns the library to its state before nngxInitialize. Frees what the
// library took through the allocator only when asked (Finalize); a test
// reset forgets it, as the test's memory goes away with the test.
void Forget(Library& lib, bool free)
{
    // Must run before the clearing below, which drops both the entries and the deallocator this
    // needs. Entries with null storage or data are skipped.
    if (free && lib.deallocator != nullptr) {
        for (auto& [id, list] : lib.lists)
            if (list.storage != nullptr)
                lib.deallocator(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_COMMAND_BUFFER, id, list.storage);
        for (auto& [id, buffer] : lib.displayBuffers)
            if (buffer.data != nullptr)
                lib.deallocator(buffer.area, NNGX_PURPOSE_DISPLAY_BUFFER, id, buffer.data);
    }
    lib.lists.clear();
    lib.displayBuffers.clear();
    lib.boundList = 0;
    lib.activeDisplay = kDisplayIndexUpper;
    for (uint32_t d = 0; d < kDisplays; ++d) {
        lib.boundBuffer[d] = 0;
        lib.shown[d] = {};
    }
    lib.initialised = false;
    lib.allocator = nullptr;
    lib.deallocator = nullptr;
    UnmapVram();
}

// The library's index of a display id; the upper screen for any other.
uint32_t DisplayIndexOf(uint32_t display)
{
    // An unrecognised id falls back to the upper screen, so the result can be used directly as an
    // index into lib.shown.
    return display == NNGX_DISPLAY_UPPER_RIGHT ? kDisplayIndexUpperRight
           : display == NNGX_DISPLAY_LOWER     ? kDisplayIndexLower
                                               : kDisplayIndexUpper;
}

} // namespace

Library& Lib()
{
    // The object is made on first use and never deleted, so a reference from Lib() stays valid
    // even while static objects are destroyed at exit.
    static Library* library = [] {
        host::SystemAllocationScope system;
        return new Library;
    }();
    return *library;
}

// Records a broken rule and marks an error as pending. Outside strict mode it then returns, so the
// caller must itself skip the refused work. It takes no lock: callers must hold lib.lock, under
// which Issues() copies the list.
void Report(Library& lib, const char* rule, uint32_t list, uint32_t offset, uint16_t reg, const char* format, ...)
{
    host::SystemAllocationScope system;
    char message[256];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 255 characters and a terminator.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ++lib.issueCount;
    lib.errorPending = true;
    // Past the cap a problem is still counted but its details are dropped, so issueCount can
    // exceed issues.size().
    if (lib.issues.size() < kMaxIssuesKept)
        lib.issues.push_back({rule, message, list, offset, reg});
    // Strict mode prints whatever the count, because the break that follows may stop the program
    // before the limited warning below is reached.
    if (host::Config().gpuStrict) {
        std::fprintf(stderr, "gpu: %s: list %u offset 0x%X: %s\n", rule, list, offset, message);
        nn::dbg::Break(nn::Result::MakeFailure(kModuleGpu, kDescriptionCheckFailed));
    }
    // The count already includes this problem, so the 64th is printed and the 65th is not.
    if (lib.issueCount <= kMaxIssuesPrinted)
        host::detail::Warn("gpu: %s: list %u offset 0x%X: %s", rule, list, offset, message);
}

// Ends the thread and waits for it, or does nothing if none is running. Both callers do this
// before taking lib.lock, so the join never waits on a thread while holding a lock it might need.
void StopVSyncThread(Library& lib)
{
    if (!lib.vsyncThread.joinable())
        return;
    lib.vsyncStop.store(true);
    lib.vsyncThread.join();
    // Cleared only after the join: any earlier and the thread could miss the request, while a flag
    // left set could stop the next thread at once.
    lib.vsyncStop.store(false);
}

} // namespace gpu::detail

using namespace gpu::detail;

// Gives memory back through the registered deallocator, which is called with lib.lock held.
// Problem reports, draw records, observers and id counters are left as they are, unlike in
// GpuHost::Reset().
extern "C" void nngxFinalize()
{
    Library& lib = Lib();
    StopVSyncThread(lib);
    std::lock_guard guard(lib.lock);
    lib.vsyncCallback.store(nullptr);
    Forget(lib, true);
}

namespace host {

void GpuHost::Reset()
{
    Library& lib = Lib();
    StopVSyncThread(lib);
    SystemAllocationScope system;
    std::lock_guard guard(lib.lock);
    Forget(lib, false);
    lib.vsyncCallback.store(nullptr);
    lib.vsyncs.store(0);
    // Ids restart at 1 because 0 stands for nothing bound in boundList and boundBuffer.
    lib.nextList = lib.nextDisplayBuffer = lib.nextFramebuffer = 1;
    lib.displayMode = NNGX_DISPLAY_MODE_NORMAL;
    lib.lcdStarts = lib.swaps = lib.listsRun = 0;
    lib.state = {};
    lib.cursor = {};
    lib.draws.clear();
    lib.previousDraws.clear();
    lib.drawObserver = nullptr;
    lib.updateObserver = nullptr;
    lib.presentObserver = nullptr;
    lib.issues.clear();
    lib.issueCount = 0;
    lib.drawsRun = lib.trianglesRun = 0;
    lib.errorPending = false;
    lib.vectorSpans = true;
    lib.wideLanes = true;
}

void GpuHost::SetVectorSpans(bool on)
{
    std::lock_guard guard(Lib().lock);
    Lib().vectorSpans = on;
}

void GpuHost::SetWideLanes(bool on)
{
    std::lock_guard guard(Lib().lock);
    Lib().wideLanes = on;
}

std::vector<GpuIssue> GpuHost::Issues() const
{
    SystemAllocationScope system;
    std::lock_guard guard(Lib().lock);
    return Lib().issues;
}

// Empties only the list. issueCount and errorPending stay, so after 64 reports new problems are
// stored again but still not printed.
void GpuHost::ClearIssues()
{
    std::lock_guard guard(Lib().lock);
    Lib().issues.clear();
}

std::vector<DrawRecord> GpuHost::Draws() const
{
    SystemAllocationScope system;
    std::lock_guard guard(Lib().lock);
    return Lib().draws;
}

std::vector<DrawRecord> GpuHost::PreviousFrameDraws() const
{
    SystemAllocationScope system;
    std::lock_guard guard(Lib().lock);
    return Lib().previousDraws;
}

// Returns the live state without taking the lock, not a copy as Draws() does, so Reset() and later
// changes show through the reference.
const GpuState& GpuHost::State() const
{
    return Lib().state;
}

void GpuHost::SetDrawObserver(DrawObserver observer)
{
    SystemAllocationScope system;
    std::lock_guard guard(Lib().lock);
    Lib().drawObserver = std::move(observer);
}

void GpuHost::SetUpdateBufferObserver(UpdateBufferObserver observer)
{
    SystemAllocationScope system;
    std::lock_guard guard(Lib().lock);
    Lib().updateObserver = std::move(observer);
}

void GpuHost::SetPresentObserver(PresentObserver observer)
{
    SystemAllocationScope system;
    std::lock_guard guard(Lib().lock);
    Lib().presentObserver = std::move(observer);
}

bool GpuHost::ShownPicture(uint32_t display, ScreenPicture& picture) const
{
    SystemAllocationScope system;
    std::lock_guard guard(Lib().lock);
    return PictureOfShown(Lib(), DisplayIndexOf(display), picture);
}

ShownDisplay GpuHost::Shown(uint32_t display) const
{
    std::lock_guard guard(Lib().lock);
    return Lib().shown[DisplayIndexOf(display)];
}

uint32_t GpuHost::DisplayMode() const
{
    std::lock_guard guard(Lib().lock);
    return Lib().displayMode;
}

bool GpuHost::UpperShownInStereo() const
{
    std::lock_guard guard(Lib().lock);
    // The qualified name is needed: unqualified, it would find this member function, which takes
    // no argument, and not the library's.
    return gpu::detail::UpperShownInStereo(Lib());
}

int32_t GpuHost::LcdStarts() const
{
    std::lock_guard guard(Lib().lock);
    return Lib().lcdStarts;
}

uint64_t GpuHost::DrawsRun() const
{
    std::lock_guard guard(Lib().lock);
    return Lib().drawsRun;
}

uint64_t GpuHost::TrianglesRun() const
{
    std::lock_guard guard(Lib().lock);
    return Lib().trianglesRun;
}

int32_t GpuHost::Swaps() const
{
    std::lock_guard guard(Lib().lock);
    return Lib().swaps;
}

int32_t GpuHost::ListsRun() const
{
    std::lock_guard guard(Lib().lock);
    return Lib().listsRun;
}

int32_t GpuHost::VSyncs() const
{
    // The counter is atomic, so it is read without the lock.
    return Lib().vsyncs.load();
}

GpuHost& Gpu()
{
    static GpuHost gpu;
    return gpu;
}

} // namespace host
