// Stand-in: the decal manager's groups and instances as the hero's stealth
// decal uses them, until the effects code lands. Groups and instances are
// numbered; every call goes to a test's hook.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Passes decal calls to one installed hook object; with none installed, creations answer kNoDecal
// and the other calls do nothing. A caller creates a group for a texture, places instances in it
// and hands the returned numbers back to change or destroy them. Failed numbers are filtered out
// before the hook is reached, so a caller may pass back a failed result untested.
class DecalsMgrStandIn {
public:
    static constexpr uint32_t kNoDecal = 0xFFFFFFFFu;

    // The defaults refuse every creation, so a hook overrides only the calls it wants to see.
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual uint32_t CreateGroup(ResourceHandle) { return kNoDecal; }
        virtual void DestroyGroup(uint32_t) {}
        virtual uint32_t CreateInstanceWithUp(uint32_t, const BXVector3&, const BXVector3&, const BXVector3&, float)
        {
            return kNoDecal;
        }
        virtual void DestroyInstance(uint32_t, uint32_t) {}
        virtual void SetGroupOpacity(uint32_t, float) {}
    };

    // The pointer is kept but never deleted here, so the hook must outlive its use; null
    // uninstalls it.
    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static uint32_t CreateGroup(ResourceHandle texture)
    {
        return spHooks != nullptr ? spHooks->CreateGroup(texture) : kNoDecal;
    }
    static void DestroyGroup(uint32_t group)
    {
        if (spHooks != nullptr && group != kNoDecal)
            spHooks->DestroyGroup(group);
    }
    static uint32_t CreateInstanceWithUp(uint32_t group, const BXVector3& position, const BXVector3& normal,
                                         const BXVector3& up, float size)
    {
        return spHooks != nullptr && group != kNoDecal
                   ? spHooks->CreateInstanceWithUp(group, position, normal, up, size)
                   : kNoDecal;
    }
    static void DestroyInstance(uint32_t group, uint32_t instance)
    {
        // Only the instance is tested: a failed group yields no instance through
        // CreateInstanceWithUp, so its kNoDecal result already stops here.
        if (spHooks != nullptr && instance != kNoDecal)
            spHooks->DestroyInstance(group, instance);
    }
    static void SetGroupOpacity(uint32_t group, float opacity)
    {
        if (spHooks != nullptr && group != kNoDecal)
            spHooks->SetGroupOpacity(group, opacity);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
