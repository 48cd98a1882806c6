/*
 * Takes play requests for a movie and hands them over to the thread that updates it. Play, Prepare
 * and PlayFromResource store parameters, path and resource under the lock, then raise flags;
 * TakeRequest later copies all of it into the active set. A new request can thus be written while
 * the current movie goes on using its own copy. Each parameter set owns its emitter lists.
 * Messages to the target carry the movie handle.
 */
#include "Engine/Movie/MVMovieBC.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Streaming/STStreamMgr.h"

namespace {

constexpr char kDrivePrefix[] = "D:\\";
constexpr char kExtension[] = ".moflex";

// Null also stands for a failed allocation, while the caller keeps the count, so readers must test
// the pointer.
uint32_t* CopyList(const uint32_t* list, uint32_t count)
{
    if (list == nullptr || count == 0)
        return nullptr;
    uint32_t* copy = new (std::nothrow) uint32_t[count];
    if (copy != nullptr)
        std::memcpy(copy, list, count * sizeof(uint32_t));
    return copy;
}

// A handle whose object is gone becomes kNone. This runs on each copy, so a requester that
// vanishes before TakeRequest is dropped then.
GameObjHandle ResolveRequester(GameObjHandle requester)
{
    if (gpGameObjMgrPtr == nullptr)
        return MovieParams::kNone;
    GOGameObj* object = gpGameObjMgrPtr->GetObj(requester, nullptr, nullptr, GAMEOBJ_ALL, false, false);
    return object != nullptr ? object->GetHandle() : MovieParams::kNone;
}

// Only the all-lower and all-upper spellings count.
bool HasExtension(const char* name)
{
    return std::strstr(name, ".moflex") != nullptr || std::strstr(name, ".MOFLEX") != nullptr;
}

} // namespace

MVMovieBC::MVMovieBC(MovieHandle handle) : muiHandle(handle) {}

MVMovieBC::~MVMovieBC()
{
    FreeEmitterLists(mRequestedParams);
    FreeEmitterLists(mActiveParams);
}

// Returning true means the request was stored; a movie that cannot start is reported later by
// message.
bool MVMovieBC::Play(const MovieParams& params)
{
    ClearFlags(kFlagPrepared);
    MovieParams record;
    record.SetFromRecord(params);
    {
        BUScopedLock lock(mLock);
        BuildPath(record.mszName);
    }
    Request(record, mszPath, MovieParams::kNone);
    return true;
}

void MVMovieBC::Prepare(const MovieParams& params)
{
    Play(params);
    // Set after Play, which clears this flag.
    SetFlags(kFlagPrepared);
}

bool MVMovieBC::PlayFromResource(ResourceHandle resource, const MovieParams& params)
{
    ClearFlags(kFlagPrepared);
    MovieParams record;
    record.SetFromRecord(params);
    // Play stores kNone in the same field, so the latest request decides between file and
    // resource.
    Request(record, "", resource);
    return true;
}

void MVMovieBC::Cancel()
{
    {
        BUScopedLock lock(mLock);
        mhRequestedResource = MovieParams::kNone;
        // Cleared before the stop, so PostStartMessage has no target to post to.
        mhMessageTarget = MovieParams::kNone;
    }
    Stop();
}

// The new parameters wait for the main thread; a movie that decodes is
// asked to stop first, unless it is already on its way out.
void MVMovieBC::Request(const MovieParams& params, const char* path, ResourceHandle resource)
{
    {
        BUScopedLock lock(mLock);
        CopyCommonMovieParams(mRequestedParams, params);
        // Play passes mszPath itself, already filled by BuildPath; printing a buffer into itself
        // is undefined.
        if (path != mszPath)
            std::snprintf(mszPath, sizeof mszPath, "%s", path);
        mhRequestedResource = resource;
    }
    const uint32_t flags = GetFlags();
    const bool leaving = (flags & (kFlagStopping | kFlagEnding | kFlagStopRequested)) != 0;
    // A playing movie gets a stop. One already stopping gets no second stop, unless an earlier
    // play request is still waiting.
    if ((flags & kFlagsDecoded) && ((flags & kFlagPlayRequested) || !leaving))
        SetFlags(kFlagStopRequested);
    // Raised last, so whoever sees the flag finds the complete request. A second request before
    // that simply replaces the first.
    SetFlags(kFlagPlayRequested);
}

