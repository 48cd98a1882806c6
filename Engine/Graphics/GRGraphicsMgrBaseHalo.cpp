// The objects drawn with a halo and the test of which of them a camera sees.
#include <cmath>

#include "Engine/GameObj/GO3dObj.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

namespace {

constexpr float kHalf = 0.5f;

} // namespace

void GRGraphicsMgrBase::AddHaloedObj(GO3dObj* object)
{
    // The flag doubles as the membership test, which keeps duplicates out without a search.
    if (object->flags3d & GO3dObjBC::kFlags3dHaloed)
        return;
    const unsigned count = mHaloedObjs.GetCount();
    mHaloedObjs.SetCount(count + 1);
    // If the array did not grow, the object is left unflagged, so flag and list still agree.
    if (mHaloedObjs.GetCount() != count + 1)
        return;
    object->flags3d |= GO3dObjBC::kFlags3dHaloed;
    mHaloedObjs[count] = object;
}

void GRGraphicsMgrBase::RemoveHaloedObj(GO3dObj* object)
{
    if (!(object->flags3d & GO3dObjBC::kFlags3dHaloed))
        return;
    object->flags3d &= ~GO3dObjBC::kFlags3dHaloed;
    const unsigned count = mHaloedObjs.GetCount();
    for (unsigned i = 0; i < count; ++i) {
        if (mHaloedObjs[i] == object) {
            // The last object fills the hole, so order is not kept: removing B from A, B, C, D
            // leaves A, D, C.
            mHaloedObjs[i] = mHaloedObjs[count - 1];
            mHaloedObjs.SetCount(count - 1);
            return;
        }
    }
}

unsigned GRGraphicsMgrBase::GetVisibleHaloedObjs(GO3dObj** out, GRCamera* camera) const
{
    // A camera whose clip-camera handle does not resolve sees nothing.
    const GRClipCam* clipCam =
        gpClippingMgrPtr != nullptr ? gpClippingMgrPtr->GetClipCam(camera->muiClipCamHandle) : nullptr;
    if (clipCam == nullptr)
        return 0;
    const uint32_t bit = clipCam->muiCamMask;
    // Scales distances by the field of view, so a narrow view shows halos from further off. With t
    // = 0.5, an object whose clipDistance is 10 passes up to 20 units away.
    const float t = std::tan(kHalf * camera->mfFov);
    unsigned written = 0;
    for (unsigned i = 0; i < mHaloedObjs.GetCount(); ++i) {
        GO3dObj* object = mHaloedObjs[i];
        const GRClipEntrySphereObj* entry = object->clipSphere.GetEntry();
        // All bits of the activity mask must be set, hence the comparison with the mask and not
        // with zero.
        if (entry == nullptr || (object->flags & GOGameObj::kFlagsFullyActive) != GOGameObj::kFlagsFullyActive)
            continue;
        const float d = (camera->mPosition - entry->mSphere.mCenter).Length() * t;
        if (d > object->clipDistance)
            continue;
        // Each mask is tested for this camera's bit. An object marked only in muiOccludedCamMask
        // still counts, unless it has kHaloBlend.
        const bool whole = (entry->muiVisibleCamMask & bit) != 0;
        const bool part = (entry->muiOccludedCamMask & bit) != 0 && !(object->haloFlags & GO3dObjBC::kHaloBlend);
        if (whole || part)
            out[written++] = object;
    }
    return written;
}
