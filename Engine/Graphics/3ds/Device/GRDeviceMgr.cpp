/*
 * Sets up the GPU library, keeps the recording state of the main and upper-HUD command buffers,
 * and paces frames. InitLib comes first, since it supplies the VRAM pointers that InitResources
 * allocates from. After that a frame is drawn into one shared colour target, CopyRBToDB queues its
 * transfer to a display buffer, and Flip closes the list, waits for the previous chain and the
 * v-syncs, shows the older pictures and opens the next recording. Command lists and scratch
 * buffers work in pairs, one half being recorded while the GPU reads the other, and display
 * buffers rotate in threes. Terminate undoes the setup and has to run before the destructor
 * removes the command buffer manager.
 */
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderPostEffects.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Memory/MMBuffer.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Movie/MVMovieMgr.h"
#include "nn/applet.h"

namespace {

constexpr uint8_t kTargetBytesPerPixel = 4;
// 256 x 512 x 4 = 524,288 bytes. The colour and the depth target both take this size.
constexpr uint32_t kTargetBytes = GRDeviceMgr::kTargetWidth * GRDeviceMgr::kTargetHeight * kTargetBytesPerPixel;
constexpr uint8_t kColorFormatRGBA8 = 0;
constexpr uint8_t kDepthFormat24S8 = 3;
// The post effects' block: C + max(C + Q, Q), C the colour target, Q the
// half-size targets at 8 bytes a pixel; 1.25 MiB.
constexpr uint32_t kPostEffectQuarterBytes = (GRDeviceMgr::kTargetWidth / 2) * (GRDeviceMgr::kTargetHeight / 2) * 8;
// Worked out: C = 524,288 and Q = 128 x 256 x 8 = 262,144, so the block is 524,288 + max(786,432,
// 262,144) = 1,310,720 bytes.
constexpr uint32_t kPostEffectBytes =
    kTargetBytes + std::max(kTargetBytes + kPostEffectQuarterBytes, kPostEffectQuarterBytes);
// Equal to kTargetBytes, as the screen texture has the target's full 256 x 512 size at four bytes
// a pixel. It is a literal, so a change of the target's size has to be repeated here.
constexpr uint32_t kScreenTextureBytes = 0x80000;
// Bytes of one pixel column of an 8-row block of the tiled colour target.
constexpr uint32_t kBlockColumnBytes = 8 * kTargetBytesPerPixel;
// Side of the 8 x 8 tiles the render targets are stored in.
constexpr uint32_t kTileSide = 8;
constexpr uint32_t kMainScratchFirst = 4096, kMainScratchExtra = 4096, kMainScratchCached = 16384;
constexpr uint32_t kDeviceScratchFirst = 0x20000, kDeviceScratchExtra = 0x20000, kDeviceScratchCached = 0x80000;
constexpr unsigned kWaitForever = 1;
// Flip takes this many releases of sVSyncSema, which holds the frame rate to at most half the
// upper display's refresh rate.
constexpr uint32_t kVSyncsPerFrame = 2;
constexpr uint32_t kFillPatternBits = 32;
// The transfer skips the columns of the target the screen does not use,
// one 8-row block of them.
constexpr uint32_t kTransferBlock = 8;
// The index steps 0, 1, 2, 0, and kShownBuffer gives the buffer one step behind. With index 1,
// Flip shows buffer 0, filled by the chain it has just waited for, while the list just recorded
// writes buffer 1 and the next recording targets buffer 2. The two tables must stay inverse to
// each other.
constexpr uint8_t kNextBuffer[GRDeviceMgr::kBuffersPerDisplay] = {1, 2, 0};
constexpr uint8_t kShownBuffer[GRDeviceMgr::kBuffersPerDisplay] = {2, 0, 1};
// Frame-buffer dirty bits of the render targets.
constexpr uint32_t kDirtyColorAddress = 0x4000, kDirtyDepthAddress = 0x2000, kDirtyFrameSize = 0x8000;
constexpr uint32_t kDirtyColorFormat = 0x1000, kDirtyDepthFormat = 0x800;
constexpr uint32_t kDirtyRenderSize = 0x1;

// Whatever is not device memory counts as VRAM here, and nngxAllocate then treats an area other
// than bank A as bank B.
bool IsVramArea(GLenum area)
{
    return area != NNGX_AREA_DEVICE_MEMORY;
}

} // namespace

