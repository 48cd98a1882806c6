/*
 * Builds one frame: each listed camera is recorded once into its own command buffer, and the
 * finished buffers are then appended to the main buffer for each output they appear on.
 * PlatformRender fixes the order, with shared work such as movie textures, shadows and animations
 * first, then recording of the top and bottom screens, then chaining. RenderCam is the pass
 * sequence of one camera: its passes draw directly or fill two transparency lists, which are drawn
 * near the end. The active command buffer and the current screen are shared state, and the drawing
 * code depends on both being set beforehand.
 */
#include "Engine/Graphics/3ds/GRGraphicsMgrImp.h"

#include <cstdio>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BURect.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/3ds/GROctreeImp.h"
#include "Engine/Graphics/3ds/GRRenderFog.h"
#include "Engine/Graphics/3ds/GRRenderLighting.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/FX/GRDecalsMgr.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderProjectedDecals.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD.h"
#include "Engine/Graphics/3ds/Render/Movie/GRRenderMovie.h"
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderPostEffects.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Movie/MVMovie.h"
#include "Engine/Movie/MVMovieMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

namespace {

constexpr uint32_t kColorShift = 8;

// Gives null when there is no movie manager, so callers can walk the slots without testing for
// one.
MVMovie* SlotMovie(unsigned slot)
{
    return gpMovieMgr != nullptr ? gpMovieMgr->GetMovie(MovieHandle(slot)) : nullptr;
}

Screens_e OutputScreen(unsigned output)
{
    // The last output is the bottom screen and those before it are the top, so the top screen can
    // be put out more than once in a frame.
    return output + 1 < GRGraphicsMgrImp::kOutputs ? SCREEN_TOP : SCREEN_BOTTOM;
}

// Only main cameras and the kinds made from them (texture cameras) are
// listed for drawing.
GRMainCamera* Drawn(GRCameraBC* camera)
{
    // The cast is unchecked: a camera of another kind in a screen's list would be used as a
    // GRMainCamera all the same.
    return static_cast<GRMainCamera*>(camera);
}

// The post effect of the camera's game camera that is on, if any.
const GOCamera* PostFxOwner(const GRCamera* camera, uint32_t effect)
{
    const GOCamera* owner = camera != nullptr ? camera->mpOwner : nullptr;
    return owner != nullptr && (owner->postFxMask & effect) ? owner : nullptr;
}

// Draws a screen's HUD into the active buffer when the HUD manager has a
// root to draw; the manager brings the tree up to date first.
void RenderHUD(Screens_e screen, bool firstEye)
{
    if (gpHUDMgrPtr == nullptr)
        return;
    BURect rect(0.0f, 0.0f, 0.0f, 0.0f);
    if (HUDWindow* root = gpHUDMgrPtr->RenderRoot(screen, &rect))
        GRRenderHUD::Render(root, rect, firstEye);
}

} // namespace

// Stays null until a listener is installed; RenderCam tests it before the call.
GRGraphicsMgrImp::OctreePassListener GRGraphicsMgrImp::smpfnOctreePassListener = nullptr;

namespace {

void MarkPackageLoaded(unsigned int index)
{
    PKPackage* package = gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(index) : nullptr;
    // An index without a package, or a missing manager, leaves nothing to mark and is passed over.
    if (package == nullptr)
        return;
    package->SetState(PKPackageBC::kStateLoaded);
    package->ClearState(PKPackageBC::kStatePostLoading);
}

} // namespace

// Queues the index and drains the whole queue in the same locked call, so the count is back at
// zero on return.
void GRGraphicsMgrImp::PostLoadPackage(unsigned int index)
{
    // The list is marked and emptied under its lock: a post-load on
    // another thread may add to it meanwhile.
    BUScopedLock lock(mPendingPackagesCS);
    // The bound is tested again below, so an index that finds the list full is marked at once and
    // not written past the array.
    BU_ASSERT(muiPendingPackageCount < kPendingPackageCapacity, "more overlapping post-loads than packages");
    if (muiPendingPackageCount < kPendingPackageCapacity)
        mauiPendingPackages[muiPendingPackageCount++] = index;
    else
        MarkPackageLoaded(index);
    for (uint32_t i = 0; i < muiPendingPackageCount; ++i)
        MarkPackageLoaded(mauiPendingPackages[i]);
    muiPendingPackageCount = 0;
}

