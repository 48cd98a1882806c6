#include "Engine/Graphics/Shadows/GRLightShadowsMgrBC.h"

#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOLight.h"

GRLightShadowsMgr* gpLightShadowsMgr = nullptr;

void GRLightShadowsMgrBC::AddLight(GOLight* light)
{
    if (light->GetKind() != GOLight::kKindSpot || !(light->lightFlags & GOLight::kFlagCastsShadows))
        return;
    BUScopedLock lock(mCS);
    mLights.Add(light, light->shadowState, kLightCastsMark);
}

void GRLightShadowsMgrBC::RemoveLight(GOLight* light)
{
    BUScopedLock lock(mCS);
    mLights.Remove(light, light->shadowState, kLightCastsMark);
}

void GRLightShadowsMgrBC::AddCaster(GO3dObj* object)
{
    BUScopedLock lock(mCS);
    mCasters.Add(object, object->flags3d, kFlags3dCaster);
}

void GRLightShadowsMgrBC::RemoveCaster(GO3dObj* object)
{
    BUScopedLock lock(mCS);
    mCasters.Remove(object, object->flags3d, kFlags3dCaster);
}
