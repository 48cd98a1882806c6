/*
 * Binds game cameras to render cameras kept in a fixed array of slots, each render camera holding
 * a handle and a clip camera from allocation to release. SetRenderCam and SetTextureCam create
 * through AllocCam, which picks the slot. Removal ends in FreeCam, which empties the slot at once
 * but normally only queues the object for a later delete. UpdateCameras drives a frame: due
 * deletes, updates, the sorted screen lists, then the clip cameras. muiLiveCount follows the
 * occupied slots, while muiAssignedCount is changed by the set and remove paths, not by AllocCam
 * and FreeCam.
 */
#include "Engine/Graphics/Cameras/GRCameraMgr.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/Cameras/3ds/GRTextureCamera.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"

namespace {

// Slots of the screens' main cameras; the others take the rest.
constexpr unsigned kFirstSharedSlot = 2;
constexpr unsigned kNoHandle = GRCameraBC::kNone;

bool IsActive(const GOCamera& camera)
{
    // Comparing with the whole mask rejects a camera that has only some of the bits set.
    return (camera.flags & GOGameObj::kFlagsFullyActive) == GOGameObj::kFlagsFullyActive;
}

} // namespace

GRCameraBC* GRCameraFactory::CreateCamera(CameraTypes_e type, unsigned texture, const BURect* rect)
{
    switch (type) {
    case CAMERA_MAIN:
        return new GRMainCamera;
    case CAMERA_TEXTURE:
        return new GRTextureCamera(texture, rect);
    default:
        return nullptr;
    }
}

GRCameraMgr::GRCameraMgr()
    : mTextureCams(kTextureCamGrowth, kTextureCamGrowth, false), mPending(kPendingReleases, kPendingReleases, false)
{
    GECallTrace::Record("GRCameraMgr::GRCameraMgr");
}

GRCameraMgr::~GRCameraMgr()
{
    GECallTrace::Record("GRCameraMgr::~GRCameraMgr");
}

int GRCameraMgr::FindFreeSlotFrom(unsigned first) const
{
    for (unsigned slot = first; slot < kMaxCameras; ++slot) {
        if (mapCameras[slot] == nullptr)
            return int(slot);
    }
    return kNoSlot;
}

// A main camera can only have the slot numbered like its screen. CAMERA_RESERVED starts at slot 2,
// other types try slot 1, then 0, then 2 and up: with a main camera in slot 0, the first texture
// camera gets slot 1 and the next one slot 2.
int GRCameraMgr::ChooseSlot(unsigned index, CameraTypes_e type) const
{
    if (type == CAMERA_MAIN)
        return index < kScreens && mapCameras[index] == nullptr ? int(index) : kNoSlot;
    if (type == CAMERA_RESERVED)
        return FindFreeSlotFrom(kFirstSharedSlot);
    if (mapCameras[1] == nullptr)
        return 1;
    if (mapCameras[0] == nullptr)
        return 0;
    return FindFreeSlotFrom(kFirstSharedSlot);
}

// The steps that can refuse a request come before the first change of state, so a refusal leaves
// nothing to undo. The new camera has no owner yet; the caller sets it and calls Init.
unsigned GRCameraMgr::AllocCam(unsigned index, CameraTypes_e type, unsigned texture, const BURect* rect)
{
    const int slot = ChooseSlot(index, type);
    if (slot == kNoSlot)
        return kNoHandle;
    // A main camera's render index is its screen; for other types the slot found replaces the
    // index passed in. SetTextureCam passes 0 and may end up with 2.
    if (type != CAMERA_MAIN)
        index = unsigned(slot);
    GRCameraBC* camera = GRCameraFactory::CreateCamera(type, texture, rect);
    if (camera == nullptr)
        return kNoHandle;
    const unsigned handle = mHandles.Allocate(camera);
    // Handles are taken and released together with slots, and both are sized by kMaxCameras, so a
    // free slot implies a free handle.
    BU_ASSERT(handle != 0, "a free camera slot without a free handle");
    camera->muiHandle = handle;
    camera->miSlot = slot;
    camera->miRenderIndex = int32_t(index);
    camera->muiClipCamHandle = gpClippingMgrPtr->AllocClipCam();
    // Texture cameras count as main views too. FillClipCam reads this flag to build
    // muiMainCamMask, and the narrow phase reads it to decide which entry lists to test.
    if (type == CAMERA_MAIN || type == CAMERA_TEXTURE) {
        if (GRClipCam* clip = gpClippingMgrPtr->GetClipCam(camera->muiClipCamHandle))
            clip->muiFlags = GRClipCam::kFlagMainView;
    }
    mapCameras[slot] = camera;
    ++muiLiveCount;
    return handle;
}