const GLenum GRDeviceMgr::skuiDisplays[kDisplays] = {NNGX_DISPLAY_UPPER, NNGX_DISPLAY_UPPER_RIGHT, NNGX_DISPLAY_LOWER};
const uint32_t GRDeviceMgr::skuiDispWidth[kDisplays] = {kDisplayWidth, kDisplayWidth, kDisplayWidth};
const uint32_t GRDeviceMgr::skuiDispHeight[kDisplays] = {400, 400, 320};
// Bank A is nearly full: four 240 x 400 buffers at three bytes a pixel take 1,152,000 bytes, the
// colour target 524,288 and the post effects' block 1,310,720, together 2,987,008 bytes. Moving
// another buffer there needs this sum done again.
const GLenum GRDeviceMgr::skuiMemory[kDisplays][kBuffersPerDisplay] = {
    {NNGX_AREA_VRAM_A, NNGX_AREA_VRAM_A, NNGX_AREA_VRAM_B},
    {NNGX_AREA_VRAM_A, NNGX_AREA_VRAM_A, NNGX_AREA_VRAM_B},
    {NNGX_AREA_VRAM_B, NNGX_AREA_VRAM_B, NNGX_AREA_VRAM_B},
};
// Indexed by a render target's mucFormat, so the colour target's format 0 gives RGBA8 in
// CopyRBToDB.
const GLenum GRDeviceMgr::skuiColFmt[5] = {NNGX_FORMAT_RGBA8, NNGX_FORMAT_RGBA8, NNGX_FORMAT_RGB5_A1,
                                           NNGX_FORMAT_RGB565, NNGX_FORMAT_RGBA4};
// Alignments as powers of two, indexed by the low three bits of the purpose: an entry of 7 means
// 128 bytes, an entry of 0 means no alignment.
const uint8_t GRDeviceMgr::skuiAlignments[8] = {2, 7, 2, 6, 4, 4, 0, 0};

// Next free address of each bank. The two end values are 0 until nngxAllocate first needs them and
// looks them up.
uintptr_t GRDeviceMgr::smuiCurVRAMA = 0;
uintptr_t GRDeviceMgr::smuiCurVRAMB = 0;
uintptr_t GRDeviceMgr::skuiVRAMAEnd = 0;
uintptr_t GRDeviceMgr::skuiVRAMBEnd = 0;
BUSemaphoreImp GRDeviceMgr::sVSyncSema(0, 2);

// The manager made here provides gpCmdBufferMgrPtr, which InitResources, Flip and ReleaseCmdBuffer
// use.
GRDeviceMgr::GRDeviceMgr()
{
    GRCmdBufferMgrCreate();
}

GRDeviceMgr::~GRDeviceMgr()
{
    GRCmdBufferMgrDestroy();
}

GLvoid* GRDeviceMgr::nngxAllocate(GLenum area, GLenum purpose, GLuint, GLsizei size)
{
    const uintptr_t alignment = uintptr_t(1) << skuiAlignments[purpose & 7];
    // Blocks in device memory may hold pointers (the HUD text's descriptors
    // sit in a vertex block), which on a 64-bit host need more than the
    // purpose's alignment.
    if (!IsVramArea(area))
        return gpMemoryMgr->Alloc(unsigned(size), unsigned(std::max<uintptr_t>(alignment, alignof(void*))),
                                  MEMHEAP_DEVICE, 0);
    const bool bankA = area == NNGX_AREA_VRAM_A;
    uintptr_t& current = bankA ? smuiCurVRAMA : smuiCurVRAMB;
    uintptr_t& end = bankA ? skuiVRAMAEnd : skuiVRAMBEnd;
    // InitLib sets the ends back to 0, so the lookup is repeated after each start of the library.
    if (end == 0)
        end = nngxGetVramEndAddr(bankA ? NNGX_AREA_VRAM_A : NNGX_AREA_VRAM_B);
    uintptr_t block = current;
    // Rounds up to the next multiple of the alignment, a power of two. With 128, an address ending
    // in 0x05 becomes one ending in 0x80, and an address already on a multiple stays.
    if ((block & (alignment - 1)) != 0)
        block = (block + alignment - 1) & ~(alignment - 1);
    // The negative test comes first because the cast to uintptr_t would turn a negative size into
    // a huge one. A refused request leaves the bump pointer where it was, so a smaller one can
    // still succeed.
    if (size < 0 || block + uintptr_t(size) > end) {
        std::fprintf(stderr, "GRDeviceMgr: VRAM bank %c cannot hold %d bytes\n", bankA ? 'A' : 'B', int(size));
        return nullptr;
    }
    current = block + uintptr_t(size);
    return reinterpret_cast<GLvoid*>(block);
}

