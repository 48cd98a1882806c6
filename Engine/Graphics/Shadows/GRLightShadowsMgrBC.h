// The light-shadow manager: the spot lights that cast light shadows and the
// objects that cast them. Each frame a lit spot light with casters in its
// cone gets one shadow: the casters drawn from the light's direction into
// a texture, and the world triangles under them kept in the light's cache.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/GameObj/GOShadowSourceParams.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/Shadows/GRProjCachedShadowsMgrBC.h"

class GO3dObj;
class GOLight;

class GRLightShadowsMgrBC : public GRProjCachedShadowsMgrBC {
public:
    // Membership marks: the light's shadow flags, the object's 3D flags.
    static constexpr uint32_t kLightCastsMark = 0x1;
    static constexpr uint32_t kFlags3dCaster = 0x2000000;
    // Light shadows are drawn at the largest texture size.
    static constexpr uint32_t kSizeClass = 0;
    // Strength of a light shadow whose light asks for full strength.
    static constexpr float kShadowStrength = 0.5f;

    // One light's shadow this frame.
    struct LightShadow {
        GOLight* mpLight = nullptr;
        GR3dObjShadowCasterInfos mInfos;
        GRProjShadowCache mCache;
        // This frame's casters, drawn into the shadow's texture.
        std::vector<GO3dObj*> mCasters;
        // Whether the shadow was drawn this frame.
        bool mbShown = false;
    };

    // Only spot lights that cast light shadows (light flag 0x100) are taken.
    void AddLight(GOLight* light);
    void RemoveLight(GOLight* light);
    void AddCaster(GO3dObj* object);
    void RemoveCaster(GO3dObj* object);
    uint32_t GetLightCount() const { return mLights.GetCount(); }
    uint32_t GetCasterCount() const { return mCasters.GetCount(); }

    // Once a frame: every lit spot light with casters in its cone gets its
    // shadow's matrices, its cache refreshed and its texture drawn.
    void SetupLightShadows();
    // The light's shadow, null when it has none.
    const LightShadow* FindShadow(const GOLight* light) const;

protected:
    // The casters whose bounding spheres the light's cone reaches; false
    // when the light gives no shadow this frame.
    bool GatherCasters(LightShadow& shadow) const;
    // Matrices around the casters, seen along the light's direction.
    static void SetupMatrices(LightShadow& shadow, BUSphere& sphere);

    MemberList<GOLight> mLights;
    MemberList<GO3dObj> mCasters;
    std::vector<std::unique_ptr<LightShadow>> mShadows;
    // What the receivers read of a shadow's source: no texture of its own, no fade.
    GOShadowSourceParams mSource;
};