void GRCameraMgr::FreeCam(unsigned handle)
{
    GRCameraBC* camera = mHandles.Get(handle);
    if (camera == nullptr)
        return;
    for (GRCameraBC* child = camera->GetChild(CAMERA_ANY); child != nullptr;) {
        // Read before the call, because FreeCam deletes the child outright when the pending list
        // cannot grow.
        GRCameraBC* next = child->GetSibling(CAMERA_ANY);
        FreeCam(child->muiHandle);
        child = next;
    }
    BU_ASSERT(camera->miSlot >= 0 && mapCameras[camera->miSlot] == camera, "render camera out of its slot");
    // From here on the handle is stale and the slot can be given out again, although the object
    // itself may live on in the pending list.
    mHandles.Release(handle);
    mapCameras[camera->miSlot] = nullptr;
    --muiLiveCount;
    gpClippingMgrPtr->FreeClipCam(camera->muiClipCamHandle);
    camera->muiClipCamHandle = kNoHandle;
    const unsigned count = mPending.GetCount();
    mPending.SetCount(count + 1);
    // The count is read back because SetCount may fail to grow the array; the new entry is written
    // only if it exists.
    if (mPending.GetCount() == count + 1) {
        mPending[count] = camera;
        return;
    }
    // No room for one more: the GPU may still read it, but it must not be lost.
    delete camera;
}

// Without force, a call either takes one off a camera's countdown or deletes the camera if it
// finds zero. Starting at 5, five calls count down and the sixth deletes.
void GRCameraMgr::DestroyDueCameras(bool force)
{
    unsigned i = 0;
    while (i < mPending.GetCount()) {
        GRCameraBC* camera = mPending[i];
        if (!force && camera->muiReleaseCountdown != 0) {
            --camera->muiReleaseCountdown;
            ++i;
            continue;
        }
        delete camera;
        const unsigned last = mPending.GetCount() - 1;
        // The last entry fills the gap and i stays where it is, so the moved camera is looked at
        // in the same pass. The order of the list is not kept.
        mPending[i] = mPending[last];
        mPending.SetCount(last);
    }
}

void GRCameraMgr::FreeCameras(bool force)
{
    GECallTrace::Record("GRCameraMgr::FreeCameras");
    if (force) {
        // FreeCam also empties the slots of children, so a slot further on may be null by the time
        // the loop reads it.
        for (GRCameraBC* camera : mapCameras) {
            if (camera != nullptr)
                FreeCam(camera->muiHandle);
        }
        mapScreenCameras[0] = mapScreenCameras[1] = nullptr;
        mTextureCams.SetCount(0);
        muiAssignedCount = 0;
    }
    DestroyDueCameras(force);
}

// Gives the first match in slot order. A null camera would match a render camera without an owner,
// which is why callers test a possibly empty screen entry first.
GRCameraBC* GRCameraMgr::FindGRCamera(const GOCamera* camera, CameraTypes_e types) const
{
    for (GRCameraBC* candidate : mapCameras) {
        if (candidate != nullptr && candidate->mpOwner == camera && candidate->IsOfType(types))
            return candidate;
    }
    return nullptr;
}

