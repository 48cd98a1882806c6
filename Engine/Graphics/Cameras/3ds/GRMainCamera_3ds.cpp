/*
 * Builds the view and projection matrices of each eye and records a screen's view into a command
 * buffer of its own. Update pulls the owner's state through the base class, which calls
 * SetupParallaxMatrices or SetupNormalMatrices for a perspective camera; the results stay in
 * maEyeViews and maEyeProjections, from which SetupCam loads the shader constants. Init creates
 * the command buffer, so it has to run before ViewBegin and ViewEnd. The current screen must be
 * chosen by then too, as the lighting view and the viewport depend on it.
 */
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "nngx.h"

namespace {

using nn::math::MTX34;
using nn::math::MTX44;
using nn::math::VEC3;

// Vertex constant 0 per eye, then the eye's projection in 1 to 4.
constexpr float kEye0Constant = 5.0f;
constexpr float kOtherEyeConstant = 8.0f;
constexpr unsigned kEyeConstant = 0;
constexpr unsigned kProjectionConstant = 1;
constexpr unsigned kProjectionRows = 4;
// Stereo flags that must both be set for the eyes to part.
constexpr uint8_t kStereoOn = GRDeviceMgr::kStereoAllowed | GRDeviceMgr::kStereoSet;

VEC3 Vec(const BUVector3& v)
{
    return {v.x, v.y, v.z};
}

// A perspective projection in column form looking down -z, depth to [-w, 0].
MTX44 Frustum(float xScale, float yScale, float nearDist, float farDist)
{
    MTX44 p{};
    p.m[0][0] = xScale;
    p.m[1][1] = yScale;
    // With near 1 and far 3 both terms are 1.5: a point at z = -1 gets depth 0, one at z = -3 gets
    // -3 with w = 3.
    p.m[2][2] = farDist / (farDist - nearDist);
    p.m[2][3] = farDist * nearDist / (farDist - nearDist);
    p.m[3][2] = -1.0f;
    return p;
}

MTX44 Extend(const MTX34& v)
{
    MTX44 out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = v.m[r][c];
    out.m[3][3] = 1.0f;
    return out;
}

BUMatrix ToBUMatrix(const MTX44& m)
{
    BUMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m.m[r][c];
    return out;
}

void SetRow(MTX34& m, int row, const BUVector3& axis, float w)
{
    m.m[row][0] = axis.x;
    m.m[row][1] = axis.y;
    m.m[row][2] = axis.z;
    m.m[row][3] = w;
}

} // namespace

GRMainCamera::GRMainCamera()
{
    muiTypeMask = CAMERA_MAIN;
    if (gpGraphicsMgrPtr != nullptr)
        mViewport = BURect(0.0f, 0.0f, float(gpGraphicsMgrPtr->GetScreenWidth(SCREEN_TOP)),
                           float(gpGraphicsMgrPtr->GetScreenHeight(SCREEN_TOP)));
    for (unsigned eye = 0; eye < 2; ++eye)
        maEyeViews[eye] = maEyeProjections[eye] = Extend(MTX34{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}});
}

GRMainCamera::~GRMainCamera()
{
    if (mpCmdBuffer != nullptr && gpCmdBufferMgrPtr != nullptr)
        gpCmdBufferMgrPtr->DestroyCmdBuffer(mpCmdBuffer);
}

