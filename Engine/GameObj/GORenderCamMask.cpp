/*
 * Supplies render-camera masks from the camera and package managers, with a fallback for when
 * either manager does not exist yet.
 */
#include "Engine/GameObj/GORenderCamMask.h"

#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/Clipping/GRClippable.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

namespace {

// A package's mask keeps its cameras in the low half.
constexpr uint32_t kPackageMaskBits = 0xFFFFu;

} // namespace

uint32_t MainCamVisibilityMask()
{
    return gpCameraMgrPtr != nullptr ? gpCameraMgrPtr->GetMainCamVisibilityMask() : 0;
}

uint32_t PackageRenderCamMask(unsigned int packageIndex)
{
    const PKPackage* package = gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(packageIndex) : nullptr;
    // A package mask of 0x00120003 yields 0x0003. The default mask is returned as it is, without
    // the cut to 16 bits.
    return package != nullptr ? package->GetRenderCamMask() & kPackageMaskBits : GRClippable::kDefaultRenderCamMask;
}