int GRCameraMgr::GetRenderCamIdx(unsigned handle) const
{
    const GRCameraBC* camera = mHandles.Get(handle);
    if (camera == nullptr)
        return -1;
    for (unsigned screen = 0; screen < kScreens; ++screen) {
        if (mapScreenCameras[screen] != nullptr && FindGRCamera(mapScreenCameras[screen], CAMERA_ANY) == camera)
            return int(screen);
    }
    return camera->IsOfType(CAMERA_TEXTURE) ? camera->miRenderIndex : -1;
}

void GRCameraMgr::SetRenderCam(GOCamera* camera, unsigned screen)
{
    if (screen >= kScreens || mapScreenCameras[screen] == camera)
        return;
    // The camera may already draw on the other screen or into a texture. That binding goes first,
    // because lookups go by owner and return only the first render camera found.
    if (FindGRCamera(camera, CAMERA_ANY) != nullptr)
        RemoveRenderCam(camera);
    GOCamera* earlier = mapScreenCameras[screen];
    GRCameraBC* kept = earlier != nullptr ? FindGRCamera(earlier, CAMERA_ANY) : nullptr;
    // Only a main camera of the same size changes hands.
    if (kept != nullptr && kept->IsOfType(CAMERA_MAIN) && earlier->viewRect.width == camera->viewRect.width &&
        earlier->viewRect.height == camera->viewRect.height) {
        // Handle, slot and clip camera stay as they are; only the owner changes, so nothing is
        // released or allocated.
        kept->mpOwner = camera;
        mapScreenCameras[screen] = camera;
        kept->muiFlags |= GRCameraBC::kFlagEnabled;
        return;
    }
    if (earlier != nullptr) {
        if (kept != nullptr) {
            if (kept->IsOfType(CAMERA_TEXTURE))
                RemoveTextureCamEntry(earlier);
            // Must come before AllocCam below: a main camera can only take the slot of its own
            // screen, which this camera may still hold.
            FreeCam(kept->muiHandle);
            --muiAssignedCount;
        }
        mapScreenCameras[screen] = nullptr;
    }
    // AllocCam reports failure as kNoHandle, and the lookup is relied on to turn that into null.
    // The screen is then left without a camera, its old entry being cleared already.
    GRCameraBC* created = mHandles.Get(AllocCam(screen, CAMERA_MAIN));
    if (created == nullptr)
        return;
    created->mpOwner = camera;
    const GOCameraRect& pixels = camera->pixelRect;
    created->mViewport = BURect(pixels.x, pixels.y, pixels.width, pixels.height);
    ++muiAssignedCount;
    created->Init(camera);
    mapScreenCameras[screen] = camera;
    created->muiFlags |= GRCameraBC::kFlagEnabled;
}

void GRCameraMgr::ClearScreenEntry(const GOCamera* camera)
{
    for (GOCamera*& entry : mapScreenCameras) {
        if (entry == camera)
            entry = nullptr;
    }
}

bool GRCameraMgr::InTextureCamList(const GOCamera* camera) const
{
    for (unsigned i = 0; i < mTextureCams.GetCount(); ++i) {
        if (mTextureCams[i] == camera)
            return true;
    }
    return false;
}

void GRCameraMgr::RemoveTextureCamEntry(const GOCamera* camera)
{
    for (unsigned i = 0; i < mTextureCams.GetCount(); ++i) {
        if (mTextureCams[i] == camera) {
            const unsigned last = mTextureCams.GetCount() - 1;
            // Order carries no meaning in this list, so the last entry fills the gap.
            mTextureCams[i] = mTextureCams[last];
            mTextureCams.SetCount(last);
            return;
        }
    }
}

