/*
 * Ties a texture object to the device memory behind it and counts the operations still using those
 * pixels. CanBeDeleted holds destruction back until that count is zero.
 */
#include "Engine/Graphics/GRDynamicTexture.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"

GRDynamicTexture::~GRDynamicTexture()
{
    BU_ASSERT(miPendingOperations.load() == 0, "dynamic texture destroyed while an operation uses it");
    // The texture lets go of the pixels before their memory is freed.
    mTexture.SetTextureData(nullptr);
    GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, mpOwnedPixels);
}

void GRDynamicTexture::SetOwnedPixels(const CMTextureHeader3DS& header, void* pixels, unsigned int size)
{
    mTexture.SetTextureHeader(header, size);
    mTexture.SetTextureData(pixels);
    mpOwnedPixels = pixels;
}

void GRDynamicTexture::ReleaseFromOperation()
{
    // The release order pairs with the acquire load in CanBeDeleted: a thread that sees zero also
    // sees the operation's pixel accesses finished.
    const int32_t before = miPendingOperations.fetch_sub(1, std::memory_order_release);
    BU_ASSERT(before > 0, "operation released a dynamic texture it did not hold");
}