// A VRAM address is ignored, since a bump pointer cannot take back a block from the middle. A null
// device-memory address does nothing.
void GRDeviceMgr::nngxDeAllocate(GLenum area, GLenum, GLuint, GLvoid* address)
{
    if (!IsVramArea(area))
        ::operator delete[](address);
}

// On failure the buffers made so far stay in the arrays; DestroyScratchBuffers, which Terminate
// calls, deletes them and passes over the null slots.
bool GRDeviceMgr::CreateScratchBuffers()
{
    for (uint32_t i = 0; i < 2; ++i) {
        mapMainScratch[i] = new (std::nothrow) MMBuffer(MEMHEAP_MAIN);
        mapDeviceScratch[i] = new (std::nothrow) MMBuffer(MEMHEAP_DEVICE);
        if (mapMainScratch[i] == nullptr || mapDeviceScratch[i] == nullptr ||
            !mapMainScratch[i]->Init(kMainScratchFirst, kMainScratchExtra, kMainScratchCached) ||
            !mapDeviceScratch[i]->Init(kDeviceScratchFirst, kDeviceScratchExtra, kDeviceScratchCached))
            return false;
    }
    return true;
}

void GRDeviceMgr::DestroyScratchBuffers()
{
    for (uint32_t i = 0; i < 2; ++i) {
        delete mapMainScratch[i];
        delete mapDeviceScratch[i];
        mapMainScratch[i] = nullptr;
        mapDeviceScratch[i] = nullptr;
    }
}

bool GRDeviceMgr::InitLib()
{
    if (!CreateScratchBuffers())
        return false;
    if (!nngxInitialize(&GRDeviceMgr::nngxAllocate, &GRDeviceMgr::nngxDeAllocate))
        return false;
    // Set only once the library has started, so that Terminate does not finalize a library that
    // failed to start.
    mbLibStarted = true;
    smuiCurVRAMA = nngxGetVramStartAddr(NNGX_AREA_VRAM_A);
    smuiCurVRAMB = nngxGetVramStartAddr(NNGX_AREA_VRAM_B);
    skuiVRAMAEnd = 0;
    skuiVRAMBEnd = 0;
    // Only the upper display releases the semaphore. A callback for the lower one as well would
    // let Flip through after fewer refreshes than it counts.
    nngxSetVSyncCallback(NNGX_DISPLAY_UPPER, &GRDeviceMgr::VSyncCallback);
    nngxSetDisplayMode(NNGX_DISPLAY_MODE_NORMAL);
    glGetError();
    return true;
}

// Clears the buffer's current list, so what was recorded there is lost. Binding comes last, which
// leaves this list as the one the following gl and nngx calls write to.
void GRDeviceMgr::StartRecording(GRCmdBuffer* buffer) const
{
    buffer->muiFlags |= GRCmdBuffer::kFlagRecording;
    buffer->CurrentList().ClearCmdList();
    GRCmdBufferMgr::mspActiveCmdBuffer = buffer;
    buffer->CurrentList().BindCurrent();
}

void GRDeviceMgr::SetConstant0(GRCmdBuffer* buffer) const
{
    const float constant0[4] = {kConstant0X, 0.0f, 0.0f, 0.0f};
    buffer->SetVShaderConstantF(0, constant0, 1);
}