void MVMovieBC::AppendExtension(char* out, size_t outSize, const char* name)
{
    std::snprintf(out, outSize, "%s%s", name, HasExtension(name) ? "" : kExtension);
}

// "D:\" and the name, with the extension when the name has none, mapped
// through the drives so that names are relative to the card root.
void MVMovieBC::BuildPath(const char* name)
{
    const char* extension = HasExtension(name) ? "" : kExtension;
    char built[kPathSize];
    // Limits how much of the name is printed to the size of its field. The name intro gives
    // D:\intro.moflex before translation.
    const int length = static_cast<int>(strnlen(name, MovieParams::kNameSize));
    std::snprintf(built, sizeof built, "%s%.*s%s", kDrivePrefix, length, name, extension);
    if (gpStreamMgrPtr == nullptr) {
        // Copies the whole array, so mszPath must hold at least kPathSize bytes.
        std::memcpy(mszPath, built, sizeof built);
        return;
    }
    gpStreamMgrPtr->TranslatePath(mszPath, built);
}

void MVMovieBC::TakeRequest()
{
    {
        BUScopedLock lock(mLock);
        CopyCommonMovieParams(mActiveParams, mRequestedParams);
        std::memcpy(mszPathInUse, mszPath, sizeof mszPath);
        mhActiveResource = mhRequestedResource;
    }
    mbUnscaledTime = (mActiveParams.muiFlags & MovieParams::kFlagUnscaledTime) != 0;
}

void MVMovieBC::CopyCommonMovieParams(MovieParams& dst, const MovieParams& src)
{
    // Both lists are copied before the old ones are freed, so the source's lists are still intact
    // if dst and src are the same object.
    uint32_t* emitters = CopyList(src.mpEmitters, src.muiEmitterCount);
    uint32_t* keys = CopyList(src.mpEmitterKeys, src.muiEmitterCount);
    FreeEmitterLists(dst);
    dst = src;
    dst.mhRequester = ResolveRequester(src.mhRequester);
    if (dst.muiFlags & MovieParams::kFlagNoSoundOption)
        dst.mucSoundOption = 0;
    // The assignment above copied the source's pointers; without this, both sets would delete the
    // same lists.
    dst.mpEmitters = emitters;
    dst.mpEmitterKeys = keys;
}

void MVMovieBC::FreeEmitterLists(MovieParams& params)
{
    delete[] params.mpEmitters;
    delete[] params.mpEmitterKeys;
    // Nulled so that freeing the same set again does nothing.
    params.mpEmitters = nullptr;
    params.mpEmitterKeys = nullptr;
}

void MVMovieBC::SendMessageToTarget(uint32_t id) const
{
    // Resolved at each send, so a target that no longer exists is skipped.
    GOGameObj* target = GOGameObjMgrBC::ResolveHandle(mhMessageTarget, false);
    if (target == nullptr)
        return;
    uint32_t handle = muiHandle;
    target->SendMessage(id, &handle);
}

void MVMovieBC::PostStartMessage() const
{
    if (gpLogicMgrPtr == nullptr || mhMessageTarget == MovieParams::kNone)
        return;
    uint32_t handle = muiHandle;
    // The target goes along as a handle and is not resolved here, unlike in SendMessageToTarget.
    gpLogicMgrPtr->PostDelayedMessage(nullptr, mhMessageTarget, nullptr, kMsgStarted, &handle, sizeof handle, 0,
                                      MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0);
}
