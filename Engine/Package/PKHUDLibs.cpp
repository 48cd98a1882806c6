#include "Engine/Package/PKHUDLibs.h"

#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUD3DObj.h"
#include "Engine/Hud/HUDWindow.h"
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

template <class T>
bool PKHUDLibs::Slots<T>::Prepare(LDChunk& chunk, BUStream& stream)
{
    Clear();
    const uint32_t wanted = ReadCount(chunk, stream);
    slots = wanted != 0 ? new (std::nothrow) T*[wanted]() : nullptr;
    count = slots != nullptr ? wanted : 0;
    return slots != nullptr;
}

template <class T>
void PKHUDLibs::Slots<T>::Clear()
{
    for (unsigned int i = 0; i < count; ++i)
        delete slots[i];
    delete[] slots;
    slots = nullptr;
    count = 0;
    loaded = 0;
}

void PKHUDLibs::Clear()
{
    DestroyWindows();
    mWindows.Clear();
    m3DObjs.Clear();
}

// First every window under a parent of another package or a root is let
// go, so that the package's windows hang only under each other; those with
// a parent of the package go with it. Slots left empty are not deleted
// twice.
void PKHUDLibs::DestroyWindows()
{
    if (gpHUDMgrPtr == nullptr)
        return;
    for (unsigned int i = 0; i < mWindows.loaded; ++i) {
        HUDWindow* window = mWindows.slots[i];
        HUDWindow* parent = window != nullptr ? window->GetParent() : nullptr;
        if (parent == nullptr)
            continue;
        const HUDWndHandle handle = parent->GetHandle();
        const bool ours = !(handle & HUDMgrBC::kRunTimeBit) && handle != HUDWindowBC::kUpperRoot &&
                          handle != HUDWindowBC::kLowerRoot &&
                          (handle >> HUDMgrBC::kPackageShift & HUDMgrBC::kPackageMask) == muiPackage;
        if (ours)
            mWindows.slots[i] = nullptr;
        else
            parent->RemoveChild(window);
    }
    for (unsigned int i = 0; i < mWindows.loaded; ++i) {
        gpHUDMgrPtr->DestroyWin(mWindows.slots[i], false);
        mWindows.slots[i] = nullptr;
    }
    gpHUDMgrPtr->DestroyWinFromPackage(muiPackage);
}

// Records past the count are not loaded.
void PKHUDLibs::LoadWindows(LDChunk& chunk, BUStream& stream, PKPackage* package, unsigned int packageIndex)
{
    DestroyWindows();
    muiPackage = packageIndex;
    if (!mWindows.Prepare(chunk, stream))
        return;
    LDChunk record;
    while (mWindows.loaded < mWindows.count && chunk.ReadSub(record, stream)) {
        RZResChunkHeader header;
        LDChunk data;
        if (!ReadHeaderAndData(record, stream, package, header, data))
            continue;
        HUDWindow*& window = mWindows.slots[mWindows.loaded];
        window = new (std::nothrow) HUDWindow;
        if (window == nullptr) {
            ReportNoMemory(package, "HUD window", header.nameCRC);
            return;
        }
        const uint32_t handle = packageIndex << kHandleShift | mWindows.loaded++;
        if (gpHUDMgrPtr != nullptr)
            gpHUDMgrPtr->AddWindow(header.nameCRC, handle);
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
    if (!m3DObjs.Prepare(chunk, stream))
        return;
    LDChunk record;
    while (m3DObjs.loaded < m3DObjs.count && chunk.ReadSub(record, stream)) {
        RZResChunkHeader header;
        LDChunk data;
        if (record.GetType() != CM_SUBCHUNK_RESOURCE_RECORD ||
            !ReadHeaderAndData(record, stream, package, header, data))
            continue;
        const uint32_t handle = packageIndex << kHandleShift | m3DObjs.loaded;
        HUD3DObj*& object = m3DObjs.slots[m3DObjs.loaded];
        object = new (std::nothrow) HUD3DObj(handle);
        if (object == nullptr) {
            ReportNoMemory(package, "HUD 3D object", header.nameCRC);
            return;
        }
        ++m3DObjs.loaded;
        if (gpHUDMgrPtr != nullptr)
            gpHUDMgrPtr->Add3DObj(header.nameCRC, handle);
        object->SetNameCRC(header.nameCRC);
        object->Load(data, stream);
        LDChunk part;
        if (record.ReadSub(part, stream) && part.GetType() == CM_SUBCHUNK_PARAM_BLOCK_ARRAY)
            object->LoadParamBlock(part, stream);
    }
}