void GRCameraMgr::RemoveTextureCam(const GOCamera* camera)
{
    // The list entry goes even if no render camera is found; the count and the screen entry change
    // only when there is one.
    RemoveTextureCamEntry(camera);
    GRCameraBC* texture = FindGRCamera(camera, CAMERA_TEXTURE);
    if (texture == nullptr)
        return;
    // SetTextureCam enters a texture camera in slot 0 or 1 as that screen's camera, so the entry
    // has to go with it.
    ClearScreenEntry(camera);
    --muiAssignedCount;
    FreeCam(texture->muiHandle);
}

// The rectangle is stored in the game camera first, whatever happens afterwards. Then the texture
// value decides between removal and creation. If a texture camera already exists, its slot is
// returned and the texture argument is not used.
int GRCameraMgr::SetTextureCam(GOCamera* camera, unsigned texture, const BURect* rect)
{
    if (camera != nullptr && rect != nullptr) {
        const GOCameraRect fractions{rect->mX, rect->mY, rect->mWidth, rect->mHeight};
        if (!(fractions == camera->viewRect))
            camera->cameraFlags |= GOCameraBC::kFlagViewportChanged;
        camera->viewRect = fractions;
    }
    if (texture == kNoHandle) {
        RemoveTextureCam(camera);
        return -1;
    }
    if (const GRCameraBC* existing = FindGRCamera(camera, CAMERA_TEXTURE))
        return existing->miSlot;
    GRCameraBC* created = mHandles.Get(AllocCam(0, CAMERA_TEXTURE, texture, rect));
    if (created == nullptr)
        return -1;
    // The cast holds because the factory makes a GRTextureCamera for this type. The camera is not
    // yet counted, listed or entered for a screen, so FreeCam alone undoes the allocation.
    if (!static_cast<GRTextureCamera*>(created)->HasTexture()) {
        FreeCam(created->muiHandle);
        return -1;
    }
    const int slot = created->miSlot;
    if (slot < int(kScreens))
        mapScreenCameras[slot] = camera;
    created->miRenderIndex = slot;
    ++muiAssignedCount;
    created->Init(camera);
    created->mpOwner = camera;
    const unsigned count = mTextureCams.GetCount();
    mTextureCams.SetCount(count + 1);
    BU_ASSERT(mTextureCams.GetCount() == count + 1, "texture-camera list cannot grow");
    mTextureCams[count] = camera;
    return slot;
}

// A listed texture camera takes the first path, which clears its screen entry as well. Otherwise
// the screen entry is cleared even when no render camera is left, for example after UpdateCameras
// released it.
void GRCameraMgr::RemoveRenderCam(const GOCamera* camera)
{
    if (InTextureCamList(camera)) {
        RemoveTextureCam(camera);
        return;
    }
    for (GOCamera*& entry : mapScreenCameras) {
        if (entry != camera)
            continue;
        if (GRCameraBC* owned = FindGRCamera(camera, CAMERA_ANY)) {
            if (owned->IsOfType(CAMERA_TEXTURE))
                RemoveTextureCamEntry(camera);
            FreeCam(owned->muiHandle);
            --muiAssignedCount;
        }
        entry = nullptr;
    }
}

void GRCameraMgr::UpdateCameras()
{
    // Done before the updates, so a camera released further down starts its countdown only in the
    // next frame.
    DestroyDueCameras(false);
    uint32_t updated = 0;
    // Stops early once as many cameras were updated as are alive: with three enabled cameras in
    // slots 0, 1 and 4, slot 5 is not looked at. A disabled camera is alive but not counted, so
    // the scan then runs to the last slot.
    for (unsigned slot = 0; slot < kMaxCameras && updated < muiLiveCount; ++slot) {
        GRCameraBC* camera = mapCameras[slot];
        if (camera == nullptr || !(camera->muiFlags & GRCameraBC::kFlagEnabled))
            continue;
        if (camera->Update())
            ++updated;
        else
            FreeCam(camera->muiHandle);
    }
    // Both steps read what the updates wrote, and cameras just released are already out of the
    // slots they walk.
    SortCameras();
    Clip();
}

