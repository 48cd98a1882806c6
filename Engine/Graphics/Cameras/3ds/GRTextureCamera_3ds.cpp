#include "Engine/Graphics/Cameras/3ds/GRTextureCamera.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Math/BURect.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Resources/RZTexture.h"

GRTextureCamera::GRTextureCamera(unsigned int texture, const BURect* rect)
{
    muiTypeMask = CAMERA_TEXTURE;
    RZResource* resource = RZResourceMgrBC::GetRes(texture, false);
    if (resource == nullptr)
        return;
    GRTexture* object = nullptr;
    if (resource->GetType() == CM_RESOURCE_TEXTURE && resource->IsResLoaded(false))
        object = static_cast<RZTexture*>(resource)->GetTexture(false);
    // Nothing in a texture's record marks it as a render target: a texture
    // with pixels in memory is one the camera can draw into.
    if (object == nullptr || object->GetTextureData() == nullptr) {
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

// Only a resource the constructor took is given back.
GRTextureCamera::~GRTextureCamera()
{
    if (mpResource == nullptr)
        return;
    CMTextureHeader3DS header = mpTexture->GetHeader();
    if (header.muiWidth != muiKeptWidth || header.muiHeight != muiKeptHeight) {
        header.muiWidth = muiKeptWidth;
        header.muiHeight = muiKeptHeight;
        mpTexture->SetTextureHeader(header, mpTexture->GetDataSize());
    }
    mpResource->Release();
}

BURect GRTextureCamera::ViewportFor(const BURect* rect, float screenWidth, float screenHeight, float textureWidth,
                                    float textureHeight)
{
    const float width = rect != nullptr ? screenWidth * rect->mWidth : screenWidth;
    const float height = rect != nullptr ? screenHeight * rect->mHeight : screenHeight;
    return BURect(0.0f, 0.0f, std::clamp(width, kMinSize, std::max(kMinSize, textureWidth)),
                  std::clamp(height, kMinSize, std::max(kMinSize, textureHeight)));
}

float GRTextureCamera::DrawnSize(float size, float textureSize)
{
    const float side = std::max(kMinSize, std::min(textureSize, size));
    return std::ceil(side / float(kSizeStep)) * float(kSizeStep);
}

void GRTextureCamera::Init(GOCamera* camera)
{
    GRMainCamera::Init(camera);
    muiFlags |= kFlagEnabled;
}

void GRTextureCamera::ViewBegin()
{
    mViewport =
        BURect(0.0f, 0.0f, DrawnSize(mViewport.mWidth, muiKeptWidth), DrawnSize(mViewport.mHeight, muiKeptHeight));
    GRMainCamera::ViewBegin();
}

void GRTextureCamera::ViewEnd()
{
    if (mpTexture != nullptr)
        gpGraphicsMgrPtr->GetDevice().CopyRBToTexture(mpTexture, mViewport, kCopyQuadB);
    GRMainCamera::ViewEnd();
}
