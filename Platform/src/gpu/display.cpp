// Display buffers, swaps and the v-sync. A swap shows the buffers bound to
// each display, hands them to the frame dumper and counts a presented
// frame. V-syncs: under the real clock a host thread calls the callback
// every 1/60 s; under the virtual and test clocks each swap moves time on
// to the second v-sync after it and delivers both at once, so a frame lasts
// two v-syncs as on the handheld, and starting the displays delivers the two
// the first frame waits for.
#include <chrono>

#include "gpu/tiling.h"
#include "gpu_internal.h"
#include "host/applet.h"
#include "host/gpu.h"
#include "host/host.h"

namespace gpu::detail {

namespace {

constexpr int64_t kVSyncPeriodNs = 16'666'667; // 1/60 s
using host::kVSyncPeriodTicks;
using host::kVSyncsPerFrame;

// NNGX_DISPLAY_BOTH has no case here and gives -1, so nngxSwapBuffers tests for it before it
// treats a negative index as unknown.
int32_t DisplayIndex(GLenum display)
{
    switch (display) {
    case NNGX_DISPLAY_UPPER:
        return kDisplayIndexUpper;
    case NNGX_DISPLAY_UPPER_RIGHT:
        return kDisplayIndexUpperRight;
    case NNGX_DISPLAY_LOWER:
        return kDisplayIndexLower;
    default:
        return -1;
    }
}

// Zero marks a format without a known pixel size; nngxDisplaybufferStorage refuses it before
// asking for memory.
uint32_t DisplayPixelBytes(GLenum format)
{
    switch (format) {
    case NNGX_FORMAT_RGBA8:
        return 4;
    case NNGX_FORMAT_RGB8:
        return 3;
    case NNGX_FORMAT_RGB565:
    case NNGX_FORMAT_RGB5_A1:
    case NNGX_FORMAT_RGBA4:
        return 2;
    default:
        return 0;
    }
}

bool IsRealClock()
{
    return host::Config().clock == host::ClockMode::Real;
}

void DeliverVSyncs(Library& lib, int32_t count)
{
    // The callback is loaded once, so a replacement set during the batch takes effect with the
    // next one. No caller holds lib.lock here, which lets the callback use functions that take it.
    const nngxVSyncCallback callback = lib.vsyncCallback.load();
    for (int32_t i = 0; i < count; ++i) {
        lib.vsyncs.fetch_add(1);
        if (callback != nullptr)
            callback(NNGX_DISPLAY_UPPER);
    }
}

// Virtual time moves to the second v-sync boundary after now.
void AdvanceToSecondVSync()
{
    host::VirtualClock* clock = host::GetClock().AsVirtual();
    if (clock == nullptr)
        return;
    const int64_t now = clock->Ticks();
    // The division finds the boundary at or before now, and the second one after that is the
    // target. If a period were 100 ticks, 250 would give (2 + 2) * 100 - 250 = 150, landing on
    // 400; from exactly 200 the move is a full 200.
    const int64_t ticks = (now / kVSyncPeriodTicks + kVSyncsPerFrame) * kVSyncPeriodTicks - now;
    // One nanosecond past the floor of the span holds exactly its ticks.
    clock->Advance(host::TicksToNs(ticks) + 1);
}

void VSyncLoop(Library* lib)
{
    // Deadlines build on a running time point, not on the current time, so the callback's duration
    // does not add up as drift; after a delay, overdue v-syncs follow one another without sleep.
    // The stop flag is read once per round, so one more v-sync can be delivered after it is set.
    auto next = std::chrono::steady_clock::now();
    while (!lib->vsyncStop.load()) {
        next += std::chrono::nanoseconds(kVSyncPeriodNs);
        std::this_thread::sleep_until(next);
        DeliverVSyncs(*lib, 1);
    }
}

void Show(Library& lib, uint32_t display)
{
    // The entry copies the buffer's address and size, so binding another buffer leaves the shown
    // picture alone until the next swap. A display with nothing bound gets an empty entry.
    auto it = lib.displayBuffers.find(lib.boundBuffer[display]);
    if (it == lib.displayBuffers.end()) {
        lib.shown[display] = {};
        return;
    }
    const DisplayBuffer& b = it->second;
    lib.shown[display] = {it->first, GLuint(reinterpret_cast<uintptr_t>(b.data)), b.width, b.height};
}

} // namespace

} // namespace gpu::detail

using namespace gpu::detail;

extern "C" {

void nngxSetVSyncCallback(GLenum, nngxVSyncCallback callback)
{
    Library& lib = Lib();
    lib.vsyncCallback.store(callback);
    // The thread starts with the first non-null callback under the real clock and is not started
    // again while it is joinable. Passing null later leaves it running and counting v-syncs
    // without a call.
    if (callback == nullptr || !IsRealClock() || lib.vsyncThread.joinable())
        return;
    host::SystemAllocationScope system;
    lib.vsyncThread = std::thread(VSyncLoop, &lib);
}

void nngxSetDisplayMode(GLenum mode)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    if (mode != NNGX_DISPLAY_MODE_NORMAL && mode != NNGX_DISPLAY_MODE_STEREO) {
        Report(lib, "list", 0, 0, 0, "unknown display mode 0x%X", mode);
        return;
    }
    lib.displayMode = mode;
}

// The 3D slider is up.
GLboolean nngxIsStereoVisionAllowed()
{
    return host::Config().slider > 0.0f ? 1 : 0;
}

void nngxStartLcdDisplay()
{
    Library& lib = Lib();
    {
        // The inner scope drops the lock before the v-syncs are delivered, since the callback may
        // need it.
        std::lock_guard guard(lib.lock);
        ++lib.lcdStarts;
    }
    if (!IsRealClock())
        DeliverVSyncs(lib, kVSyncsPerFrame);
}

