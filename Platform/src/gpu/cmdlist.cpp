// Command lists: command memory taken through the application's allocator,
// a request array, and the bookkeeping the renderer reads back through the
// list parameters. Recording only stores; nngxRunCmdlist executes.
#include <cstring>

#include "gpu_internal.h"

namespace gpu::detail {

namespace {

// The bound list, or null after reporting that there is none.
CommandList* Bound(Library& lib, const char* call)
{
    auto it = lib.lists.find(lib.boundList);
    if (it == lib.lists.end()) {
        Report(lib, "list", lib.boundList, 0, 0, "%s with no command list bound", call);
        return nullptr;
    }
    // A list fresh from nngxGenCmdlists has no command memory until nngxCmdlistStorage succeeds.
    // Stopping here lets the callers use storage and its offsets without testing them again.
    if (it->second.storage == nullptr) {
        Report(lib, "list", lib.boundList, 0, 0, "%s on a list without storage", call);
        return nullptr;
    }
    return &it->second;
}

// The limit is requestCapacity, the count given to nngxCmdlistStorage, not what the vector could
// grow to. With 4 of 4 requests stored, 4 < 4 fails, request 5 is reported and the caller drops
// it.
bool HasRoomForRequest(Library& lib, CommandList& list)
{
    if (list.requests.size() < list.requestCapacity)
        return true;
    Report(lib, "list", list.id, list.writeOffset, 0, "request %zu is past the list's %u requests",
           list.requests.size() + 1, list.requestCapacity);
    return false;
}

// Closes the 3D commands written since the last flush into a request.
void Flush(Library& lib, CommandList& list)
{
    // With no new bytes there is nothing to close, so repeated flushes add no empty requests. When
    // the array is full, flushOffset stays where it is and the bytes remain pending.
    if (list.writeOffset == list.flushOffset || !HasRoomForRequest(lib, list))
        return;
    Request request;
    request.kind = RequestKind::Commands;
    // The span runs from flushOffset up to writeOffset: with 64 and 160 the request covers 96
    // bytes from offset 64, and both offsets then stand at 160.
    request.offset = list.flushOffset;
    request.bytes = list.writeOffset - list.flushOffset;
    list.requests.push_back(request);
    list.flushOffset = list.writeOffset;
}

// Other requests keep their place after the 3D commands written before them.
void AddRequest(Library& lib, CommandList& list, const Request& request)
{
    Flush(lib, list);
    // Room is tested again because the flush may have taken the last slot. With 3 of 4 requests
    // used and commands pending, the flush becomes request 4 and the new request is reported and
    // dropped.
    if (HasRoomForRequest(lib, list))
        list.requests.push_back(request);
}

bool CheckBlock(Library& lib, const char* what, uintptr_t address, uint64_t bytes)
{
    if (IsGpuMemory(address, bytes))
        return true;
    Report(lib, "address", lib.boundList, 0, 0, "%s at 0x%llx (%llu bytes) lies outside device memory and VRAM", what,
           static_cast<unsigned long long>(address), static_cast<unsigned long long>(bytes));
    return false;
}

// A block of 3D commands run in place, up to its end marker.
void AddReference(Library& lib, CommandList& list, const GLvoid* commands, GLsizei bytes)
{
    const auto address = reinterpret_cast<uintptr_t>(commands);
    // Commands come in units of 8 bytes, so 16 passes and 12 is refused. The sign is tested here
    // because the size is cast to unsigned below, where a negative one would become a huge length.
    if (bytes <= 0 || bytes % 8 != 0) {
        Report(lib, "list", list.id, list.writeOffset, 0, "3D command block of %d bytes is not whole commands", bytes);
        return;
    }
    if (!CheckBlock(lib, "3D command block", address, uint64_t(bytes)))
        return;
    // A reference keeps the address and length, not the bytes, so the block has to stay in place
    // until the list has run.
    Request request;
    request.kind = RequestKind::Reference;
    request.address = address;
    request.bytes = uint32_t(bytes);
    AddRequest(lib, list, request);
}

// Runs f(lib, list) on the bound list under the library lock; without a
// usable bound list it reports and does nothing.
template <typename F>
void OnBound(const char* call, F&& f)
{
    Library& lib = Lib();
    host::SystemAllocationScope system;
    // The lock is held from the lookup until f returns, so nngxDeleteCmdlists on another thread
    // cannot erase the list meanwhile. A caller with an output must set a default first, since f
    // may not run.
    std::lock_guard guard(lib.lock);
    if (CommandList* list = Bound(lib, call))
        f(lib, *list);
}

} // namespace

} // namespace gpu::detail

