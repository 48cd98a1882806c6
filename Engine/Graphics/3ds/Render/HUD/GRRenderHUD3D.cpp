#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD3D.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUDDraw.h"
#include "Engine/Graphics/Cameras/3ds/GRHudCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Hud/HUDWindow.h"

namespace {

// Vertex constants 1 to 4: the projection in the GPU's column form.
constexpr unsigned kProjectionConstant = 1;
constexpr unsigned kProjectionRows = 4;
// The quarter turn of the rotated display and the GPU's depth sign, as a
// signed permutation of the axes: GPU axis i is sign[i] x engine axis
// kTurnAxis[i]. The eye views and the projection constants both use it.
constexpr int kTurnAxis[4] = {1, 0, 2, 3};
constexpr float kTurnSign[4] = {1.0f, -1.0f, -1.0f, 1.0f};
// The perspective maps view depth kNear to 0 and kFar to 1:
// z' = kDepthScale z - kDepthScale kNear, w' = z.
constexpr float kDepthScale = GRRenderHUD3D::kFar / (GRRenderHUD3D::kFar - GRRenderHUD3D::kNear);
// The orthographic one over the same span, with w' = 1.
constexpr float kOrthoDepthScale = 1.0f / (GRRenderHUD3D::kFar - GRRenderHUD3D::kNear);
// Orthographic: a window spans two units of view x.
constexpr float kOrthoScale = 2.0f;

using GRRenderState::Cache;

// A viewport term in pixels: truncated, nothing below 0.
uint32_t Pixels(float v)
{
    return v > 0.0f ? uint32_t(v) : 0;
}

void SetDepthRange(float nearValue, float farValue)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCommon.depthNear, nearValue, kDirtyCommon, GRRenderState::kCommonDepthMap);
    c.Set(c.mCommon.depthFar, farValue, kDirtyCommon, GRRenderState::kCommonDepthMap);
}

// The object the attribute shows, or null: the running logic's object, none
// for the query record's cached object (no record is passed here), else a
// lookup of any kind.
GOGameObj* ShownObject(const HUD3DWindow& attribute)
{
    const GameObjHandle handle = attribute.GetObj();
    if (handle == GOGameObjMgrBC::kHandleCurrentLogic) {
        const GLLogicInstance* running = GLLogicMgrBC::GetCurrentLogicInstance();
        return running != nullptr ? running->GetOwner() : nullptr;
    }
    if (handle == GOGameObjMgrBC::kHandleQueryLast || gpGameObjMgrPtr == nullptr)
        return nullptr;
    return gpGameObjMgrPtr->GetObjEx(handle, nullptr, nullptr, GAMEOBJ_ALL, true, false);
}

BURect ShiftedRect(const float* r, float shift)
{
    return BURect(r[0] + shift, r[1], r[2], r[3]);
}

// The camera's view for the GPU: the view's transpose, turned. Row k of the
// result is built from column kTurnAxis[k] of view.
nn::math::MTX44 EyeView(const BUMatrix& view)
{
    nn::math::MTX44 m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = kTurnSign[r] * view.m[c][kTurnAxis[r]];
    return m;
}

// The projection for the GPU: the transpose of projection, taking the
// turned view and giving turned clip coordinates, so that the picture and
// its depth come out as the engine's projection puts them (w > 0 in front,
// depth from 0 near to -w far).
void ProjectionRows(const BUMatrix& projection, float rows[kProjectionRows][4])
{
    for (unsigned i = 0; i < kProjectionRows; ++i)
        for (unsigned j = 0; j < 4; ++j)
            rows[i][j] = kTurnSign[i] * kTurnSign[j] * projection.m[kTurnAxis[j]][kTurnAxis[i]];
}

// Light space of the HUD: a look-at from eye towards +z with y up.
nn::math::MTX34 FragLightMtx(const BUVector3& eye)
{
    const BUVector3 forward(0.0f, 0.0f, -1.0f), up(0.0f, 1.0f, 0.0f);
    BUVector3 right = up ^ forward;
    right.SetLength(1.0f);
    const BUVector3 upward = forward ^ right;
    nn::math::MTX34 m{};
    const BUVector3* rows[3] = {&right, &upward, &forward};
    for (int r = 0; r < 3; ++r) {
        m.m[r][0] = rows[r]->x;
        m.m[r][1] = rows[r]->y;
        m.m[r][2] = rows[r]->z;
        m.m[r][3] = -eye.Dot(*rows[r]);
    }
    return m;
}

} // namespace

void GRRenderHUD3D::DepthSlice(unsigned index, unsigned count, float& nearValue, float& farValue)
{
    const unsigned n = index < count ? count : index + 1;
    nearValue = 1.0f - float(index + 1) / float(n);
    farValue = 1.0f - float(index) / float(n);
}

BUMatrix GRRenderHUD3D::Projection(float fov, float aspect, float centreX, float centreY)
{
    BUMatrix p;
    for (auto& row : p.m)
        for (float& value : row)
            value = 0.0f;
    p.m[3][0] = 2.0f * centreX - 1.0f;
    p.m[3][1] = 2.0f * centreY - 1.0f;
    if (fov != 0.0f) {
        const float c = std::cos(fov * 0.5f) / std::sin(fov * 0.5f);
        p.m[0][0] = c / aspect;
        p.m[1][1] = c;
        p.m[2][2] = kDepthScale;
        p.m[2][3] = 1.0f;
        p.m[3][2] = -kDepthScale * kNear;
        return p;
    }
    p.m[0][0] = kOrthoScale;
    p.m[1][1] = kOrthoScale * aspect;
    p.m[2][2] = kOrthoDepthScale;
    p.m[3][2] = -kOrthoDepthScale * kNear;
    p.m[3][3] = 1.0f;
    return p;
}