bool GRDeviceMgr::InitResources()
{
    mpMainCmdBuffer = gpCmdBufferMgrPtr->CreateCmdBuffer(kMainCmdBytes, kMainCmdRequests, true);
    mpUpperHUDCmdBuffer = gpCmdBufferMgrPtr->CreateCmdBuffer(kMainCmdBytes, kUpperHUDCmdRequests, true);
    if (mpMainCmdBuffer == nullptr || mpUpperHUDCmdBuffer == nullptr)
        return false;
    GRCmdBuffer::spMainCmdBuffer = mpMainCmdBuffer;
    // Recording has to start before the rest of the setup: InitRenderTargets loads its state into
    // the active buffer, and the memory fill below is queued in the bound list.
    StartRecording(mpMainCmdBuffer);

    glGenFramebuffers(1, &muiFrameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, muiFrameBuffer);

    nngxGenDisplaybuffers(GLsizei(kDisplays * kBuffersPerDisplay), &muiDisplayBuffers[0][0]);
    for (uint32_t d = 0; d < kDisplays; ++d) {
        nngxActiveDisplay(skuiDisplays[d]);
        nngxDisplayEnv(0, 0);
        for (uint32_t k = 0; k < kBuffersPerDisplay; ++k) {
            nngxBindDisplaybuffer(muiDisplayBuffers[d][k]);
            nngxDisplaybufferStorage(NNGX_FORMAT_RGB8, GLsizei(kDisplayWidth), GLsizei(skuiDispHeight[d]),
                                     skuiMemory[d][k]);
            GLint address = 0;
            nngxGetDisplaybufferParameteri(NNGX_DISPLAYBUFFER_ADDRESS, &address);
            // A zero address means the storage could not be had, and CopyRBToDB would later use it
            // as its destination.
            if (address == 0)
                return false;
        }
    }
    if (!InitRenderTargets())
        return false;

    const uintptr_t startA = nngxGetVramStartAddr(NNGX_AREA_VRAM_A), startB = nngxGetVramStartAddr(NNGX_AREA_VRAM_B);
    // Fills both banks from start to end with zero, so the display buffers and render targets hold
    // no leftover data when the displays start.
    nngxAddMemoryFillCommand(reinterpret_cast<GLvoid*>(startA), GLsizei(nngxGetVramEndAddr(NNGX_AREA_VRAM_A) - startA),
                             0, kFillPatternBits, reinterpret_cast<GLvoid*>(startB),
                             GLsizei(nngxGetVramEndAddr(NNGX_AREA_VRAM_B) - startB), 0, kFillPatternBits);
    nngxRunCmdlist();
    nngxStartLcdDisplay();

    SetConstant0(mpMainCmdBuffer);
    glClear(GL_DEPTH_BUFFER_BIT);
    glGetError();
    return true;
}

// Goes through the cache's Set with the dirty bits of each field, so the values reach the command
// list when WriteDirtyStates runs. The frame-buffer size comes from the colour target and the
// render size from the depth target, so the two targets must keep equal sizes.
void GRDeviceMgr::LoadRenderTargets(GRCmdBuffer* buffer) const
{
    GRCmdCache& c = buffer->mCache;
    c.Set(c.mFB.colorAddress, GRGpuAddr(mColorTarget.mpData), kDirtyFrameBuffer, kDirtyColorAddress);
    c.Set(c.mFB.width, mColorTarget.muiWidth, kDirtyFrameBuffer, kDirtyFrameSize);
    c.Set(c.mFB.height, mColorTarget.muiHeight, kDirtyFrameBuffer, kDirtyFrameSize);
    c.Set(c.mFB.colorFormat, mColorTarget.mucFormat, kDirtyFrameBuffer, kDirtyColorFormat);
    c.Set(c.mFB.depthAddress, GRGpuAddr(mDepthTarget.mpData), kDirtyFrameBuffer, kDirtyDepthAddress);
    c.Set(c.mCommon.renderWidth, mDepthTarget.muiWidth, kDirtyCommon, kDirtyRenderSize);
    c.Set(c.mCommon.renderHeight, mDepthTarget.muiHeight, kDirtyCommon, kDirtyRenderSize);
    c.Set(c.mFB.depthFormat, mDepthTarget.mucFormat, kDirtyFrameBuffer, kDirtyDepthFormat);
}