// The factor is the depth slider's while the system allows stereo and the
// display is in stereo mode; 0 puts both eyes on the base camera.
void GRMainCamera::SetupParallaxMatrices()
{
    const float t = std::tan(mfFov * 0.5f);
    const MTX44 frustum = Frustum(1.0f / (t * mfAspect), 1.0f / t, mfNear, mfFar);
    const VEC3 position = Vec(mWorld.GetRow(3)), right = Vec(mWorld.GetRow(0)), up = Vec(mWorld.GetRow(1)),
               target = Vec(mWorld.GetRow(2));
    float depthLevel = 0.0f, limitParallax = 0.0f;
    gpGraphicsMgrPtr->Get3DSParallax(depthLevel, limitParallax);
    const GRDeviceMgr& device = gpGraphicsMgrPtr->GetDevice();
    const float factor = (device.GetStereoFlags() & kStereoOn) == kStereoOn ? device.GetDepthSliderSensitivity() : 0.0f;
    mStereoCamera.SetBaseCamera(&position, &right, &up, &target);
    mStereoCamera.SetBaseFrustum(&frustum);
    mStereoCamera.SetLimitParallax(limitParallax);
    MTX34 views[2];
    mStereoCamera.CalculateMatrices(&maEyeProjections[0], &views[0], &maEyeProjections[1], &views[1], depthLevel,
                                    factor, nn::math::PIVOT_UPSIDE_TO_TOP);
    BUMatrix* combined[2] = {&mLeftEye, &mRightEye};
    for (unsigned eye = 0; eye < 2; ++eye) {
        maEyeViews[eye] = Extend(views[eye]);
        // Mirrors eye-space x. This has to precede the product, so that mLeftEye and mRightEye,
        // which feed the stereo clip planes, agree with the stored views.
        for (float& value : maEyeViews[eye].m[0])
            value = -value;
        MTX44 product;
        nn::math::MTX44Mult(&product, &maEyeProjections[eye], &maEyeViews[eye]);
        *combined[eye] = ToBUMatrix(product);
    }
}

// The view turned a quarter for the portrait panel, in a right-handed frame.
void GRMainCamera::SetupNormalMatrices()
{
    BUMatrix inverse;
    mWorld.Invert(inverse);
    MTX44 view{};
    // Columns of the row-vector inverse become rows here: eye x is the camera's up, eye y its
    // negated right and eye z its negated forward, so a point ahead has a negative z as Frustum
    // expects.
    for (int c = 0; c < 4; ++c) {
        view.m[0][c] = inverse.m[c][1];
        view.m[1][c] = -inverse.m[c][0];
        view.m[2][c] = -inverse.m[c][2];
    }
    view.m[3][3] = 1.0f;
    const float t = std::tan(mfFov * 0.5f);
    const MTX44 projection = Frustum(mfAspect / t, 1.0f / t, mfNear, mfFar);
    for (unsigned eye = 0; eye < 2; ++eye) {
        maEyeViews[eye] = view;
        maEyeProjections[eye] = projection;
    }
}

void GRMainCamera::SetupFragLightMtx()
{
    const BUVector3 p = mWorld.GetRow(3);
    BUVector3 b = mWorld.GetRow(2) * -1.0f;
    b.SetLength(1.0f);
    // For an unrotated camera b is (0, 0, -1), r comes out as (-1, 0, 0), the camera's left, and u
    // as (0, 1, 0). The upper screen therefore negates r, which turns its offset into +p.Dot(r).
    BUVector3 r = mWorld.GetRow(1) ^ b;
    r.SetLength(1.0f);
    const BUVector3 u = b ^ r;
    MTX34 view;
    if (gpGraphicsMgrPtr->GetCurrentScreen() == SCREEN_TOP) {
        SetRow(view, 0, r * -1.0f, p.Dot(r));
        SetRow(view, 1, u, -p.Dot(u));
    } else {
        // The same axes as the quarter-turned view of SetupNormalMatrices: up, left, backwards.
        SetRow(view, 0, u, -p.Dot(u));
        SetRow(view, 1, r, -p.Dot(r));
    }
    SetRow(view, 2, b, -p.Dot(b));
    gpGraphicsMgrPtr->SetFragLightMtx(view);
}

