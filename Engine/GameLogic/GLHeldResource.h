// The resource of a handle, held for one engine-API call: the reference the
// lookup takes goes when the holder does. With a type, a resource of
// another type counts as none.
#pragma once

#include <cstdint>

#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgrBC.h"

class GLHeldResource {
public:
    static constexpr uint32_t kAnyType = CM_RESOURCE_NONE;

    explicit GLHeldResource(ResourceHandle handle, uint32_t type = kAnyType)
        : mpResource(handle == kNoResourceHandle ? nullptr : RZResourceMgrBC::GetRes(handle, false))
    {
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

    RZResource* operator->() const { return mpResource; }
    explicit operator bool() const { return mpResource != nullptr; }
    template <class T>
    T* As() const
    {
        return static_cast<T*>(mpResource);
    }

private:
    RZResource* mpResource;
};
