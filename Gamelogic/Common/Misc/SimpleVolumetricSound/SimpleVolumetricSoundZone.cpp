/*
 * Keeps the emitter at the point of a zone nearest to the target, as the zone service computes it.
 * Init resolves the zone first and kills the object when there is none, so the base class does not
 * create an emitter for it.
 */
#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSoundZone.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateSimpleVolumetricSoundZone(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SimpleVolumetricSoundZone>(args, first, second);
}

void SimpleVolumetricSoundZone::Init()
{
    mhZone = FindShape(GAMEOBJ_ZONE, Arg(kArgShape0));
    if (mhZone == kNoGameObjHandle) {
        GLAPIGameObj::Kill(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
        return;
    }
    SimpleVolumetricSound::Init();
}

BUVector3 SimpleVolumetricSoundZone::FindNearestPositionInVolume()
{
    const BUVector3 target = TargetPosition();
    // Starting from the target gives a usable position when the zone service is absent: the sound
    // then plays at the target.
    BUVector3 nearest = target;
    if (gpAPIZone != nullptr)
        gpAPIZone->GetNearestPoint(mhZone, nullptr, target, nearest);
    return nearest;
}
