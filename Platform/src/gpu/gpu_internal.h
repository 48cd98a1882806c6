// The host GPU library's state, shared by its parts. Everything in Library
// is guarded by Library::lock; the library's entry points take it, the
// helpers here expect it held.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "host/gpu.h"
#include "host/host.h"
#include "nngx.h"

namespace gpu::detail {

constexpr uint32_t kDisplays = 3; // upper left, upper right, lower
constexpr uint32_t kDisplayIndexUpper = 0;
constexpr uint32_t kDisplayIndexUpperRight = 1;
constexpr uint32_t kDisplayIndexLower = 2;
// Room a writer must find before writing a batch of commands by hand.
constexpr uint32_t kCommandHeadroom = 2048;
constexpr uint32_t kMaxIssuesKept = 4096;

enum class RequestKind : uint8_t { Commands, Reference, Jump, Fill, Transfer, Copy };

struct FillArgs {
    uintptr_t start[2];
    uint32_t size[2];
    uint32_t value[2];
    uint32_t width[2]; // pattern width in bits: 16, 24 or 32
};

struct TransferArgs {
    uintptr_t source, destination;
    uint32_t sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    GLenum sourceFormat, destinationFormat;
    bool flipY;
};

struct CopyArgs {
    uintptr_t source, destination;
    uint32_t sourceUnit, sourceGap, destinationUnit, destinationGap, total;
};

struct Request {
    RequestKind kind = RequestKind::Commands;
    uint32_t offset = 0;   // Commands: start in the list's storage
    uint32_t bytes = 0;    // Commands, Reference: size
    uintptr_t address = 0; // Reference: the block
    // Jump: the target list, its requests [first, first + count), and the
    // target's generation when the jump was recorded.
    uint32_t list = 0, first = 0, count = 0, generation = 0;
    FillArgs fill{};
    TransferArgs transfer{};
    CopyArgs copy{};
};

struct CommandList {
    uint32_t id = 0;
    uint8_t* storage = nullptr;
    uint32_t capacity = 0;
    uint32_t requestCapacity = 0;
    std::vector<Request> requests;
    uint32_t writeOffset = 0;
    uint32_t flushOffset = 0; // start of the 3D commands not yet closed into a request
    int32_t runMode = 0;
    uint32_t generation = 0; // advanced by every clear
};

struct DisplayBuffer {
    uint8_t* data = nullptr;
    uint32_t width = 0, height = 0;
    GLenum format = 0;
    GLenum area = 0;
};

// Where the command processor is in the upload ports.
struct UploadCursor {
    uint32_t floatIndex = 0;
    bool float32 = false;
    uint32_t floatWords[4] = {};
    uint32_t floatWordCount = 0;
    uint32_t programIndex = 0;
    uint32_t descriptorIndex = 0;
    uint32_t fixedIndex = 0;
    uint32_t fixedWords = 0;
    uint32_t fogIndex = 0;
    uint32_t lutTable = 0, lutIndex = 0;
    bool entryBound = false;
};

// Where the command being processed came from, for reports and records.
struct CommandSource {
    uint32_t list = 0;
    uint32_t offset = 0; // byte offset of the block's first word in the list (0 for a referenced block)
};

// A clear's fill of a rectangle of one buffer, held back while a list runs:
// a later clear of the same buffer that writes every byte it writes drops it
// unrun.
struct HeldFill {
    uintptr_t base = 0;
    uint32_t targetWidth = 0, targetHeight = 0, bytesPerPixel = 0;
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // window pixels [x0, x1) x [y0, y1)
    uint8_t value[4] = {}, write[4] = {};
};
constexpr uint32_t kMaxHeldFills = 4;

struct Library {
    std::mutex lock; // guards every field below
    bool initialised = false;
    nngxAllocator allocator = nullptr;
    nngxDeallocator deallocator = nullptr;

    std::map<uint32_t, CommandList> lists;
    uint32_t nextList = 1;
    uint32_t boundList = 0;

