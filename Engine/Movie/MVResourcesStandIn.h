// Stand-in: the resource operations movies use (a binary-data resource
// holding a movie, a texture resource to play into, their references and
// discardable data), until the resource manager lands. Without hooks no
// resource is alive, so a movie that names one fails to start.
#pragma once

#include "Engine/Resources/ResourceHandle.h"

class GRTexture;
class RZBinaryData;
class RZResource;

class MVResourcesStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        // The live resource with one more reference, or null.
        virtual RZBinaryData* AcquireBinaryData(ResourceHandle handle) = 0;
        // A live and loaded texture resource with one more reference and
        // its discardable data acquired; texture is its texture (or its
        // fallback). Null when it cannot be used.
        virtual RZResource* AcquireTexture(ResourceHandle handle, GRTexture*& texture) = 0;
        virtual void ReleaseBinaryData(RZBinaryData* resource) = 0;
        // Gives back the discardable data and the reference.
        virtual void ReleaseTexture(RZResource* resource) = 0;
        // The data of a binary-data resource once it is loaded; false before.
        virtual bool GetBinaryData(RZBinaryData*, const unsigned char*&, unsigned int&) { return false; }
    };

    static void SetHooks(Hooks* hooks) { smpHooks = hooks; }

    static RZBinaryData* AcquireBinaryData(ResourceHandle handle);
    static RZResource* AcquireTexture(ResourceHandle handle, GRTexture*& texture);
    static void ReleaseBinaryData(RZBinaryData* resource);
    static void ReleaseTexture(RZResource* resource);
    static bool GetBinaryData(RZBinaryData* resource, const unsigned char*& data, unsigned int& size);

private:
    static Hooks* smpHooks;
};
