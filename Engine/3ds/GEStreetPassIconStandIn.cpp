/*
 * Keeps a fixed table of icons, each with its pixels, size, loaded flag and reference count. A
 * slot is free while its handle is kNoHandle; Register fills the first free one and Reset frees
 * them all. The other calls look the handle up under the lock, and an unknown handle reads as not
 * loaded with no data and no references.
 */
#include "Engine/3ds/GEStreetPassIconStandIn.h"

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace {

constexpr ResourceHandle kNoHandle = 0xFFFFFFFF;

struct Icon {
    ResourceHandle handle = kNoHandle;
    const void* data = nullptr;
    uint32_t size = 0;
    bool loaded = false;
    int32_t refs = 0;
};

// Read by the pass-by thread while the main thread queues jobs.
BUCriticalSection sIconCS;
Icon sIcons[GEStreetPassIconStandIn::kMaxIcons];

// The caller must hold sIconCS for as long as it uses the returned pointer. The second test keeps
// kNoHandle from matching a free slot.
Icon* Find(ResourceHandle handle)
{
    for (Icon& icon : sIcons) {
        if (icon.handle == handle && handle != kNoHandle)
            return &icon;
    }
    return nullptr;
}

} // namespace

bool GEStreetPassIconStandIn::Register(ResourceHandle handle, const void* data, uint32_t size)
{
    BUScopedLock lock(sIconCS);
    Icon* icon = nullptr;
    for (Icon& slot : sIcons) {
        if (slot.handle == kNoHandle) {
            icon = &slot;
            break;
        }
    }
    // With all eight slots taken nothing is stored and the call returns false. A new icon starts
    // loaded, with no references.
    if (icon != nullptr)
        *icon = {handle, data, size, true, 0};
    return icon != nullptr;
}

void GEStreetPassIconStandIn::SetLoaded(ResourceHandle handle, bool loaded)
{
    BUScopedLock lock(sIconCS);
    if (Icon* icon = Find(handle))
        icon->loaded = loaded;
}

void GEStreetPassIconStandIn::Reset()
{
    BUScopedLock lock(sIconCS);
    for (Icon& icon : sIcons)
        icon = Icon();
}

bool GEStreetPassIconStandIn::IsLoaded(ResourceHandle handle)
{
    BUScopedLock lock(sIconCS);
    const Icon* icon = Find(handle);
    const bool loaded = icon != nullptr && icon->loaded;
    return loaded;
}

bool GEStreetPassIconStandIn::GetTextureData(ResourceHandle handle, const void*& data, uint32_t& size)
{
    BUScopedLock lock(sIconCS);
    const Icon* icon = Find(handle);
    const bool found = icon != nullptr && icon->loaded;
    // An icon that is registered but not loaded gives null and 0, the same as an unknown one.
    data = found ? icon->data : nullptr;
    size = found ? icon->size : 0;
    return found;
}

void GEStreetPassIconStandIn::AddRef(ResourceHandle handle)
{
    BUScopedLock lock(sIconCS);
    if (Icon* icon = Find(handle))
        ++icon->refs;
}

void GEStreetPassIconStandIn::Release(ResourceHandle handle)
{
    BUScopedLock lock(sIconCS);
    if (Icon* icon = Find(handle))
        --icon->refs;
}

int32_t GEStreetPassIconStandIn::GetRefCount(ResourceHandle handle)
{
    BUScopedLock lock(sIconCS);
    const Icon* icon = Find(handle);
    const int32_t refs = icon != nullptr ? icon->refs : 0;
    return refs;
}