void GRRenderHUD3D::Begin(HUD3DWindow* attribute, unsigned int count3D, unsigned int* index3D)
{
    BU_ASSERT(index3D != nullptr, "3D window drawn without a counter");
    const unsigned index = (*index3D)++;
    float nearValue = 0.0f, farValue = 1.0f;
    DepthSlice(index, count3D, nearValue, farValue);
    SetDepthRange(nearValue, farValue);

    HUDWindow* owner = attribute->GetWindow();
    const float shift = GRRenderHUD::msfParallaxMultiplier * owner->GetComputedDepth();
    const BURect clip = ShiftedRect(owner->GetVisibleRect(), shift);
    const BURect window = ShiftedRect(owner->GetComputedRect(), shift);
    const unsigned screen = GRRenderHUDDraw::ScreenIndex();
    const float w = float(gpGraphicsMgrPtr->GetScreenWidth(screen));
    const float h = float(gpGraphicsMgrPtr->GetScreenHeight(screen));
    const GRRenderTarget& target = gpGraphicsMgrPtr->GetDevice().GetColorTarget();
    const float tw = float(target.muiWidth), th = float(target.muiHeight);
    GRRenderState::Cache().SetViewport(Pixels(h - (clip.mY + clip.mHeight)) + Pixels(tw - h),
                                       Pixels(w - (clip.mX + clip.mWidth)) + Pixels(th - w), Pixels(clip.mHeight),
                                       Pixels(clip.mWidth));

    // The upper screen's aspect over that of the HUD's upper screen (1 with
    // this system's sizes), times the window's own.
    const float upperPixels = float(HUDMgrBC::GetScreenWidthOf(0)) / float(HUDMgrBC::GetScreenHeightOf(0));
    const float windowAspect = window.mHeight != 0.0f ? window.mWidth / window.mHeight : 1.0f;
    const float aspect = HUDMgrBC::ReadGraphicsState().afAspect[0] / upperPixels * windowAspect;
    const float* centre = attribute->GetCentre();
    const BUMatrix projection = Projection(attribute->GetFov(), aspect, centre[0], centre[1]);
    const float* scale = attribute->GetScale();
    BUMatrix view;
    BUVector3 eye;
    HUD3DWindowBC::GenerateViewMat(view, eye, projection, aspect, BUVector3(scale[0], scale[1], scale[2]), window,
                                   clip);

    GRHudCamera& camera = *gpHUDMgrPtr->GetHudCamera();
    camera.mProjection = projection;
    camera.SetViewMatrix(view, true);
    BUMatrix inverse;
    view.Invert(inverse);
    camera.mPosition = inverse.GetRow(3);

    float rows[kProjectionRows][4];
    ProjectionRows(projection, rows);
    GRRenderState::Buffer().SetVShaderConstantF(kProjectionConstant, &rows[0][0], kProjectionRows);
    camera.SetEyeViews(EyeView(view));
    gpGraphicsMgrPtr->SetFragLightMtx(FragLightMtx(camera.mPosition));
}

void GRRenderHUD3D::Render(HUD3DWindow* attribute, unsigned int count3D, unsigned int* index3D)
{
    BU_ASSERT(attribute != nullptr && index3D != nullptr, "3D window drawn without attribute or counter");
    GOGameObj* object =
        gpHUDMgrPtr != nullptr && gpHUDMgrPtr->GetHudCamera() != nullptr ? ShownObject(*attribute) : nullptr;
    if (object == nullptr || (object->flags & kObjFlagsDrawn) != kObjFlagsDrawn) {
        ++*index3D;
        return;
    }
    const float alpha = attribute->GetWindow()->GetComputedColour(0).w;
    if (alpha <= 0.0f)
        return;
    Begin(attribute, count3D, index3D);

    BUMatrix identity;
    identity.SetIdentity();
    object->SetPos(identity, false, true, false);
    GRHudCamera* camera = gpHUDMgrPtr->GetHudCamera();
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    if (object->type == GAMEOBJ_3DOBJ) {
        renderer.BeginVtxAttribMaterial();
        GRObjectDraw::Draw(static_cast<GO3dObj*>(object), 0, camera, alpha, kRenderFlags, GO3DOBJ_RENDER_NORMAL);
        renderer.EndVtxAttribMaterial();
    } else if (object->type == GAMEOBJ_EMITTER) {
        static_cast<GOEmitter*>(object)->Render(camera, 0.0f);
    }

    renderer.ResetViewport(false);
    SetDepthRange(0.0f, 1.0f);
    const unsigned screen = GRRenderHUDDraw::ScreenIndex();
    const uint32_t w = gpGraphicsMgrPtr->GetScreenWidth(screen), h = gpGraphicsMgrPtr->GetScreenHeight(screen);
    const GRRenderTarget& target = gpGraphicsMgrPtr->GetDevice().GetColorTarget();
    GRRenderState::Cache().SetViewport(target.muiWidth - h, target.muiHeight - w, h, w);
}