// Sets up screen sizes, lighting and fog before the device. On failure it returns false with
// mucRenderingStopped set.
bool GRGraphicsMgrImp::InitPlatform()
{
    SetScreenParams(SCREEN_TOP, kUpperWidth, kScreenHeight);
    SetScreenParams(SCREEN_BOTTOM, kLowerWidth, kScreenHeight);
    GRRenderLighting::StaticInit();
    GRRenderFog::StaticInit();
    // The order matters and evaluation stops at the first failure: the renderer starts only on a
    // working library, and the device resources are made only once the renderer is up.
    if (mDevice.InitLib() && mRenderer.Init() && mDevice.InitResources())
        return true;
    std::fprintf(stderr, "GRGraphicsMgr: the GPU device cannot start; nothing will be drawn\n");
    mucRenderingStopped = 1;
    return false;
}

uint32_t GRGraphicsMgrImp::GetCurrentScreenClearColorRGBA() const
{
    const uint32_t colour = GetScreenClearColor(GetCurrentScreen());
    // Rotates the word left by eight bits, moving its top byte to the bottom: 0xFF102030 becomes
    // 0x10203000 | 0xFF, which is 0x102030FF.
    return colour << kColorShift | colour >> (32 - kColorShift);
}

void GRGraphicsMgrImp::Get3DSParallax(float& depth, float& limit) const
{
    depth = mafParallax[0];
    limit = mafParallax[1];
}

void GRGraphicsMgrImp::Set3DSParallax(float depth, float limit)
{
    // Both values are stored as given, without a range check, and Get3DSParallax returns them in
    // the same order.
    mafParallax[0] = depth;
    mafParallax[1] = limit;
}

void GRGraphicsMgrImp::PlatformRender()
{
    // Nothing is drawn or presented once the program is on its way out.
    if (gpEngineMgrPtr != nullptr && !gpEngineMgrPtr->IsQuitCountdownIdle())
        return;
    // The flip comes first, so the scratch buffer asked for further down is the one current for
    // the new frame.
    mDevice.Flip();
    ++muiFrameCounter;
    mDevice.UpdateStereoDisplay();
    // Movie textures are handled before any camera is recorded. Every slot is passed on, including
    // those for which SlotMovie gives null.
    for (unsigned slot = 0; slot < MVMovieMgr::kSlotCount; ++slot)
        GRRenderMovie::RenderMovieTexture(SlotMovie(slot));
    // Shadows are set up ahead of the cameras because RenderCam draws their receivers while
    // recording.
    gpGraphicsMgrPtr->Get3dObjShadowsMgr().Setup3dObjShadows(mDevice.GetCurrentMainScratch());
    gpGraphicsMgrPtr->GetLightShadowsMgr().SetupLightShadows();
    gpGraphicsMgrPtr->PrepareEnvMatAnims(mDevice.GetCurrentMainScratch());
    // Without a camera manager both lists stay null with a count of zero. The loops over them then
    // do nothing, while movies and HUDs are still handled.
    uint32_t upperCount = 0, lowerCount = 0;
    GRCameraBC* const* upper = nullptr;
    GRCameraBC* const* lower = nullptr;
    if (gpCameraMgrPtr != nullptr) {
        upper = gpCameraMgrPtr->GetScreenCameras(SCREEN_TOP, upperCount);
        lower = gpCameraMgrPtr->GetScreenCameras(SCREEN_BOTTOM, lowerCount);
    }
    // The current screen has to be set before RenderScreen, which reads it to decide whether to
    // record the upper HUD. Both screens are recorded before anything is chained, since chaining
    // appends finished buffers.
    SetCurrentScreen(SCREEN_TOP);
    RenderScreen(upper, upperCount);
    SetCurrentScreen(SCREEN_BOTTOM);
    RenderScreen(lower, lowerCount);
    ChainCmdLists(upper, upperCount, lower, lowerCount);
    UpdateDelayedDeletion(kDelayedDeletionFrames);
}