bool GRDeviceMgr::InitRenderTargets()
{
    // Colour and depth lie in different banks. The order of the allocations fixes the layout,
    // since each one moves its bank's bump pointer.
    mColorTarget = {kTargetWidth, kTargetHeight, kColorFormatRGBA8,
                    nngxAllocate(NNGX_AREA_VRAM_A, NNGX_PURPOSE_RENDER_BUFFER, 0, kTargetBytes), kTargetBytesPerPixel};
    mDepthTarget = {kTargetWidth, kTargetHeight, kDepthFormat24S8,
                    nngxAllocate(NNGX_AREA_VRAM_B, NNGX_PURPOSE_RENDER_BUFFER, 0, kTargetBytes), kTargetBytesPerPixel};
    void* postEffects = nngxAllocate(NNGX_AREA_VRAM_A, NNGX_PURPOSE_RENDER_BUFFER, 0, kPostEffectBytes);
    if (mColorTarget.mpData == nullptr || mDepthTarget.mpData == nullptr || postEffects == nullptr)
        return false;
    LoadRenderTargets(GRCmdBufferMgr::mspActiveCmdBuffer);
    GRRenderPostEffects::smuiRTCopy = GRGpuAddr(postEffects);
    // The copy takes the first 524,288 bytes of the block, and the rest of it starts right behind.
    GRRenderPostEffects::smuiRTAddr = GRRenderPostEffects::smuiRTCopy + kTargetBytes;

    mpScreenTextureData = nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, kScreenTextureBytes);
    mpScreenTexture = new GRTexture();
    if (mpScreenTextureData == nullptr || mpScreenTexture == nullptr)
        return false;
    CMTextureHeader3DS header;
    header.muiWidth = kTargetWidth;
    header.muiHeight = kTargetHeight;
    header.mucLevelCount = 1;
    header.mucPixelFormat = kColorFormatRGBA8;
    mpScreenTexture->SetTextureHeader(header, kScreenTextureBytes);
    mpScreenTexture->SetTextureData(mpScreenTextureData);
    return true;
}

// The nngx wait and clear calls act on the bound list, so the other list is bound for them and the
// earlier binding put back, or later commands would land in the wrong list. An empty list has
// nothing to wait for and returns at once.
void GRDeviceMgr::WaitForOtherChain() const
{
    const uint32_t previous = GRCmdList::smuiBoundCmdList;
    GRCmdList& other = mpMainCmdBuffer->List(mpMainCmdBuffer->CurrentListIndex() ^ 1);
    if (other.Count() == 0)
        return;
    GRCmdList::Bind(other.Id(0));
    nngxWaitCmdlistDone();
    nngxClearCmdlist();
    GRCmdList::Bind(previous);
}

// The stopwatch restarts after Flip's v-sync wait, so the movie manager is told how much of the
// current frame has gone by before the next wait.
void GRDeviceMgr::OfferMovieTiming() const
{
    if (gpMovieMgr != nullptr)
        gpMovieMgr->MoviePreVSync(mFrameStopwatch.GetElapsedSeconds());
}

// Runs before Flip advances the index, as kShownBuffer is relative to the buffer the frame just
// recorded. The right-eye buffer is bound in both display modes.
void GRDeviceMgr::ShowFinishedPictures() const
{
    const uint8_t shown = kShownBuffer[mucDisplayBufferIndex];
    for (uint32_t d = 0; d < kDisplays; ++d) {
        nngxActiveDisplay(skuiDisplays[d]);
        nngxBindDisplaybuffer(muiDisplayBuffers[d][shown]);
    }
    nngxSwapBuffers(NNGX_DISPLAY_BOTH);
}

void GRDeviceMgr::TakeHomePress()
{
    // A press already marked is not taken again, so the state is rewritten once. The mark is set
    // only when the engine manager exists, which is why Flip can use gpEngineMgrPtr without a
    // test.
    if (gpEngineMgrPtr == nullptr || !gpEngineMgrPtr->IsHomeButtonPending() || mucHomePending != 0)
        return;
    // The frame after the press is drawn from a fully rewritten state, as
    // the HOME menu may have used the GPU in between.
    mucHomePending = 1;
    // Dropping the cached values comes first; otherwise a default equal to the cached value could
    // be taken as already set and left out of the list.
    mpMainCmdBuffer->mCache.Invalidate();
    GRCmdBufferMgr::InitDefaultStates(mpMainCmdBuffer);
    LoadRenderTargets(mpMainCmdBuffer);
    SetConstant0(mpMainCmdBuffer);
}

