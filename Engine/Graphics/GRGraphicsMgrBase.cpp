/*
 * Keeps the device-independent state of the graphics manager and does the box and near-plane
 * arithmetic. Objects handed to DelayedDelete wait on a singly linked list until
 * UpdateDelayedDeletion finds them old enough and willing to go. That list is guarded by its own
 * lock, which is taken after the resource manager's deletion lock. The render-first list is a
 * plain packed array with no lock here.
 */
#include "Engine/Graphics/GRGraphicsMgrBase.h"

#include <cstring>

#include "BaseUtils/3ds/BUTimer.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "BaseUtils/Math/BURect.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Graphics/GRDelayedDeletion.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

constexpr float kDefaultAspect = 4.0f / 3.0f;
constexpr int kRowX = 0, kRowY = 1, kRowZ = 2, kRowT = 3;

} // namespace

GRGraphicsMgrBase::GRGraphicsMgrBase()
{
    for (ScreenParams& screen : maScreens)
        screen.mfAspect = kDefaultAspect;
}

// Dynamic textures still in the table are deleted directly, with no frame delay. The delayed list
// is emptied last, so objects queued by the earlier steps are destroyed too.
GRGraphicsMgrBase::~GRGraphicsMgrBase()
{
    for (GRDynamicTexture*& texture : mapDynamicTextures) {
        delete texture;
        texture = nullptr;
    }
    ClearActiveEnvMap(true);
    DeleteAllDelayed();
}

void GRGraphicsMgrBase::SetScreenParams(uint32_t screen, uint32_t width, uint32_t height)
{
    maScreens[screen].muiWidth = width;
    maScreens[screen].muiHeight = height;
    // Both operands are converted first because integer division would truncate: 400 by 240 gives
    // 1.667, not 1. The height must not be zero.
    maScreens[screen].mfAspect = float(width) / float(height);
    if (gpHUDMgrPtr != nullptr)
        gpHUDMgrPtr->SetScreenSize(screen, width, height);
}

void GRGraphicsMgrBase::DelayedDelete(GRDelayedDeletion* object)
{
    // The object is not stamped here, so the caller sets muiFrameStamp beforehand, as
    // DynamicTextureFreeHandle does.
    BUScopedLock lock(mDelayedDeletionCS);
    object->mpNext = mpDelayedDeletions;
    mpDelayedDeletions = object;
}

void GRGraphicsMgrBase::UpdateDelayedDeletion(unsigned frames)
{
    BUTimer budget;
    // Started before either lock is taken, so time spent waiting for them counts against the
    // budget.
    budget.Start();
    if (gpResourceMgrPtr == nullptr) {
        DestroyDueObjects(frames, budget);
        return;
    }
    BUScopedLock resources(gpResourceMgrPtr->GetDeleteLock());
    DestroyDueObjects(frames, budget);
}

void GRGraphicsMgrBase::DestroyDueObjects(unsigned frames, const BUTimer& budget)
{
    BUScopedLock lock(mDelayedDeletionCS);
    // The last object left in the list so far. While it is null, a removal has to rewrite the list
    // head instead of a predecessor's link.
    GRDelayedDeletion* kept = nullptr;
    GRDelayedDeletion* object = mpDelayedDeletions;
    // The time is checked between objects, so one slow destructor can overrun the budget. Objects
    // not reached stay linked for a later call.
    while (object != nullptr && budget.GetElapsedSeconds() <= kDelayedDeletionBudget) {
        GRDelayedDeletion* next = object->mpNext;
        // Its age, not a counter minus the delay: that would wrap in the first frames.
        const bool due = muiFrameCounter - object->muiFrameStamp > frames;
        // With frames 3 and stamp 10, the age at counter 13 is 3 and the object stays; at 14 it is
        // due.
        if (!due || !object->CanBeDeleted()) {
            kept = object;
        } else {
            (kept != nullptr ? kept->mpNext : mpDelayedDeletions) = next;
            delete object;
        }
        object = next;
    }
}

void GRGraphicsMgrBase::DeleteAllDelayed()
{
    BUScopedLock lock(mDelayedDeletionCS);
    // Neither age nor CanBeDeleted is consulted. Each object is unlinked before it is deleted, so
    // the head never points at freed memory.
    while (mpDelayedDeletions != nullptr) {
        GRDelayedDeletion* object = mpDelayedDeletions;
        mpDelayedDeletions = object->mpNext;
        delete object;
    }
}

void GRGraphicsMgrBase::AddRenderFirstObj(GameObjHandle object)
{
    // A full list ignores the request. Duplicates are not looked for, and a removal takes out just
    // the first match.
    if (muiRenderFirstCount >= kRenderFirstCapacity)
        return;
    mahRenderFirst[muiRenderFirstCount++] = object;
}

void GRGraphicsMgrBase::RemoveRenderFirstObj(GameObjHandle object)
{
    for (uint32_t i = 0; i < muiRenderFirstCount; ++i) {
        if (mahRenderFirst[i] != object)
            continue;
        // Closes the gap and keeps the order. Removing index 1 of 5 moves 3 handles down.
        std::memmove(&mahRenderFirst[i], &mahRenderFirst[i + 1], (muiRenderFirstCount - i - 1) * sizeof(GameObjHandle));
        --muiRenderFirstCount;
        return;
    }
}

void GRGraphicsMgrBase::ComputeClippingPlanes(float halfWidth, float back, float front, const BUMatrix& m,
                                              BUPlane planes[kClippingPlanes])
{
    const BUVector3 x = m.GetRow(kRowX), y = m.GetRow(kRowY), z = m.GetRow(kRowZ), t = m.GetRow(kRowT);
    // Each offset is minus the normal's dot product with a point on that face. With z along the
    // world Z axis, t at height 10 and front 5, d is -15, so a point at height 15 gives 0. The
    // back distance is measured against z, so a positive value lies behind t.
    planes[0] = BUPlane(z, -z.Dot(t) - front);
    planes[1] = BUPlane(-z, z.Dot(t) - back);
    planes[2] = BUPlane(-x, x.Dot(t) - halfWidth);
    planes[3] = BUPlane(x, -x.Dot(t) - halfWidth);
    planes[4] = BUPlane(-y, y.Dot(t) - halfWidth);
    planes[5] = BUPlane(y, -y.Dot(t) - halfWidth);
}

void GRGraphicsMgrBase::GetScreenZoomRectFromProj(const BURect& normalised, const BUMatrix& proj, float nearDist,
                                                  BURect& out) const
{
    const float sx = proj.m[0][0], sy = proj.m[1][1];
    // The near plane spans -nearDist / sx to +nearDist / sx. With sx 2 and nearDist 1, left is
    // -0.5 and width 1, so a normalised x of 0.25 and width of 0.5 become -0.25 and 0.5.
    const float left = -nearDist / sx, width = 2.0f * nearDist / sx;
    const float bottom = -nearDist / sy, height = 2.0f * nearDist / sy;
    out = BURect(left + width * normalised.mX, bottom + height * normalised.mY, width * normalised.mWidth,
                 height * normalised.mHeight);
}
