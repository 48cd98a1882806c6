/*
 * Puts the manager's life cycle on top of the base class: starting both worker threads, handing
 * package chunks to the library readers, the update each frame and the emptying at the end.
 * LoadChunk chooses by chunk type, and the base class does the reading. Terminate only drops
 * package references; the resources this queues are deleted by a later update or by UnloadAllRes.
 */
#include "Engine/Resources/RZResourceMgr.h"

#include "Engine/GECallTrace.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"

namespace {

bool IsLibraryChunk(unsigned int type)
{
    switch (type) {
    case 5:
    case 6:
    case 7:
    case 9:
    case 12:
    case 13:
    case 22:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 34:
    case 36:
    case 39:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 57:
    case 58:
    case 63:
    case 64:
    case 66:
    case 67:
    case 68:
    case 69:
    case 70:
    case 72:
    case 73:
    case 74:
        return true;
    default:
        return false;
    }
}

} // namespace

RZResourceMgr::RZResourceMgr()
{
    GECallTrace::Record("RZResourceMgr::RZResourceMgr");
}

RZResourceMgr::~RZResourceMgr()
{
    GECallTrace::Record("RZResourceMgr::~RZResourceMgr");
}

bool RZResourceMgr::Init()
{
    GECallTrace::Record("RZResourceMgr::Init");
    GetDiscardableLoader().Start();
    return GetRefResRequestThread().Start();
}

int RZResourceMgr::LoadChunk(LDChunk& chunk, BUStream& stream, PKPackage* package)
{
    const unsigned int index = package != nullptr ? package->GetIndex() : PKPackageBC::kNoIndex;
    const unsigned int type = chunk.GetType();
    if (type == kChunkLibraryContainer) {
        // The result is that of the last library in the container; 3 stands when it holds none.
        int result = 3;
        LDChunk library;
        while (chunk.ReadSub(library, stream))
            result = LoadRezLibrary(library, stream, index);
        return result;
    }
    if (type == kChunkLogicCodeLibrary)
        return LoadLogicLibrary(chunk, stream, index);
    if (IsLibraryChunk(type))
        return LoadRezLibrary(chunk, stream, index);
    // Types 15, 18, 20 and 62 are registered by the base constructor but are not libraries here,
    // so they end up in this skip.
    return chunk.Skip(stream);
}

void RZResourceMgr::Update(float)
{
    GECallTrace::Record("RZResourceMgr::Update");
    UpdateBC();
}

void RZResourceMgr::Terminate()
{
    GECallTrace::Record("RZResourceMgr::Terminate");
    // Packages without a table are passed over, so a second call finds nothing to do.
    for (unsigned int package = 0; package < kPackageCount; ++package) {
        if (GetPackageRez(package) != nullptr)
            RemovePackageRef(package, false);
    }
}

void RZResourceMgr::UnloadAllRes()
{
    GECallTrace::Record("RZResourceMgr::UnloadAllRes");
    RZResourceMgrBC::UnloadAllRes();
}

// Whatever requests are still queued are carried out on the caller's thread.
void RZResourceMgr::StopRefResRequestThread()
{
    GECallTrace::Record("RZResourceMgr::StopRefResRequestThread");
    GetRefResRequestThread().Stop();
}
