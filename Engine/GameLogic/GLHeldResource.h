// The resource of a handle, held for one slot call: the reference taken by
// the lookup goes when the holder does. With a type, a resource of another
// type counts as none. Handles 0 and -1 name no resource.
#pragma once

#include <cstdint>

#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgrBC.h"

class GLHeldResource {
public:
    static constexpr uint32_t kAnyType = CM_RESOURCE_NONE;

    explicit GLHeldResource(ResourceHandle handle, uint32_t type = kAnyType)
        : mpResource(IsNone(handle) ? nullptr : RZResourceMgrBC::GetRes(handle, false))
    {
        mbUnresolved = !IsNone(handle) && mpResource == nullptr;
        if (mpResource != nullptr && type != kAnyType && mpResource->GetType() != type) {
            mpResource->Release();
            mpResource = nullptr;
        }
    }
    ~GLHeldResource()
    {
        if (mpResource != nullptr)
            mpResource->Release();
    }
    GLHeldResource(const GLHeldResource&) = delete;
    GLHeldResource& operator=(const GLHeldResource&) = delete;

    static bool IsNone(ResourceHandle handle) { return handle == 0 || handle == kNoResourceHandle; }

    RZResource* operator->() const { return mpResource; }
    explicit operator bool() const { return mpResource != nullptr; }
    // A handle that names a resource but finds none (stale or out of range).
    bool Unresolved() const { return mbUnresolved; }
    template <class T>
    T* As() const
    {
        return static_cast<T*>(mpResource);
    }

private:
    RZResource* mpResource;
    bool mbUnresolved = false;
};
