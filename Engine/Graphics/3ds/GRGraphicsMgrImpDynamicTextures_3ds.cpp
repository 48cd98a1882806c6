// Dynamic textures made in device memory, standing in for texture
// resources, copied from and to buffers, and the in-game screenshot taken
// from the first upper-screen camera.
#include <bit>
#include <cstring>

#include "BaseUtils/Math/BURect.h"
#include "Engine/Graphics/3ds/GRGraphicsMgrImp.h"
#include "Engine/Graphics/GRImageMessages.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Resources/RZTexture.h"

namespace {

constexpr uint32_t kBytesPerPixel = 4;
// The screenshot: the whole upper screen, told about once the GPU has run
// the copy.
constexpr float kScreenshotWidth = 400.0f, kScreenshotHeight = 240.0f;
constexpr int32_t kScreenshotFrames = 2;
// Quad B turns the rotated screen upright in the texture.
constexpr bool kScreenshotQuadB = true;

// A zero side stays zero.
uint32_t RoundUpToPowerOfTwo(uint32_t n)
{
    // std::bit_ceil(0) gives 1, so zero needs its own case. Other values go up to the next power
    // of two or stay: 300 becomes 512, 256 stays 256.
    return n == 0 ? 0 : std::bit_ceil(n);
}

// The texture resource of a handle, with one more reference; null for a
// stale handle or another type.
RZTexture* AcquireTextureResource(ResourceHandle handle)
{
    RZResource* resource = RZResourceMgrBC::GetRes(handle, false);
    if (resource == nullptr)
        return nullptr;
    if (resource->GetType() != CM_RESOURCE_TEXTURE) {
        // A resource of another type isn't handed on, so its reference is given back here; the
        // caller releases the one it receives.
        resource->Release();
        return nullptr;
    }
    return static_cast<RZTexture*>(resource);
}

} // namespace

DynamicTextureHandle GRGraphicsMgrImp::DynamicTextureCreate(unsigned short width, unsigned short height)
{
    // The limit is tested against the rounded sides, since these are what gets allocated: 400 by
    // 240 counts as 512 by 256 and takes 524288 bytes.
    const uint32_t w = RoundUpToPowerOfTwo(width), h = RoundUpToPowerOfTwo(height);
    if (w > kDynamicTextureMaxSide || h > kDynamicTextureMaxSide)
        return kNoDynamicTexture;
    GRTexture* unused = nullptr;
    const DynamicTextureHandle handle = DynamicTextureGetNewHandle(&unused);
    if (handle == kNoDynamicTexture)
        return kNoDynamicTexture;
    const uint32_t size = w * h * kBytesPerPixel;
    void* pixels = nullptr;
    // With a zero side nothing is allocated, and the texture is still created, with null pixels.
    if (size != 0) {
        pixels = GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, GLsizei(size));
        if (pixels == nullptr) {
            // The handle already has an object by now. Deleting it and clearing the entry keeps a
            // failed creation from leaving a texture without pixels behind.
            delete mapDynamicTextures[handle];
            mapDynamicTextures[handle] = nullptr;
            return kNoDynamicTexture;
        }
    }
    CMTextureHeader3DS header;
    header.muiWidth = uint16_t(w);
    header.muiHeight = uint16_t(h);
    header.mucLevelCount = 1;
    header.mucPixelFormat = CM_TEXFMT_RGBA8888;
    mapDynamicTextures[handle]->SetOwnedPixels(header, pixels, size);
    return handle;
}

bool GRGraphicsMgrImp::DynamicTextureDestroy(DynamicTextureHandle handle)
{
    const GRDynamicTexture* texture = DynamicTextureGetObject(handle);
    // A texture still standing in for resources must not be freed, since they were given the
    // address of its GRTexture. Each replacement counts up and each restore counts down, so
    // destroying works once they balance.
    if (texture == nullptr || texture->miReplacementCount != 0)
        return false;
    return DynamicTextureFreeHandle(handle);
}

void GRGraphicsMgrImp::DynamicTextureReplaceTexture(DynamicTextureHandle handle, ResourceHandle texture)
{
    ChangeReplacement(handle, texture, true);
}

void GRGraphicsMgrImp::DynamicTextureRestoreTexture(DynamicTextureHandle handle, ResourceHandle texture)
{
    ChangeReplacement(handle, texture, false);
}

void GRGraphicsMgrImp::ChangeReplacement(DynamicTextureHandle handle, ResourceHandle texture, bool replace)
{
    GRDynamicTexture* dynamic = DynamicTextureGetObject(handle);
    // The resource is looked up only once the dynamic texture is known to exist, so the early
    // return below never leaves a reference unreleased.
    RZTexture* resource = dynamic != nullptr ? AcquireTextureResource(texture) : nullptr;
    if (resource == nullptr)
        return;
    if (replace) {
        ++dynamic->miReplacementCount;
        resource->SetOverrideTexture(&dynamic->GetTexture());
    } else if (--dynamic->miReplacementCount >= 0) {
        resource->SetOverrideTexture(nullptr);
    }
    resource->Release();
}

int GRGraphicsMgrImp::DynamicTextureRescaleTexture(DynamicTextureHandle, GRTexture*, GameObjHandle)
{
    return 0;
}

void GRGraphicsMgrImp::CopyBufferToTexture(void* src, unsigned size, GRTexture* texture)
{
    std::memcpy(texture->GetTextureData(), src, size);
}

void GRGraphicsMgrImp::CopyTextureToBuffer(GRTexture* texture, void* dst, unsigned size)
{
    std::memcpy(dst, texture->GetTextureData(), size);
}

bool GRGraphicsMgrImp::ProcessInGameScreenShot()
{
    if (mucScreenshotState != kScreenshotActive)
        return false;
    // Counts down on each call while a screenshot is active. After a copy sets it to 2, the next
    // call brings it to 1 and does nothing more, and the one after reaches 0 and posts the
    // finished message.
    if (--miScreenshotCountdown == 0) {
        GRImageMessages::PostScreenshotFinished(mhScreenshotNotify, uint32_t(mhScreenshotTarget), false);
        mucScreenshotPending = 0;
        mucScreenshotState = 0;
        return false;
    }
    if (mucScreenshotPending == 0)
        return false;
    mucScreenshotPending = 0;
    GRDynamicTexture* target = DynamicTextureGetObject(mhScreenshotTarget);
    const BURect screen(0.0f, 0.0f, kScreenshotWidth, kScreenshotHeight);
    // The target is kept as a handle, so it may be gone by now. That and a refused copy both end
    // the screenshot at once: the message goes out with true instead of false, and no countdown
    // starts.
    if (target == nullptr || !mDevice.CopyRBToTexture(&target->GetTexture(), screen, kScreenshotQuadB)) {
        GRImageMessages::PostScreenshotFinished(mhScreenshotNotify, uint32_t(mhScreenshotTarget), true);
        mucScreenshotState = 0;
        return false;
    }
    miScreenshotCountdown = kScreenshotFrames;
    return true;
}
