/*
 * Decides whether a trail is worth a transparent draw for one camera and, if so, adds one entry
 * for it to the list.
 */
#include "Engine/Graphics/FX/3ds/GRMotionTrailImp.h"

#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "Engine/Resources/RZMotionTrail.h"

namespace {

// Trails are queued at full weight; their own opacity applies as they draw.
constexpr float kTrailWeight = 1.0f;

} // namespace

void GRMotionTrailImp::PreRender(GRCamera* camera, GRTransparencyList* list, float distance)
{
    // A copy is judged by its source's frames and resource, but is queued as itself with its own
    // clip box.
    const GRMotionTrailBC* drawn = (GetFlags() & kFlagCopy) && GetSource() != nullptr ? GetSource() : this;
    const GRMotionTrailFrame* newest = drawn->GetSystem().GetNewest();
    const RZMotionTrail* resource = drawn->GetResource();
    if (newest == nullptr || !newest->IsLive() || resource == nullptr)
        return;
    const float drawDistance = resource->GetValues().drawDistance;
    // A limit of zero or less culls nothing.
    if (drawDistance > 0.0f && drawDistance < distance)
        return;
    TransSortEntry entry;
    entry.mucKind = TransSortEntry::kMotionTrail;
    entry.mpObject = this;
    // Depth along the view axis without subtracting the camera position, which would shift such
    // keys equally.
    entry.mfKey = GetClipBox().GetBoundingVolume().mCenter.Dot(camera->mWorld.GetRow(BUMatrix::kForwardRow));
    entry.mfValue1 = kTrailWeight;
    entry.mValue2.mf = distance;
    list->Add(entry);
}