// The index changes between the flush and the resets: the flush concerns the buffer just filled,
// the resets the pair about to be filled. That pair was last used by the frame whose chain
// WaitForOtherChain has seen finish, so Flip must do that wait first.
void GRDeviceMgr::SwitchScratchBuffers()
{
    mapDeviceScratch[mucScratchIndex]->FlushCache();
    mucScratchIndex ^= 1;
    mapMainScratch[mucScratchIndex]->Reset();
    mapDeviceScratch[mucScratchIndex]->Reset();
}

// The order matters throughout. The list is closed before the waits, the previous chain is
// finished before its pictures are shown and its scratch memory reused, and the display index
// moves on last, after ShowFinishedPictures has read it.
void GRDeviceMgr::Flip()
{
    BU_ASSERT(GRCmdBufferMgr::mspActiveCmdBuffer == mpMainCmdBuffer, "flip while another buffer records");
    // State still held in the cache has to be written out before the flush, or it would be missing
    // from the list being closed.
    mpMainCmdBuffer->WriteDirtyStates();
    nngxFlush3DCommand();
    mpMainCmdBuffer->muiFlags &= uint8_t(~GRCmdBuffer::kFlagRecording);
    mpMainCmdBuffer->CurrentList().Fold();

    WaitForOtherChain();
    OfferMovieTiming();
    // The semaphore remembers up to two releases, so a frame that overran by two refreshes passes
    // without waiting, while a quick one sleeps until both have come.
    for (uint32_t i = 0; i < kVSyncsPerFrame; ++i)
        sVSyncSema.WaitFor(kWaitForever);
    mFrameStopwatch.Start();
    // The mark was set by TakeHomePress in an earlier Flip, so the press is handled one frame
    // later, after the frame with the rewritten state has been recorded.
    if (mucHomePending != 0) {
        gpEngineMgrPtr->ProcessHomeButton();
        mucHomePending = 0;
    }
    ShowFinishedPictures();

    // False once the applet library reports an order to close or a cancelled wake-up.
    const bool run = !nn::applet::detail::GetOrderToCloseState() && !nn::applet::IsReceivedWakeupByCancel();
    gpCmdBufferMgrPtr->Flip(run);
    // StartRecording clears whichever list is current, so it has to follow the manager's Flip.
    // TakeHomePress comes after it, because its rewritten state belongs in the new recording.
    StartRecording(mpMainCmdBuffer);
    TakeHomePress();
    SwitchScratchBuffers();
    mucDisplayBufferIndex = kNextBuffer[mucDisplayBufferIndex];
    glGetError();
}

// Changes only the request; the display mode follows at the next UpdateStereoDisplay.
void GRDeviceMgr::SetStereoWanted(bool wanted)
{
    mucStereoFlags = wanted ? uint8_t(mucStereoFlags | kStereoWanted) : uint8_t(mucStereoFlags & ~kStereoWanted);
}

// The mode changes only when the wanted and set bits differ, so repeated calls cost no mode
// switch. Flags 0x3 (allowed, wanted) select stereo and become 0x7; clearing the wanted bit then
// gives 0x5, and the next call returns to normal mode with 0x1. The allowed bit is refreshed on
// each call but does not decide the mode.
void GRDeviceMgr::UpdateStereoDisplay()
{
    mucStereoFlags = nngxIsStereoVisionAllowed() ? uint8_t(mucStereoFlags | kStereoAllowed)
                                                 : uint8_t(mucStereoFlags & ~kStereoAllowed);
    const bool wanted = (mucStereoFlags & kStereoWanted) != 0;
    if (wanted == ((mucStereoFlags & kStereoSet) != 0))
        return;
    if (wanted) {
        nngxSetDisplayMode(NNGX_DISPLAY_MODE_STEREO);
        mucStereoFlags |= kStereoSet;
    } else {
        nngxSetDisplayMode(NNGX_DISPLAY_MODE_NORMAL);
        mucStereoFlags &= uint8_t(~kStereoSet);
    }
}

void GRDeviceMgr::VSyncCallback(GLenum)
{
    sVSyncSema.Release();
}

// Draws through the renderer, so gpGraphicsMgrPtr must be set; the colour is that of the screen
// current at the call.
void GRDeviceMgr::SetupScreen()
{
    gpGraphicsMgrPtr->GetRenderer().ClearDepthAndColor(BURect(0.0f, 0.0f, 1.0f, 1.0f), true, true,
                                                       gpGraphicsMgrPtr->GetCurrentScreenClearColorRGBA(), 1.0f);
}

