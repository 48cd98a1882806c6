/*
 * Lets a main camera draw into a texture: the constructor takes a reference to the resource and
 * picks the texture, ViewBegin fixes the drawn size, ViewEnd copies the colour buffer, and the
 * destructor restores the size and gives the reference back. mpResource and mpTexture are set
 * together or stay null together; without them the camera can still render but copies nothing.
 */
#include "Engine/Graphics/Cameras/3ds/GRTextureCamera.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Math/BURect.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTexture.h"

namespace {
// Discarded pixels are asked back as a texture asks for its own.
constexpr RZResDiscardablePriority_e kDataPriority = RZ_DISCARDABLE_PRIORITY_LOWEST;
} // namespace

GRTextureCamera::GRTextureCamera(unsigned int texture, const BURect* rect)
{
    muiTypeMask = CAMERA_TEXTURE;
    RZResource* resource = RZResourceMgrBC::GetRes(texture, false);
    if (resource == nullptr)
        return;
    GRTexture* object =
        resource->GetType() == CM_RESOURCE_TEXTURE ? TakeTexture(*static_cast<RZTexture*>(resource)) : nullptr;
    if (object == nullptr) {
        // The destructor gives back only what mpResource holds, so a resource that is not kept has
        // to be released here.
        resource->Release();
        return;
    }
    mpResource = resource;
    mpTexture = object;
    muiKeptWidth = object->GetHeader().muiWidth;
    muiKeptHeight = object->GetHeader().muiHeight;
    mViewport = ViewportFor(rect, float(gpGraphicsMgrPtr->GetScreenWidth(SCREEN_TOP)),
                            float(gpGraphicsMgrPtr->GetScreenHeight(SCREEN_TOP)), muiKeptWidth, muiKeptHeight);
}

GRTexture* GRTextureCamera::TakeTexture(RZTexture& resource)
{
    // Null until the texture's pixels were read once.
    GRTexture* object = resource.GetTexture(false);
    if (object == nullptr || !IsRenderTarget(*object))
        return nullptr;
    if (object->GetTextureData() != nullptr)
        return object;
    // Only the resource's own pixels can be asked back.
    if (object != resource.GetTextureObject() || gpResourceMgrPtr == nullptr)
        return nullptr;
    gpResourceMgrPtr->AcquireDiscardableData(&resource, kDataPriority, false);
    // Tells the destructor to pair this request with one release.
    mbDataRequested = true;
    return object;
}

bool GRTextureCamera::IsRenderTarget(const GRTexture& texture)
{
    const CMTextureHeader3DS& header = texture.GetHeader();
    return header.mucPixelFormat == CM_TEXFMT_RGBA8888 && header.muiWidth <= GRDeviceMgr::kTargetWidth &&
           header.muiHeight <= GRDeviceMgr::kTargetHeight;
}

// Only a resource the constructor took is given back.
GRTextureCamera::~GRTextureCamera()
{
    if (mpResource == nullptr)
        return;
    // The resource is released last, because the steps before it still use the resource and its
    // texture.
    CMTextureHeader3DS header = mpTexture->GetHeader();
    if (header.muiWidth != muiKeptWidth || header.muiHeight != muiKeptHeight) {
        header.muiWidth = muiKeptWidth;
        header.muiHeight = muiKeptHeight;
        mpTexture->SetTextureHeader(header, mpTexture->GetDataSize());
    }
    if (mbDataRequested && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ReleaseDiscardableData(mpResource, false);
    mpResource->Release();
}

BURect GRTextureCamera::ViewportFor(const BURect* rect, float screenWidth, float screenHeight, float textureWidth,
                                    float textureHeight)
{
    const float width = rect != nullptr ? screenWidth * rect->mWidth : screenWidth;
    const float height = rect != nullptr ? screenHeight * rect->mHeight : screenHeight;
    // The inner max keeps the upper bound from falling below 8, as std::clamp requires. Half of a
    // 400 pixel wide screen is 200, cut to 128 for a texture of that width.
    return BURect(0.0f, 0.0f, std::clamp(width, kMinSize, std::max(kMinSize, textureWidth)),
                  std::clamp(height, kMinSize, std::max(kMinSize, textureHeight)));
}

float GRTextureCamera::DrawnSize(float size, float textureSize)
{
    // A size of 100 with a texture side of 128 gives 100 / 8 = 12.5, rounded up to 13 steps, or
    // 104. Feeding 104 back in gives 104 again, so ViewBegin can store its result in mViewport on
    // each view.
    const float side = std::max(kMinSize, std::min(textureSize, size));
    return std::ceil(side / float(kSizeStep)) * float(kSizeStep);
}

void GRTextureCamera::Init(GOCamera* camera)
{
    // With an owner, its pixel rectangle replaces the constructor's viewport here.
    GRMainCamera::Init(camera);
    muiFlags |= kFlagEnabled;
}

void GRTextureCamera::ViewBegin()
{
    mViewport =
        BURect(0.0f, 0.0f, DrawnSize(mViewport.mWidth, muiKeptWidth), DrawnSize(mViewport.mHeight, muiKeptHeight));
    // mViewport must be final by now, since this call clears and sets the hardware viewport from
    // it.
    GRMainCamera::ViewBegin();
}

// While asked-back pixels are on their way there is nothing to copy into.
void GRTextureCamera::ViewEnd()
{
    // The copy draws, so it has to be recorded before the main camera's ViewEnd flushes the
    // commands.
    if (mpTexture != nullptr && mpTexture->GetTextureData() != nullptr)
        gpGraphicsMgrPtr->GetDevice().CopyRBToTexture(mpTexture, mViewport, kCopyQuadB);
    GRMainCamera::ViewEnd();
}