    std::map<uint32_t, DisplayBuffer> displayBuffers;
    uint32_t nextDisplayBuffer = 1;
    uint32_t activeDisplay = kDisplayIndexUpper;
    uint32_t boundBuffer[kDisplays] = {};
    host::ShownDisplay shown[kDisplays] = {};
    GLenum displayMode = NNGX_DISPLAY_MODE_NORMAL;
    int32_t lcdStarts = 0, swaps = 0, listsRun = 0;

    std::atomic<nngxVSyncCallback> vsyncCallback{nullptr};
    std::atomic<int32_t> vsyncs{0};
    std::thread vsyncThread;
    std::atomic<bool> vsyncStop{false};

    uint32_t nextFramebuffer = 1;

    host::GpuState state;
    UploadCursor cursor;
    std::vector<host::DrawRecord> draws, previousDraws;
    host::GpuHost::DrawObserver drawObserver;
    host::GpuHost::UpdateBufferObserver updateObserver;
    host::GpuHost::PresentObserver presentObserver;
    std::vector<host::GpuIssue> issues;
    uint64_t issueCount = 0;   // every issue reported, also those past kMaxIssuesKept
    uint64_t drawsRun = 0;     // draws carried out (clears not counted) since the last reset
    uint64_t trianglesRun = 0; // the triangles those draws assembled
    bool errorPending = false;
    bool vectorSpans = true; // the rasteriser's vector span paths are used
    bool wideLanes = true;   // and those of the processor's widest lanes
    // Clear fills not yet run, oldest first; none once a list run returns.
    HeldFill heldFills[kMaxHeldFills];
    uint32_t heldFillCount = 0;
};

Library& Lib();

// Reports a problem: kept, printed, and fatal under --gpu-strict.
[[gnu::format(printf, 6, 7)]] void Report(Library& lib, const char* rule, uint32_t list, uint32_t offset, uint16_t reg,
                                          const char* format, ...);

// GPU-visible memory: device memory as mapped and the VRAM banks while the
// library is initialised. Whether [address, address + size) lies inside one
// region.
bool IsGpuMemory(uintptr_t address, uint64_t size);
// Outside device memory, or inside one used block of it as the engine's
// memory manager tells (always true while it tells nothing).
bool IsInOneDeviceBlock(uintptr_t address, uint64_t size);
// The heap too: the CPU cache can be written back anywhere.
bool IsApplicationMemory(uintptr_t address, uint64_t size);
// Inside the VRAM bank of the area (device memory for the device area).
bool IsInBank(GLenum area, uintptr_t address, uint64_t size);
bool MapVram();
void UnmapVram();

// Runs requests [first, first + count) of a list.
void RunRequests(Library& lib, CommandList& list, uint32_t first, uint32_t count, uint32_t depth);
// Processes 3D command words; stops early after an end marker when
// stopAtEnd is set and returns whether one was found.
bool ProcessCommands(Library& lib, const uint32_t* words, uint32_t count, const CommandSource& source, bool stopAtEnd);
// Called by the command processor at an indexed-draw kick.
void OnDrawKick(Library& lib, const CommandSource& source);
// Runs the held clear fills in the order they were held: all of them, or
// before anything reads or writes [address, address + size), those up to
// the last one that touches it.
void RunHeldFills(Library& lib);
void RunHeldFillsOver(Library& lib, uintptr_t address, uint64_t size);

void ExecuteFill(Library& lib, const FillArgs& args, uint32_t list);
// Fills total bytes from at with the pattern of 1 to 4 bytes repeated (the
// last one cut short where total is not a multiple of its length).
void FillRepeated(uint8_t* at, size_t total, const uint8_t* pattern, uint32_t patternBytes);
void ExecuteTransfer(Library& lib, const TransferArgs& args, uint32_t list);
void ExecuteCopy(Library& lib, const CopyArgs& args, uint32_t list);

// The upper screen shows the two eyes apart: the stereo display mode with
// the 3D slider up. Otherwise both eyes see the left picture.
bool UpperShownInStereo(const Library& lib);
// Frame dumper: writes the shown display buffers as PNG when asked to.
void DumpShownDisplays(Library& lib, int64_t frame);
// The picture a display index shows; false (and an empty picture) for none.
bool PictureOfShown(const Library& lib, uint32_t display, host::ScreenPicture& picture);

void StopVSyncThread(Library& lib);

} // namespace gpu::detail