void GRDeviceMgr::CopyRBToDB(unsigned display)
{
    BU_ASSERT(display < kDisplays, "display index past the table");
    // The draws recorded so far must be in the list ahead of the transfer, or the picture would be
    // copied without them.
    GRCmdBufferMgr::mspActiveCmdBuffer->WriteDirtyStates();
    nngxFlush3DCommand();
    nngxActiveDisplay(skuiDisplays[display]);
    nngxBindDisplaybuffer(muiDisplayBuffers[display][mucDisplayBufferIndex]);
    GLint destination = 0;
    nngxGetDisplaybufferParameteri(NNGX_DISPLAYBUFFER_ADDRESS, &destination);
    // Skips the 16 unused columns: 4 bytes x 8 rows x (256 - 240) = 512 bytes into the first 8-row
    // block.
    const uint8_t* source = static_cast<const uint8_t*>(mColorTarget.mpData) +
                            mColorTarget.mucBytesPerPixel * kTransferBlock * (kTargetWidth - kDisplayWidth);
    // The address arrives as a signed GLint; going through uint32_t keeps a set top bit from being
    // sign-extended on a 64-bit host.
    nngxAddB2LTransferCommand(source, GLsizei(kTargetWidth), GLsizei(kTargetHeight), skuiColFmt[mColorTarget.mucFormat],
                              reinterpret_cast<GLvoid*>(uintptr_t(uint32_t(destination))), GLsizei(kDisplayWidth),
                              GLsizei(skuiDispHeight[display]), NNGX_FORMAT_RGB8, NNGX_ANTIALIAS_NONE, 0,
                              GLsizei(kTransferBlock));
    glGetError();
}

// The target's frame-buffer size, viewport and scissor; the resolve draws
// into the target's first width x height pixels.
void GRDeviceMgr::SetTargetArea(uint32_t width, uint32_t height) const
{
    GRCmdCache& c = GRCmdBufferMgr::mspActiveCmdBuffer->mCache;
    c.Set(c.mFB.width, width, kDirtyFrameBuffer, kDirtyFrameSize);
    c.Set(c.mFB.height, height, kDirtyFrameBuffer, kDirtyFrameSize);
    c.SetViewport(0, 0, width, height);
    c.SetScissor(0, 0, width, height);
}

// The resolve draws the texture's whole area into the colour target, seen
// as a frame buffer of the texture's size over the same bytes (a 512 x 256
// picture fills it as the 256 x 512 target does), and the block copy takes
// w rows of h columns of the target into the screen texture.
bool GRDeviceMgr::CanCopyRBToTexture(const GRTexture* texture, const BURect& rect)
{
    if (texture == nullptr || texture->GetTextureData() == nullptr)
        return false;
    const uint32_t width = texture->GetHeader().muiWidth, height = texture->GetHeader().muiHeight;
    // A 512 x 256 texture needs 524,288 bytes, exactly the colour target, and passes; 512 x 512
    // needs twice that and is refused.
    const uint32_t bytes = width * height * kTargetBytesPerPixel;
    const bool tiledSides = width != 0 && height != 0 && width % kTileSide == 0 && height % kTileSide == 0;
    const bool drawableSides = width <= CMTextureHeader3DS::kMaxSide && height <= CMTextureHeader3DS::kMaxSide;
    if (!tiledSides || !drawableSides || bytes > kTargetBytes || bytes > texture->GetDataSize())
        return false;
    // The screen is rotated, so the rectangle's width is held against the target's 512 rows and
    // its height against the 256 columns. A NaN side fails these comparisons too, which keeps it
    // from the integer conversion in CopyRBToTexture.
    return rect.mWidth >= 0.0f && rect.mWidth <= float(kTargetHeight) && rect.mHeight >= 0.0f &&
           rect.mHeight <= float(kTargetWidth);
}

