// Stand-in: what the pass-by manager asks of a texture resource (it exists
// and is loaded, its texture data and size, a reference held while a job
// uses it) until texture resources land. Tests register the icons.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

class GEStreetPassIconStandIn {
public:
    static constexpr unsigned kMaxIcons = 8;

    static bool Register(ResourceHandle handle, const void* data, uint32_t size);
    static void SetLoaded(ResourceHandle handle, bool loaded);
    static void Reset();

    // Exists and is loaded.
    static bool IsLoaded(ResourceHandle handle);
    static bool GetTextureData(ResourceHandle handle, const void*& data, uint32_t& size);
    static void AddRef(ResourceHandle handle);
    static void Release(ResourceHandle handle);
    static int32_t GetRefCount(ResourceHandle handle);
};