using namespace gpu::detail;

extern "C" {

void nngxGenCmdlists(GLsizei count, GLuint* lists)
{
    Library& lib = Lib();
    host::SystemAllocationScope system;
    std::lock_guard guard(lib.lock);
    for (GLsizei i = 0; i < count; ++i) {
        // Ids count up and a delete does not free them for reuse, so an old id does not come to
        // mean a newer list until the counter wraps.
        const uint32_t id = lib.nextList++;
        lib.lists[id].id = id;
        lists[i] = id;
    }
}

void nngxDeleteCmdlists(GLsizei count, const GLuint* lists)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    for (GLsizei i = 0; i < count; ++i) {
        auto it = lib.lists.find(lists[i]);
        // An unknown id is skipped and the rest of the array is still deleted. An id listed twice
        // is unknown the second time.
        if (it == lib.lists.end()) {
            Report(lib, "list", lists[i], 0, 0, "deleting a list that does not exist");
            continue;
        }
        // The memory came from the application's allocator, so it goes back through the matching
        // deallocator with the same area, purpose and id. This has to precede the erase, which
        // ends the entry holding the pointer.
        if (it->second.storage != nullptr && lib.deallocator != nullptr)
            lib.deallocator(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_COMMAND_BUFFER, it->first, it->second.storage);
        if (lib.boundList == it->first)
            lib.boundList = 0;
        lib.lists.erase(it);
    }
}

void nngxBindCmdlist(GLuint list)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    // An id with no list is reported but still stored. The recording calls that follow find
    // nothing under it and report in turn, rather than adding to the list bound before.
    if (list != 0 && lib.lists.count(list) == 0)
        Report(lib, "list", list, 0, 0, "binding a list that does not exist");
    lib.boundList = list;
}

void nngxCmdlistStorage(GLsizei bytes, GLsizei requestCount)
{
    Library& lib = Lib();
    host::SystemAllocationScope system;
    std::lock_guard guard(lib.lock);
    // The lookup is done here because Bound refuses a list without storage, which is the state
    // wanted. Storage is set once per list: a second call is refused, as are sizes of zero or
    // less.
    auto it = lib.lists.find(lib.boundList);
    if (it == lib.lists.end() || it->second.storage != nullptr || bytes <= 0 || requestCount <= 0 ||
        lib.allocator == nullptr) {
        Report(lib, "list", lib.boundList, 0, 0, "storage of %d bytes and %d requests refused", bytes, requestCount);
        return;
    }
    CommandList& list = it->second;
    void* storage = lib.allocator(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_COMMAND_BUFFER, list.id, bytes);
    // The list's fields are written after both tests pass, so a failed allocation or a block
    // outside GPU memory leaves the list without storage, and Bound goes on refusing it.
    if (storage == nullptr || !CheckBlock(lib, "command memory", reinterpret_cast<uintptr_t>(storage), uint64_t(bytes)))
        return;
    list.storage = static_cast<uint8_t*>(storage);
    list.capacity = uint32_t(bytes);
    list.requestCapacity = uint32_t(requestCount);
    list.requests.reserve(list.requestCapacity);
}

void nngxSetCmdlistParameteri(GLenum parameter, GLint value)
{
    OnBound("nngxSetCmdlistParameteri", [&](Library& lib, CommandList& list) {
        if (parameter != NNGX_CMDLIST_RUN_MODE) {
            Report(lib, "list", list.id, 0, 0, "unknown list parameter 0x%X", parameter);
            return;
        }
        list.runMode = value;
    });
}

// The result is zeroed before the lookup, so the caller reads 0 when no usable list is bound or
// the parameter is unknown.
void nngxGetCmdlistParameteri(GLenum parameter, GLint* value)
{
    *value = 0;
    OnBound("nngxGetCmdlistParameteri", [&](Library& lib, CommandList& list) {
        const auto top = static_cast<GLint>(reinterpret_cast<uintptr_t>(list.storage));
        switch (parameter) {
        case NNGX_CMDLIST_RUN_MODE:
            *value = list.runMode;
            return;
        case NNGX_CMDLIST_USED_BYTES:
            *value = GLint(list.writeOffset);
            return;
        // This counts closed requests; 3D commands written since the last flush are not in it yet.
        case NNGX_CMDLIST_USED_REQUESTS:
            *value = GLint(list.requests.size());
            return;
        case NNGX_CMDLIST_TOP_ADDRESS:
            *value = top;
            return;
        case NNGX_CMDLIST_WRITE_ADDRESS:
            *value = top + GLint(list.writeOffset);
            return;
        default:
            Report(lib, "list", list.id, 0, 0, "unknown list parameter 0x%X", parameter);
        }
    });
}