// Only queues the work: the texture holds the picture once the GPU has run this list. The resolve
// draws over the colour target, so its former picture is gone afterwards and has to be drawn again
// if still needed.
bool GRDeviceMgr::CopyRBToTexture(GRTexture* texture, const BURect& rect, bool flag)
{
    if (!CanCopyRBToTexture(texture, rect)) {
        std::fprintf(stderr, "GRDeviceMgr: render target copy into a texture that cannot hold it refused\n");
        return false;
    }
    const uint32_t width = texture->GetHeader().muiWidth, height = texture->GetHeader().muiHeight;
    const uint32_t w = uint32_t(rect.mWidth), h = uint32_t(rect.mHeight);
    GRCmdBufferMgr::mspActiveCmdBuffer->WriteDirtyStates();
    nngxFlush3DCommand();
    auto* colour = static_cast<uint8_t*>(mColorTarget.mpData);
    // Takes the last h columns of each 8-row block and puts them at the start of the same block in
    // the screen texture. For w = 400 and h = 240 the copy starts 512 bytes in, moves 7,680 bytes
    // and skips 512, 50 times over, for 384,000 bytes in all.
    nngxAddBlockImageCopyCommand(colour + (kTargetWidth - h) * kBlockColumnBytes, GLsizei(h * kBlockColumnBytes),
                                 GLsizei((kTargetWidth - h) * kBlockColumnBytes), mpScreenTextureData,
                                 GLsizei(h * kBlockColumnBytes), GLsizei((kTargetWidth - h) * kBlockColumnBytes),
                                 GLsizei(w * h * kTargetBytesPerPixel));
    SetTargetArea(width, height);
    gpGraphicsMgrPtr->GetRenderer().PrepareResolve(mpScreenTexture, rect, flag);
    // Writes out the resolve draw and the changed target size before the second copy, which would
    // otherwise read the colour target too early.
    GRCmdBufferMgr::mspActiveCmdBuffer->WriteDirtyStates();
    nngxFlush3DCommand();
    nngxAddBlockImageCopyCommand(colour, 0, 0, texture->GetTextureData(), 0, 0,
                                 GLsizei(width * height * kTargetBytesPerPixel));
    // Puts back the full size, viewport and scissor for later draws; without it they would stay
    // cut to the texture's size.
    SetTargetArea(kTargetWidth, kTargetHeight);
    return true;
}

// This buffer has its own cache and cannot count on state set by another one, so everything is
// invalidated and written anew after recording starts.
void GRDeviceMgr::UpperHUDCmdBufBegin()
{
    StartRecording(mpUpperHUDCmdBuffer);
    mpUpperHUDCmdBuffer->mCache.Invalidate();
    GRCmdBufferMgr::InitDefaultStates(mpUpperHUDCmdBuffer);
    LoadRenderTargets(mpUpperHUDCmdBuffer);
}

void GRDeviceMgr::UpperHUDCmdBufEnd()
{
    mpUpperHUDCmdBuffer->WriteDirtyStates();
    nngxFlush3DCommand();
    // No buffer is active from here on. The main buffer must be made active again before
    // CopyRBToDB, CopyRBToTexture or SetTargetArea, which dereference the pointer, and before
    // Flip, which asserts it.
    GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
    mpUpperHUDCmdBuffer->muiFlags &= uint8_t(~GRCmdBuffer::kFlagRecording);
    mpUpperHUDCmdBuffer->CurrentList().Fold();
}

// Takes the pointer by reference so the member itself becomes null, which makes a second release
// harmless.
void GRDeviceMgr::ReleaseCmdBuffer(GRCmdBuffer*& buffer)
{
    if (buffer == nullptr)
        return;
    gpCmdBufferMgrPtr->DestroyCmdBuffer(buffer);
    buffer = nullptr;
}

void GRDeviceMgr::Terminate()
{
    // The GPU may still be reading the previous chain, so it is waited for before the objects it
    // uses go. The test covers a start that failed before the main buffer existed.
    if (mpMainCmdBuffer != nullptr)
        WaitForOtherChain();
    nngxDeleteDisplaybuffers(GLsizei(kDisplays * kBuffersPerDisplay), &muiDisplayBuffers[0][0]);
    glDeleteFramebuffers(1, &muiFrameBuffer);
    GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
    ReleaseCmdBuffer(mpMainCmdBuffer);
    ReleaseCmdBuffer(mpUpperHUDCmdBuffer);
    delete mpScreenTexture;
    mpScreenTexture = nullptr;
    nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, mpScreenTextureData);
    mpScreenTextureData = nullptr;
    if (mbLibStarted)
        nngxFinalize();
    // Cleared so that a second call does not finalize the library again.
    mbLibStarted = false;
    DestroyScratchBuffers();
}