// Records one camera from an empty list. The camera must have a command buffer, which RenderScreen
// checks, and ProcessInGameScreenShot is called only when first is set.
void GRGraphicsMgrImp::RecordCamera(GRMainCamera* camera, bool first)
{
    GRCmdBuffer* buffer = camera->GetCmdBuffer();
    buffer->muiFlags |= GRCmdBuffer::kFlagRecording;
    // Last frame's commands are dropped before the list is bound and drawn into; without this they
    // would be replayed ahead of the new ones.
    buffer->CurrentList().ClearCmdList();
    GRCmdBufferMgr::mspActiveCmdBuffer = buffer;
    buffer->CurrentList().BindCurrent();
    camera->ViewBegin();
    camera->Render();
    camera->ViewEnd();
    // A screenshot of the first camera has used the picture just drawn:
    // the camera draws again for the screen.
    if (first && ProcessInGameScreenShot()) {
        camera->ViewBegin();
        camera->Render();
        camera->ViewEnd();
    }
    // The active pointer is cleared before the recording flag drops, so later code does not find a
    // finished camera buffer as the active one.
    GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
    buffer->muiFlags &= uint8_t(~GRCmdBuffer::kFlagRecording);
    buffer->CurrentList().Fold();
}

// Records the upper HUD once with firstEye false. ChainCmdLists appends the result for each top
// output as long as the HUD is not stereoscopic.
void GRGraphicsMgrImp::RecordUpperHUD()
{
    mDevice.UpperHUDCmdBufBegin();
    RenderHUD(SCREEN_TOP, false);
    mDevice.UpperHUDCmdBufEnd();
}

void GRGraphicsMgrImp::RenderScreen(GRCameraBC* const* cameras, uint32_t count)
{
    GRCmdBuffer* main = mDevice.GetMainCmdBuffer();
    GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
    // The screenshot flag belongs to position 0 in the list: if that camera has no buffer, no
    // other camera takes its place.
    for (uint32_t i = 0; i < count; ++i)
        if (Drawn(cameras[i])->GetCmdBuffer() != nullptr)
            RecordCamera(Drawn(cameras[i]), i == 0);
    // A monoscopic upper HUD is recorded once and replayed for both eyes.
    if (GetCurrentScreen() == SCREEN_TOP && !GRRenderHUD::msbUpperHUDStereo)
        RecordUpperHUD();
    // Makes the main buffer active again, so that the screen setup, movies and directly drawn HUDs
    // of ChainCmdLists are recorded there and not in a camera's buffer.
    GRCmdBufferMgr::mspActiveCmdBuffer = main;
    main->CurrentList().BindCurrent();
}

void GRGraphicsMgrImp::ChainBuffer(const GRCmdBuffer* buffer)
{
    GRCmdBuffer* main = mDevice.GetMainCmdBuffer();
    // Without the cache copy that follows, a later state change could match a stale cached value
    // and be left out, although the appended commands had changed that state.
    main->Append(buffer);
    // State caching goes on from what the appended commands last set.
    main->mCache = buffer->mCache;
}

void GRGraphicsMgrImp::ChainCamera(GRMainCamera* camera, unsigned output)
{
    // The setup for this output has to precede the camera's commands. It is the part that differs
    // between outputs, which lets one recording serve them all.
    camera->SetupCam(output);
    ChainBuffer(camera->GetCmdBuffer());
}

void GRGraphicsMgrImp::ChainCmdLists(GRCameraBC* const* upper, uint32_t upperCount, GRCameraBC* const* lower,
                                     uint32_t lowerCount)
{
    for (unsigned output = 0; output < kOutputs; ++output) {
        const Screens_e screen = OutputScreen(output);
        GRCameraBC* const* cameras = screen == SCREEN_TOP ? upper : lower;
        const uint32_t count = screen == SCREEN_TOP ? upperCount : lowerCount;
        SetCurrentScreen(screen);
        // Uses the screen chosen just above, so the two calls must keep this order.
        mDevice.SetupScreen();
        // Applies the same buffer test as RenderScreen, so only cameras that were recorded are
        // appended. A top camera is appended once for each top output without being recorded
        // again.
        for (uint32_t i = 0; i < count; ++i)
            if (Drawn(cameras[i])->GetCmdBuffer() != nullptr)
                ChainCamera(Drawn(cameras[i]), output);
        for (unsigned slot = 0; slot < MVMovieMgr::kSlotCount; ++slot)
            GRRenderMovie::RenderMovieFullScreen(SlotMovie(slot), screen);
        // The bottom HUD and a stereoscopic upper HUD are drawn afresh into the main buffer, the
        // latter once per output with firstEye true only for output 0. Otherwise the recorded
        // upper HUD is replayed.
        if (screen == SCREEN_BOTTOM || GRRenderHUD::msbUpperHUDStereo) {
            RenderHUD(screen, output == 0);
        } else {
            ChainBuffer(mDevice.GetUpperHUDCmdBuffer());
        }
        // Comes last for each output, after cameras, full-screen movies and HUD have been laid
        // over each other in that order.
        mDevice.CopyRBToDB(output);
    }
}