void GRMainCamera::ResetViewport(const GRRenderTarget& target)
{
    const unsigned screen = gpGraphicsMgrPtr->GetCurrentScreen() == SCREEN_TOP ? 0 : 1;
    // Screen y runs along the buffer's x and screen x along its y, both mirrored. In a 240 by 400
    // target, a viewport at (100, 20) of 200 by 100 starts at x = 240 - 20 - 100 = 120 and y = 400
    // - 100 - 200 = 100. The viewport must lie inside the target, since uint32_t cannot hold a
    // negative start.
    const auto x = uint32_t(float(target.muiWidth) - mViewport.mY - mViewport.mHeight);
    const auto y = uint32_t(float(target.muiHeight) - mViewport.mX - mViewport.mWidth);
    const uint32_t width = std::min(uint32_t(mViewport.mHeight), kDisplayWidth[screen]);
    const uint32_t height = std::min(uint32_t(mViewport.mWidth), kDisplayHeight[screen]);
    GRCmdCache& cache = mpCmdBuffer->mCache;
    GRRenderer::SetViewport(cache, x, y, width, height);
    GRRenderer::SetScissor(cache, x, y, width, height);
}

void GRMainCamera::Init(GOCamera* camera)
{
    GRCamera::Init(camera);
    mStereoCamera.Initialize();
    // GRCamera::Update calls Init again whenever the owner's viewport changes; the null test keeps
    // one command buffer across those calls.
    if (mpCmdBuffer == nullptr)
        mpCmdBuffer = gpCmdBufferMgrPtr->CreateCmdBuffer(kCmdBufferBytes, kCmdBufferRequests, false);
}

bool GRMainCamera::Update()
{
    if (mpOwner == nullptr)
        return true;
    UpdateBaseCamera();
    GRCamera::Update();
    const float screenWidth = float(gpGraphicsMgrPtr->GetScreenWidth(mpOwner->screen == SCREEN_TOP ? 0 : 1));
    const float screenHeight = float(gpGraphicsMgrPtr->GetScreenHeight(mpOwner->screen == SCREEN_TOP ? 0 : 1));
    // Cut after GRCamera::Update, which may just have copied a new viewport from the owner. On a
    // screen 400 pixels wide, a viewport at x = 100 that is 350 wide becomes 300 wide.
    mViewport.mWidth = std::min(mViewport.mWidth, screenWidth - mViewport.mX);
    mViewport.mHeight = std::min(mViewport.mHeight, screenHeight - mViewport.mY);
    return true;
}

void GRMainCamera::ViewBegin()
{
    mpCmdBuffer->mCache.Invalidate();
    GRCmdBufferMgr::InitDefaultStates(mpCmdBuffer);
    GRGraphicsMgrImp& graphics = *gpGraphicsMgrPtr;
    graphics.GetDevice().LoadRenderTargets(mpCmdBuffer);
    SetupFragLightMtx();
    graphics.GetRenderer().ClearDepthAndColor(mViewport, false, true, graphics.GetCurrentScreenClearColorRGBA(), 1.0f);
    // Follows the loading of the targets, whose size it needs, and the clear, so that the passes
    // start with this camera's viewport and scissor.
    ResetViewport(graphics.GetDevice().GetColorTarget());
}

void GRMainCamera::Render()
{
    if (gpLightsMgr != nullptr)
        gpLightsMgr->UpdateCameraAfterClipping(this);
    gpGraphicsMgrPtr->RenderCam(this, kAllPasses);
}

void GRMainCamera::ViewEnd()
{
    // Pending states have to be in the buffer before the flush ends this run of commands.
    mpCmdBuffer->WriteDirtyStates();
    nngxFlush3DCommand();
    glGetError();
}

void GRMainCamera::SetupCam(unsigned eye)
{
    // The constants go to the active buffer rather than to mpCmdBuffer, so the caller must have
    // made the right one active.
    GRCmdBuffer* buffer = GRCmdBufferMgr::mspActiveCmdBuffer;
    const float which[4] = {eye == 0 ? kEye0Constant : kOtherEyeConstant, 0.0f, 0.0f, 0.0f};
    buffer->SetVShaderConstantF(kEyeConstant, which, 1);
    buffer->SetVShaderConstantF(kProjectionConstant, &GetEyeProjection(eye).m[0][0], kProjectionRows);
}