bool GRCameraMgr::IsListed(const GRCameraBC* camera, CameraTypes_e type, Screens_e screen) const
{
    if (!camera->IsOfType(type) || !(camera->muiFlags & GRCameraBC::kFlagEnabled))
        return false;
    const GOCamera* owner = camera->mpOwner;
    // A camera without an owner has no screen of its own and is listed for both.
    return owner == nullptr || (IsActive(*owner) && owner->screen == ScreenIndex(screen));
}

// Walks depth first: a camera P with children A and B, where A has a child C, gives C, A, B, P.
// IsListed is asked only about the camera the walk starts from; children are added whatever their
// type or enabled flag. Entries beyond kMaxCameras are dropped.
void GRCameraMgr::SortCameraChildren(Screens_e screen, GRCameraBC* camera, unsigned int& count)
{
    for (GRCameraBC* child = camera->GetChild(CAMERA_ANY); child != nullptr; child = child->GetSibling(CAMERA_ANY))
        SortCameraChildren(screen, child, count);
    if (count < kMaxCameras)
        mapScreenLists[ScreenIndex(screen)][count++] = camera;
}

void GRCameraMgr::SortCameras()
{
    for (Screens_e screen : {SCREEN_TOP, SCREEN_BOTTOM}) {
        unsigned count = 0;
        for (CameraTypes_e type : {CAMERA_TEXTURE, CAMERA_MAIN}) {
            if (type == CAMERA_MAIN && count >= muiLiveCount)
                break;
            for (GRCameraBC* camera : mapCameras) {
                if (camera != nullptr && IsListed(camera, type, screen))
                    SortCameraChildren(screen, camera, count);
            }
        }
        mauiScreenListCounts[ScreenIndex(screen)] = count;
    }
}

// The result points into the manager's own array, which the next SortCameras overwrites.
GRCameraBC* const* GRCameraMgr::GetScreenCameras(Screens_e screen, uint32_t& count) const
{
    count = mauiScreenListCounts[ScreenIndex(screen)];
    return mapScreenLists[ScreenIndex(screen)];
}

void GRCameraMgr::FillClipCam(GRCameraBC& camera)
{
    GRClipCam* clip = gpClippingMgrPtr->GetClipCam(camera.muiClipCamHandle);
    if (clip == nullptr)
        return;
    // The bit is numbered by the clip camera's slot index, not the render camera's slot: index 3
    // sets 0x8.
    if (clip->muiFlags & GRClipCam::kFlagMainView)
        muiMainCamMask |= 1u << clip->muiSlotIndex;
    clip->muiPlaneCount = camera.muiPlaneCount;
    for (unsigned i = 0; i < camera.muiPlaneCount; ++i)
        clip->maPlanes[i] = camera.maPlanes[i];
    clip->mEyePosition = camera.mWorld.GetRow(3);
    clip->mDistanceOrigin = camera.mPosition;
    clip->mViewDirection = camera.mWorld.GetRow(2);
    // The slope of half the field of view, which is in radians: 90 degrees gives tan(pi/4) = 1, a
    // narrower view gives less.
    clip->mfDistanceScale = std::tan(camera.mfFov * 0.5f);
    BUMatrix view;
    // The world matrix takes camera space to world space, so its inverse is the view matrix. With
    // row vectors the view stands to the left of the projection.
    camera.mWorld.Invert(view);
    view.Multiply(clip->mViewProj, camera.mProjection);
    clip->muiCamMask = camera.muiRenderCamMask;
}

// The visibility manager of the running engine is always the platform one.
void GRCameraMgr::Clip()
{
    // Cleared first because FillClipCam only adds bits.
    muiMainCamMask = 0;
    for (GRCameraBC* camera : mapCameras) {
        if (camera != nullptr && (camera->muiFlags & GRCameraBC::kFlagEnabled) &&
            !(camera->muiFlags & GRCameraBC::kFlagNotClipped))
            FillClipCam(*camera);
    }
    static_cast<GRClippingMgrImp*>(gpClippingMgrPtr)->Clip();
}
