#include "Engine/Package/PKHUDLibs.h"

#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Hud/HUD3DObjStandIn.h"
#include "Engine/Hud/HUDNameTablesStandIn.h"
#include "Engine/Hud/HUDWindowStandIn.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZResChunkHeader.h"

namespace {

// The count at the head of the first sub-chunk. Every entry is a sub-chunk
// of at least a header and its number has sixteen bits in a handle: a
// count past either is refused (0).
uint32_t ReadCount(LDChunk& chunk, BUStream& stream)
{
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || !RZFits(sub, stream, 1, 4))
        return 0;
    const uint32_t count = stream.ReadInt32();
    sub.Close(stream);
    const unsigned long long room = RZBytesLeft(chunk, stream) / LDChunk::kHeaderSize;
    if (stream.Fail() || count > room || count > PKHUDLibs::kMaxEntries)
        return 0;
    return count;
}

// The header of a record, then its data sub-chunk: false when either is
// missing or the package's language rejects the header.
bool ReadHeaderAndData(LDChunk& record, BUStream& stream, PKPackage* package, RZResChunkHeader& header, LDChunk& data)
{
    LDChunk part;
    return record.ReadSub(part, stream) && header.Load(part, stream, package) && record.ReadSub(data, stream);
}

void ReportNoMemory(PKPackage* package, const char* what, uint32_t nameCRC)
{
    if (package != nullptr)
        package->ReportCreationFailure(what, nameCRC, "no memory");
}

} // namespace

void PKHUDLibs::Clear()
{
    ClearWindows();
    Clear3DObjs();
}

void PKHUDLibs::ClearWindows()
{
    for (unsigned int i = 0; i < muiWindowCount; ++i)
        delete mppWindows[i];
    delete[] mppWindows;
    mppWindows = nullptr;
    muiWindowCount = 0;
    muiWindowsLoaded = 0;
}

void PKHUDLibs::Clear3DObjs()
{
    for (unsigned int i = 0; i < mui3DObjCount; ++i)
        delete mpp3DObjs[i];
    delete[] mpp3DObjs;
    mpp3DObjs = nullptr;
    mui3DObjCount = 0;
    mui3DObjsLoaded = 0;
}

// Records past the count are not loaded.
void PKHUDLibs::LoadWindows(LDChunk& chunk, BUStream& stream, PKPackage* package, unsigned int packageIndex)
{
    ClearWindows();
    const uint32_t count = ReadCount(chunk, stream);
    mppWindows = count != 0 ? new (std::nothrow) HUDWindow*[count]() : nullptr;
    if (mppWindows == nullptr)
        return;
    muiWindowCount = count;
    LDChunk record;
    while (muiWindowsLoaded < muiWindowCount && chunk.ReadSub(record, stream)) {
        RZResChunkHeader header;
        LDChunk data;
        if (!ReadHeaderAndData(record, stream, package, header, data))
            continue;
        HUDWindow*& window = mppWindows[muiWindowsLoaded];
        window = new (std::nothrow) HUDWindow;
        if (window == nullptr) {
            ReportNoMemory(package, "HUD window", header.nameCRC);
            return;
        }
        const uint32_t handle = packageIndex << kHandleShift | muiWindowsLoaded++;
        HUDNameTablesStandIn::Add(HUDNameTablesStandIn::TABLE_WINDOWS, header.nameCRC, handle);
        LoadWindow(*window, record, data, stream, handle, header.nameCRC);
    }
}

// The data, then an optional reference array and an optional parameter block.
void PKHUDLibs::LoadWindow(HUDWindow& window, LDChunk& record, LDChunk& data, BUStream& stream, uint32_t handle,
                           uint32_t nameCRC)
{
    HUDWndParam params;
    params.hWnd = handle;
    window.InitWndParams(params);
    window.Load(data, stream);
    window.SetNameCRC(nameCRC);
    LDChunk part;
    bool more = record.ReadSub(part, stream);
    if (more && part.GetType() == CM_SUBCHUNK_REF_ARRAY) {
        window.LoadRefResourceArray(part, stream);
        more = record.ReadSub(part, stream);
    }
    if (more && part.GetType() == CM_SUBCHUNK_PARAM_BLOCK_ARRAY)
        window.LoadParamBlock(part, stream);
}

// Only resource records are objects; the used list and anything else are
// passed over.
void PKHUDLibs::Load3DObjs(LDChunk& chunk, BUStream& stream, PKPackage* package, unsigned int packageIndex)
{
    Clear3DObjs();
    const uint32_t count = ReadCount(chunk, stream);
    mpp3DObjs = count != 0 ? new (std::nothrow) HUD3DObj*[count]() : nullptr;
    if (mpp3DObjs == nullptr)
        return;
    mui3DObjCount = count;
    LDChunk record;
    while (mui3DObjsLoaded < mui3DObjCount && chunk.ReadSub(record, stream)) {
        RZResChunkHeader header;
        LDChunk data;
        if (record.GetType() != CM_SUBCHUNK_RESOURCE_RECORD ||
            !ReadHeaderAndData(record, stream, package, header, data))
            continue;
        const uint32_t handle = packageIndex << kHandleShift | mui3DObjsLoaded;
        HUD3DObj*& object = mpp3DObjs[mui3DObjsLoaded];
        object = new (std::nothrow) HUD3DObj(handle);
        if (object == nullptr) {
            ReportNoMemory(package, "HUD 3D object", header.nameCRC);
            return;
        }
        ++mui3DObjsLoaded;
        HUDNameTablesStandIn::Add(HUDNameTablesStandIn::TABLE_3D_OBJECTS, header.nameCRC, handle);
        object->SetNameCRC(header.nameCRC);
        object->Load(data, stream);
        LDChunk part;
        if (record.ReadSub(part, stream) && part.GetType() == CM_SUBCHUNK_PARAM_BLOCK_ARRAY)
            object->LoadParamBlock(part, stream);
    }
}

HUDWindow* PKHUDLibs::GetWindow(unsigned int index) const
{
    return index < muiWindowsLoaded ? mppWindows[index] : nullptr;
}

HUD3DObj* PKHUDLibs::Get3DObj(unsigned int index) const
{
    return index < mui3DObjsLoaded ? mpp3DObjs[index] : nullptr;
}