void nngxGenDisplaybuffers(GLsizei count, GLuint* buffers)
{
    Library& lib = Lib();
    host::SystemAllocationScope system;
    std::lock_guard guard(lib.lock);
    for (GLsizei i = 0; i < count; ++i) {
        const uint32_t id = lib.nextDisplayBuffer++;
        lib.displayBuffers[id] = {};
        buffers[i] = id;
    }
}

void nngxDeleteDisplaybuffers(GLsizei count, GLuint* buffers)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    for (GLsizei i = 0; i < count; ++i) {
        auto it = lib.displayBuffers.find(buffers[i]);
        if (it == lib.displayBuffers.end())
            continue;
        if (it->second.data != nullptr && lib.deallocator != nullptr)
            lib.deallocator(it->second.area, NNGX_PURPOSE_DISPLAY_BUFFER, it->first, it->second.data);
        // Each display that has the buffer bound or shown is cleared before the entry goes, so a
        // later swap does not present memory given back above.
        for (uint32_t d = 0; d < kDisplays; ++d) {
            if (lib.boundBuffer[d] == it->first)
                lib.boundBuffer[d] = 0;
            if (lib.shown[d].buffer == it->first)
                lib.shown[d] = {};
        }
        lib.displayBuffers.erase(it);
    }
}

void nngxActiveDisplay(GLenum display)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    const int32_t index = DisplayIndex(display);
    if (index < 0) {
        Report(lib, "list", 0, 0, 0, "unknown display 0x%X", display);
        return;
    }
    lib.activeDisplay = uint32_t(index);
}

void nngxDisplayEnv(GLint, GLint) {}

void nngxBindDisplaybuffer(GLuint buffer)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    // An unknown id leaves the former binding in force, unlike in nngxBindCmdlist, which stores
    // it. Zero is accepted and unbinds.
    if (buffer != 0 && lib.displayBuffers.count(buffer) == 0) {
        Report(lib, "list", 0, 0, 0, "binding display buffer %u that does not exist", buffer);
        return;
    }
    lib.boundBuffer[lib.activeDisplay] = buffer;
}

void nngxDisplaybufferStorage(GLenum format, GLsizei width, GLsizei height, GLenum area)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    const uint32_t id = lib.boundBuffer[lib.activeDisplay];
    auto it = lib.displayBuffers.find(id);
    const uint32_t pixelBytes = DisplayPixelBytes(format);
    if (it == lib.displayBuffers.end() || it->second.data != nullptr || pixelBytes == 0 || width <= 0 || height <= 0 ||
        lib.allocator == nullptr) {
        Report(lib, "list", 0, 0, 0, "display-buffer storage (format 0x%X, %d x %d) refused", format, width, height);
        return;
    }
    // The product is taken in 64 bits, which the range check below uses. An RGB8 buffer of 240 x
    // 400 comes to 288,000 bytes.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * pixelBytes;
    void* data = lib.allocator(area, NNGX_PURPOSE_DISPLAY_BUFFER, id, GLsizei(bytes));
    const auto address = reinterpret_cast<uintptr_t>(data);
    // The entry is filled in after this test, so a refused block leaves the buffer without storage
    // and a later call may try again.
    if (data == nullptr || !IsInBank(area, address, bytes)) {
        Report(lib, "address", 0, 0, 0, "display buffer %u (%llu bytes) got 0x%llx, outside its memory area%s", id,
               static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(address),
               area != NNGX_AREA_DEVICE_MEMORY ? ": VRAM exhausted" : "");
        return;
    }
    it->second = {static_cast<uint8_t*>(data), uint32_t(width), uint32_t(height), format, area};
}

void nngxGetDisplaybufferParameteri(GLenum parameter, GLint* value)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    auto it = lib.displayBuffers.find(lib.boundBuffer[lib.activeDisplay]);
    if (parameter != NNGX_DISPLAYBUFFER_ADDRESS || it == lib.displayBuffers.end()) {
        Report(lib, "list", 0, 0, 0, "display-buffer parameter 0x%X of no bound buffer", parameter);
        *value = 0;
        return;
    }
    *value = GLint(reinterpret_cast<uintptr_t>(it->second.data));
}

void nngxSwapBuffers(GLenum display)
{
    Library& lib = Lib();
    // The number is read before OnFramePresented, so the dumper and the observer get the same one
    // for this frame.
    const int64_t frame = host::PresentedFrames();
    host::GpuHost::PresentObserver observer;
    {
        host::SystemAllocationScope system;
        std::lock_guard guard(lib.lock);
        const int32_t index = DisplayIndex(display);
        // An unknown display ends the swap here: no frame is counted and virtual time stands
        // still.
        if (display != NNGX_DISPLAY_BOTH && index < 0) {
            Report(lib, "list", 0, 0, 0, "swapping unknown display 0x%X", display);
            return;
        }
        for (uint32_t d = 0; d < kDisplays; ++d)
            if (display == NNGX_DISPLAY_BOTH || int32_t(d) == index)
                Show(lib, d);
        ++lib.swaps;
        DumpShownDisplays(lib, frame);
        // The swap hands this frame's draws to previousDraws, and the clear discards the older
        // ones to make way for the next frame's records.
        lib.previousDraws.swap(lib.draws);
        lib.draws.clear();
        observer = lib.presentObserver;
    }
    // Outside the lock: the observer reads the pictures through the host.
    if (observer) {
        host::SystemAllocationScope system;
        observer(frame);
    }
    host::OnFramePresented();
    if (IsRealClock())
        return;
    // Time moves before the callbacks run, so a callback that reads the clock finds the second
    // v-sync already reached.
    AdvanceToSecondVSync();
    DeliverVSyncs(lib, kVSyncsPerFrame);
}

} // extern "C"