void GRGraphicsMgrImp::SetBloom(const GRCamera* camera)
{
    // A null camera, or one without a game camera, switches bloom off.
    mucBloom = PostFxOwner(camera, GOCameraImp::kPostFxBloom) != nullptr ? 1 : 0;
}

void GRGraphicsMgrImp::SetFog(const GRCamera* camera)
{
    GRRenderFogParams params;
    // Tells only whether a camera is given, not whether it has fog: a camera without the fog
    // effect still sets this to 1 while the parameters keep their defaults.
    mucFogActive = camera != nullptr ? 1 : 0;
    if (const GOCamera* owner = PostFxOwner(camera, GOCameraImp::kPostFxFog)) {
        params.mbEnabled = true;
        params.mfNear = owner->nearClip;
        params.mfFar = owner->farClip;
        // The fog settings are borrowed from the game camera, not copied, and params itself ends
        // with this call.
        params.mpFog = &owner->fog;
    }
    GRRenderFog().SetupFog(&params);
}

void GRGraphicsMgrImp::RenderCam(GRCamera* camera, unsigned passFlags)
{
    // Both lists live for this call only. They must be begun before the first pass that may add to
    // them and ended after both are drawn.
    GRTransparencyList listA, listB;
    listA.Begin(kTransparencyCapacity);
    listB.Begin(kTransparencyCapacity);
    SetBloom(camera);
    SetFog(camera);
    if (passFlags & kPassOctrees) {
        // The listener runs ahead of the octrees and gets the same lists, so draws it adds are
        // rendered together with theirs.
        if (smpfnOctreePassListener != nullptr)
            smpfnOctreePassListener(camera, &listA, &listB);
        GROctreeImp::Render(camera, &listA, &listB);
    }
    if (passFlags & kPassObjects)
        RenderObjects(camera, &listA, &listB);
    if ((passFlags & kPassDecals) && gpDecalsMgrPtr != nullptr)
        gpDecalsMgrPtr->RenderDecals(camera);
    // Tests the flag again because projected decals, unlike the ones above, do not need the decals
    // manager.
    if (passFlags & kPassDecals)
        GRRenderProjectedDecals::Render(camera);
    // Domes share the objects' flag but are drawn separately here, after objects and decals.
    if (passFlags & kPassObjects)
        RenderDomes(camera);
    // Trails, like the emitters below, are given only listA and so come after everything in listB.
    if (passFlags & kPassTrails)
        PreRenderMotionTrails(camera, &listA);
    if (passFlags & kPassWebs)
        RenderWebs(camera);
    if (passFlags & kPassShadowReceivers) {
        gpGraphicsMgrPtr->Get3dObjShadowsMgr().RenderShadowReceivers(camera);
        gpGraphicsMgrPtr->GetLightShadowsMgr().RenderShadowReceivers(camera);
    }
    if (passFlags & kPassEmitters)
        RenderEmitters(camera, &listA);
    // The passes above may have changed fog and bloom: both are set afresh
    // for the transparent draws.
    SetFog(nullptr);
    mucBloom = 0;
    SetBloom(camera);
    SetFog(camera);
    // List B is drawn before list A. Swapping them would change which transparent surfaces lie
    // over which.
    listB.Render(camera);
    listA.Render(camera);
    listB.End();
    listA.End();
    // Fog and bloom are switched off again so that neither carries over into the post effects or
    // the next camera.
    SetFog(nullptr);
    mucBloom = 0;
    GRRenderPostEffects().RenderPostFX(camera);
}
