// Stand-in: the renderer's clippable spheres (registered bounding spheres
// whose visibility the renderer works out each frame), until the graphics
// family exposes them to game code. Calls go to a test's hooks; without
// hooks nothing registers and nothing is visible.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

class ClippableSphereStandIn {
public:
    static constexpr uint32_t kNoSphere = 0xFFFFFFFFu;

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual uint32_t Register(const BUVector3&, float) { return kNoSphere; }
        virtual void Unregister(uint32_t) {}
        virtual void GetSphere(uint32_t, BUVector3&, float&) {}
        virtual bool IsValid(uint32_t) { return false; }
        virtual bool IsVisible(uint32_t) { return false; }
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static uint32_t Register(const BUVector3& centre, float radius)
    {
        return spHooks != nullptr ? spHooks->Register(centre, radius) : kNoSphere;
    }
    static void Unregister(uint32_t sphere)
    {
        if (spHooks != nullptr)
            spHooks->Unregister(sphere);
    }
    static void GetSphere(uint32_t sphere, BUVector3& centre, float& radius)
    {
        if (spHooks != nullptr)
            spHooks->GetSphere(sphere, centre, radius);
    }
    static bool IsValid(uint32_t sphere) { return spHooks != nullptr && spHooks->IsValid(sphere); }
    static bool IsVisible(uint32_t sphere) { return spHooks != nullptr && spHooks->IsVisible(sphere); }

private:
    static inline Hooks* spHooks = nullptr;
};
