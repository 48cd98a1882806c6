/*
 * Records a camera's view into a command buffer the camera owns, and keeps up to four camera
 * pointers per screen in static tables. Init has to succeed before ViewBegin or ViewEnd, which use
 * the buffer without checking it. A view is recorded as ViewBegin, Render, ViewEnd. SetupCam
 * differs from these: it writes to whichever command buffer is active when it is called, not to
 * the camera's own.
 */
#include "Engine/Graphics/GRCameraStandIn.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/GRFrameTraceStandIn.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "nngx.h"

namespace {

// Vertex constant 0 per eye, then the eye's projection in 1 to 4.
constexpr float kEye0Constant = 5.0f;
constexpr float kOtherEyeConstant = 8.0f;
constexpr unsigned kProjectionConstant = 1;
constexpr unsigned kProjectionRows = 4;
constexpr float kIdentity[kProjectionRows * 4] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Any screen other than SCREEN_BOTTOM shares index 0.
uint32_t ScreenIndex(Screens_e screen)
{
    return screen == SCREEN_BOTTOM ? 1u : 0u;
}

} // namespace

GRCameraStandIn* GRCameraStandIn::smapCameras[2][kMaxCamerasPerScreen] = {};
uint32_t GRCameraStandIn::smauiCameraCounts[2] = {};

GRCameraStandIn::~GRCameraStandIn()
{
    // The buffer can only be handed back while its manager exists.
    if (mpCmdBuffer != nullptr && gpCmdBufferMgrPtr != nullptr)
        gpCmdBufferMgrPtr->DestroyCmdBuffer(mpCmdBuffer);
}

bool GRCameraStandIn::Init()
{
    // A repeated Init keeps the buffer it already has, and a failed one can be tried again.
    if (mpCmdBuffer == nullptr)
        mpCmdBuffer = gpCmdBufferMgrPtr->CreateCmdBuffer(kCmdBufferBytes, kCmdBufferRequests, false);
    return mpCmdBuffer != nullptr;
}

void GRCameraStandIn::ViewBegin()
{
    GRFrameTraceStandIn::Record("GRCameraStandIn::ViewBegin", this);
    mpCmdBuffer->mCache.Invalidate();
    GRCmdBufferMgr::InitDefaultStates(mpCmdBuffer);
    GRGraphicsMgrImp& graphics = *gpGraphicsMgrPtr;
    graphics.GetDevice().LoadRenderTargets(mpCmdBuffer);
    graphics.GetRenderer().ClearDepthAndColor(BURect(0.0f, 0.0f, 1.0f, 1.0f), true, true,
                                              graphics.GetCurrentScreenClearColorRGBA(), 1.0f);
    graphics.GetRenderer().ResetViewport(true);
}

void GRCameraStandIn::Render()
{
    GRFrameTraceStandIn::Record("GRCameraStandIn::Render", this);
    gpGraphicsMgrPtr->RenderCam(this, kAllPasses);
}

void GRCameraStandIn::ViewEnd()
{
    GRFrameTraceStandIn::Record("GRCameraStandIn::ViewEnd", this);
    // State still pending has to be written before the flush, so that it goes out with the
    // commands it belongs to.
    mpCmdBuffer->WriteDirtyStates();
    nngxFlush3DCommand();
    // Reading the GL error also resets it, so an error raised here does not turn up in a later
    // check.
    glGetError();
}

void GRCameraStandIn::SetupCam(unsigned output)
{
    GRFrameTraceStandIn::Record("GRCameraStandIn::SetupCam", this, output);
    GRCmdBuffer* buffer = GRCmdBufferMgr::mspActiveCmdBuffer;
    // Output 0 gets 5 in the first component and any other output gets 8; the remaining three are
    // zero.
    const float eye[4] = {output == 0 ? kEye0Constant : kOtherEyeConstant, 0.0f, 0.0f, 0.0f};
    buffer->SetVShaderConstantF(0, eye, 1);
    buffer->SetVShaderConstantF(kProjectionConstant, kIdentity, kProjectionRows);
}

void GRCameraStandIn::SetScreenCameras(Screens_e screen, GRCameraStandIn* const* cameras, uint32_t count)
{
    BU_ASSERT(count <= kMaxCamerasPerScreen, "too many stand-in cameras");
    const uint32_t s = ScreenIndex(screen);
    for (uint32_t i = 0; i < count; ++i)
        smapCameras[s][i] = cameras[i];
    // Entries past the count keep their old pointers, so readers have to stop at the count.
    smauiCameraCounts[s] = count;
}

GRCameraStandIn* const* GRCameraStandIn::GetScreenCameras(Screens_e screen, uint32_t& count)
{
    const uint32_t s = ScreenIndex(screen);
    count = smauiCameraCounts[s];
    // This is the live table and not a copy: the next SetScreenCameras for the same screen changes
    // what the caller sees.
    return smapCameras[s];
}