void nngxClearCmdlist()
{
    OnBound("nngxClearCmdlist", [&](Library&, CommandList& list) {
        // Storage and capacity are kept, so recording starts again at offset 0. Both offsets must
        // be reset together: a flushOffset left above writeOffset would make the next Flush
        // compute a wrapped length.
        list.requests.clear();
        list.writeOffset = list.flushOffset = 0;
        // nngxUseSavedCmdlist copies this number into its jump request, so a jump recorded before
        // the clear can be told from one recorded after it.
        ++list.generation;
    });
}

void nngxMoveCommandbufferPointer(GLint bytes)
{
    OnBound("nngxMoveCommandbufferPointer", [&](Library& lib, CommandList& list) {
        if (bytes < 0 || bytes % 8 != 0) {
            Report(lib, "list", list.id, list.writeOffset, 0, "write position moved by %d bytes, not whole commands",
                   bytes);
            return;
        }
        // Subtracting avoids a sum that could overflow, and the result stays at zero or more
        // because writeOffset is kept within capacity. With 248 of 256 bytes used, a move of 16
        // exceeds the 8 left and the position is pinned to 256.
        if (uint32_t(bytes) > list.capacity - list.writeOffset) {
            Report(lib, "list", list.id, list.writeOffset, 0, "%d bytes written past the list's %u bytes of storage",
                   bytes, list.capacity);
            list.writeOffset = list.capacity;
            return;
        }
        // Passing the headroom is reported, but the move still counts because the bytes fit the
        // storage.
        if (uint32_t(bytes) > kCommandHeadroom)
            Report(lib, "list", list.id, list.writeOffset, 0,
                   "%d bytes written at once, more than the %u bytes of headroom", bytes, kCommandHeadroom);
        list.writeOffset += uint32_t(bytes);
    });
}

void nngxFlush3DCommand()
{
    OnBound("nngxFlush3DCommand", [](Library& lib, CommandList& list) { Flush(lib, list); });
}

void nngxAdd3DCommand(const GLvoid* commands, GLsizei bytes, GLboolean copy)
{
    OnBound("nngxAdd3DCommand", [&](Library& lib, CommandList& list) {
        // Without copy the block becomes a request of its own. With copy its bytes join the
        // commands already pending, so several copied blocks can end up in one request at the next
        // flush.
        if (!copy) {
            AddReference(lib, list, commands, bytes);
            return;
        }
        if (bytes <= 0 || bytes % 8 != 0 || commands == nullptr) {
            Report(lib, "list", list.id, list.writeOffset, 0, "3D command block of %d bytes is not whole commands",
                   bytes);
            return;
        }
        if (uint32_t(bytes) > list.capacity - list.writeOffset) {
            Report(lib, "list", list.id, list.writeOffset, 0, "3D command block of %d bytes does not fit the list",
                   bytes);
            return;
        }
        std::memcpy(list.storage + list.writeOffset, commands, size_t(bytes));
        list.writeOffset += uint32_t(bytes);
    });
}

void nngxAdd3DCommandNoCacheFlush(const GLvoid* commands, GLsizei bytes)
{
    OnBound("nngxAdd3DCommandNoCacheFlush",
            [&](Library& lib, CommandList& list) { AddReference(lib, list, commands, bytes); });
}

