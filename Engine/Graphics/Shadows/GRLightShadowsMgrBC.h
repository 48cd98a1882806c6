// The light-shadow manager: the spot lights that cast light shadows and the
// objects that cast them.
#pragma once

#include <cstdint>

#include "Engine/Graphics/Shadows/3ds/GRProjShadowsMgrImp.h"

class GO3dObj;
class GOLight;

class GRLightShadowsMgrBC : public GRProjShadowsMgrImp {
public:
    // Membership marks: the light's shadow flags, the object's 3D flags.
    static constexpr uint32_t kLightCastsMark = 0x1;
    static constexpr uint32_t kFlags3dCaster = 0x2000000;

    // Only spot lights that cast light shadows (light flag 0x100) are taken.
    void AddLight(GOLight* light);
    void RemoveLight(GOLight* light);
    void AddCaster(GO3dObj* object);
    void RemoveCaster(GO3dObj* object);
    uint32_t GetLightCount() const { return mLights.GetCount(); }
    uint32_t GetCasterCount() const { return mCasters.GetCount(); }

private:
    MemberList<GOLight> mLights;
    MemberList<GO3dObj> mCasters;
};
