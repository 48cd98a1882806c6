// A texture made at run time (Dynamic textures of the graphics manager):
// its texture object with pixels of its own in device memory, the count
// of texture resources that currently draw with it, and the count of
// image-codec operations that still read or write its pixels. Destroyed
// through delayed deletion, never while an operation holds it.
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/Graphics/DynamicTextureHandle.h"
#include "Engine/Graphics/GRDelayedDeletion.h"
#include "Engine/Graphics/GRTexture.h"

class GRDynamicTexture : public GRDelayedDeletion {
public:
    GRDynamicTexture() = default;
    ~GRDynamicTexture() override;

    bool CanBeDeleted() const override { return miPendingOperations.load(std::memory_order_acquire) == 0; }

    // Gives the texture a header and device-memory pixels it now owns
    // (released with it).
    void SetOwnedPixels(const CMTextureHeader3DS& header, void* pixels, unsigned int size);

    GRTexture& GetTexture() { return mTexture; }
    const GRTexture& GetTexture() const { return mTexture; }

    // An image operation queued for the codec thread, and its end there.
    void HoldForOperation() { miPendingOperations.fetch_add(1, std::memory_order_relaxed); }
    void ReleaseFromOperation();

    int32_t miReplacementCount = 0;

private:
    GRTexture mTexture;
    void* mpOwnedPixels = nullptr;
    std::atomic<int32_t> miPendingOperations{0};
};