void nngxUseSavedCmdlist(GLuint target, GLuint byteOffset, GLsizei bytes, GLuint firstRequest, GLsizei requestCount,
                         GLbitfield, GLboolean)
{
    OnBound("nngxUseSavedCmdlist", [&](Library& lib, CommandList& list) {
        auto it = lib.lists.find(target);
        if (it == lib.lists.end() || target == list.id) {
            Report(lib, "list", list.id, list.writeOffset, 0, "saved list %u does not exist or is the bound list",
                   target);
            return;
        }
        const CommandList& saved = it->second;
        // The sums are made in 64 bits so that a large offset cannot wrap to a small total and
        // pass. A range may end exactly at the end: 2 requests from 3 are accepted when the saved
        // list holds 5.
        if (bytes < 0 || requestCount < 0 || uint64_t(byteOffset) + uint32_t(bytes) > saved.writeOffset ||
            uint64_t(firstRequest) + uint32_t(requestCount) > saved.requests.size()) {
            Report(lib, "list", list.id, list.writeOffset, 0,
                   "saved list %u holds %u bytes and %zu requests; %d bytes from %u and %d requests from %u asked for",
                   target, saved.writeOffset, saved.requests.size(), bytes, byteOffset, requestCount, firstRequest);
            return;
        }
        Request request;
        request.kind = RequestKind::Jump;
        request.list = target;
        request.first = firstRequest;
        request.count = uint32_t(requestCount);
        request.generation = saved.generation;
        AddRequest(lib, list, request);
    });
}

void nngxAddMemoryFillCommand(GLvoid* start0, GLsizei size0, GLuint value0, GLsizei width0, GLvoid* start1,
                              GLsizei size1, GLuint value1, GLsizei width1)
{
    OnBound("nngxAddMemoryFillCommand", [&](Library& lib, CommandList& list) {
        Request request;
        request.kind = RequestKind::Fill;
        request.fill = {{reinterpret_cast<uintptr_t>(start0), reinterpret_cast<uintptr_t>(start1)},
                        {uint32_t(size0), uint32_t(size1)},
                        {value0, value1},
                        {uint32_t(width0), uint32_t(width1)}};
        // An area with a zero start is not checked. If one of the two fails its check, the whole
        // request is dropped, so a fill is not recorded by halves.
        for (uint32_t i = 0; i < 2; ++i)
            if (request.fill.start[i] != 0 &&
                !CheckBlock(lib, "memory fill", request.fill.start[i], request.fill.size[i]))
                return;
        AddRequest(lib, list, request);
    });
}

void nngxAddB2LTransferCommand(const GLvoid* source, GLsizei sourceWidth, GLsizei sourceHeight, GLenum sourceFormat,
                               GLvoid* destination, GLsizei destinationWidth, GLsizei destinationHeight,
                               GLenum destinationFormat, GLenum, GLboolean flipY, GLsizei)
{
    OnBound("nngxAddB2LTransferCommand", [&](Library& lib, CommandList& list) {
        // The destination may match the source or be smaller, not larger. A 256 x 400 source into
        // 240 x 400 passes, as 256 and 400 are multiples of 8; a destination height of 100 leaves
        // 4 over and is refused.
        if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0 ||
            destinationWidth > sourceWidth || destinationHeight > sourceHeight || sourceWidth % 8 != 0 ||
            destinationHeight % 8 != 0) {
            Report(lib, "transfer", list.id, 0, 0, "transfer of %d x %d into %d x %d refused", sourceWidth,
                   sourceHeight, destinationWidth, destinationHeight);
            return;
        }
        Request request;
        request.kind = RequestKind::Transfer;
        request.transfer = {reinterpret_cast<uintptr_t>(source),
                            reinterpret_cast<uintptr_t>(destination),
                            uint32_t(sourceWidth),
                            uint32_t(sourceHeight),
                            uint32_t(destinationWidth),
                            uint32_t(destinationHeight),
                            sourceFormat,
                            destinationFormat,
                            flipY != 0};
        AddRequest(lib, list, request);
    });
}

void nngxAddBlockImageCopyCommand(const GLvoid* source, GLsizei sourceUnit, GLsizei sourceGap, GLvoid* destination,
                                  GLsizei destinationUnit, GLsizei destinationGap, GLsizei total)
{
    OnBound("nngxAddBlockImageCopyCommand", [&](Library& lib, CommandList& list) {
        // Units and gaps of zero pass, but a total of zero does not. The signs are tested because
        // the request's fields are filled through unsigned casts.
        if (sourceUnit < 0 || sourceGap < 0 || destinationUnit < 0 || destinationGap < 0 || total <= 0) {
            Report(lib, "transfer", list.id, 0, 0, "block copy with negative units or gaps refused");
            return;
        }
        Request request;
        request.kind = RequestKind::Copy;
        request.copy = {reinterpret_cast<uintptr_t>(source),
                        reinterpret_cast<uintptr_t>(destination),
                        uint32_t(sourceUnit),
                        uint32_t(sourceGap),
                        uint32_t(destinationUnit),
                        uint32_t(destinationGap),
                        uint32_t(total)};
        AddRequest(lib, list, request);
    });
}

} // extern "C"
