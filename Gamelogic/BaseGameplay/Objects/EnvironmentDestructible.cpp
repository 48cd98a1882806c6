/*
 * Switches a breakable piece of the level between intact and broken, using the object's active
 * flag as the state: active is intact, inactive is broken. The constructor looks up the
 * environment and collision material, and Init() makes that material collide. The destroy and
 * explode messages both lead to Explode(), which makes chunks, removes the collision, deactivates
 * the object and reports to the level control. A respawn undoes this unless the piece was already
 * broken at the last checkpoint.
 */
#include "Gamelogic/BaseGameplay/Objects/EnvironmentDestructible.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Debris/ChunkHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {
constexpr unsigned int kEnvDestructibleActivateOff = 0;
// The own object's geometry.
constexpr ResourceHandle kEnvDestructibleOwnGeometry = kNoResourceHandle;
} // namespace

BaseObject* GLInstanciateEnvironmentDestructible(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<EnvironmentDestructible>(args, first, second);
}

// Has no states of its own; the behaviour is driven by messages.
EnvironmentDestructible::EnvironmentDestructible(const BaseArgs* args) : BaseLogic(0, args)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    const uint32_t environment =
        args != nullptr ? args->ReadField<uint32_t>(kArgEnvironmentName, kNoMaterial) : kNoMaterial;
    mhEnvironment = gpAPIEnvironment != nullptr ? gpAPIEnvironment->FindEnvironmentFromCRC(environment)
                                                : GLAPIEnvironment::kNoEnvironment;
    const uint32_t material =
        args != nullptr ? args->ReadField<uint32_t>(kArgCollisionMaterial, kNoMaterial) : kNoMaterial;
    if (material == kNoMaterial || gpAPIPhysic == nullptr)
        return;
    // The index is searched for within the environment, which must therefore be resolved first. A
    // negative result is stored as kNoMaterial, so later code needs a single test before it
    // touches the material.
    const int32_t index = gpAPIPhysic->ColMaterialFindIndexFromCRC(mhEnvironment, material);
    muiMaterialIndex = index >= 0 ? static_cast<uint32_t>(index) : kNoMaterial;
}

void EnvironmentDestructible::Init()
{
    BaseLogic::Init();
    if (muiMaterialIndex == kNoMaterial || gpAPIPhysic == nullptr)
        return;
    // Clears all flags first, so that the material ends up with exactly kMaterialCollides whatever
    // it had before.
    gpAPIPhysic->ColMaterialRemoveCollisionFlags(mhEnvironment, muiMaterialIndex, kAllFlags);
    gpAPIPhysic->ColMaterialAddCollisionFlags(mhEnvironment, muiMaterialIndex, kMaterialCollides);
}

uint32_t EnvironmentDestructible::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgDestroy:
        Explode(false);
        break;
    case kMsgExplode:
        Explode(true);
        break;
    case kMsgCheckpointReached:
        // A piece broken before the checkpoint is inactive here and stays broken after a respawn;
        // one broken later was still active here and comes back.
        mbBrokenAtCheckpoint = !GLAPIGameObj::IsActive(kSelf, nullptr);
        break;
    case kMsgLevelRespawn:
        if (mbBrokenAtCheckpoint)
            break;
        if (muiMaterialIndex != kNoMaterial && gpAPIPhysic != nullptr)
            gpAPIPhysic->ColMaterialAddCollisionFlags(mhEnvironment, muiMaterialIndex, kMaterialCollides);
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
        break;
    default:
        break;
    }
    // The base class also receives the messages handled above, and its result is the one returned.
    return BaseLogic::HandleMessage(id, data);
}

// Only an intact piece breaks: a broken one has no model left to break and
// has already told the level control.
void EnvironmentDestructible::Explode(bool withEffect)
{
    if (!GLAPIGameObj::IsActive(kSelf, nullptr))
        return;
    unsigned made = 0;
    unsigned chunkTemplate = ChunkHelper::kDefaultChunkName;
    GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // The chunks are made from the object's own geometry, so this comes before the deactivation
    // below. The count in made goes out with the broken message.
    ChunkHelper::CreateSubModelChunk(nullptr, kBreakStrength, &made, &chunkTemplate, false, &self,
                                     kEnvDestructibleOwnGeometry);
    if (withEffect)
        StartEffect();
    // Without this the material would go on colliding after the piece has gone.
    if (muiMaterialIndex != kNoMaterial && gpAPIPhysic != nullptr)
        gpAPIPhysic->ColMaterialRemoveCollisionFlags(mhEnvironment, muiMaterialIndex, kAllFlags);
    GLAPIGameObj::Activate(kSelf, nullptr, kEnvDestructibleActivateOff);
    Broken_MsgData broken{kBrokenSender, made};
    // Sent once per break, since the test at the top stops a second call until a respawn activates
    // the object again.
    if (gpAPILogic != nullptr && GameManager::smhSectionLevelControl != kNoGameObjHandle)
        gpAPILogic->SendMessage(GameManager::smhSectionLevelControl, nullptr, kMsgBroken, &broken);
}

void EnvironmentDestructible::StartEffect()
{
    AnimEventFXUtil::FXUtilStartFXParams params;
    params.muiObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const BaseArgs* args = GetArgs();
    const BaseArgs* effect = nullptr;
    // The record may be too short to hold the effect pointer. Then effect stays null and both
    // names fall back to kNoMaterial, which serves here as the value for no name.
    if (args != nullptr && args->Covers(kArgExplodeEffect, sizeof(GLArgPtr<BaseArgs>)))
        effect = reinterpret_cast<const GLArgPtr<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kArgExplodeEffect)
                     ->Get(*args);
    const uint32_t templateName =
        effect != nullptr ? effect->ReadField<uint32_t>(kEffectTemplate, kNoMaterial) : kNoMaterial;
    const uint32_t boneName = effect != nullptr ? effect->ReadField<uint32_t>(kEffectBone, kNoMaterial) : kNoMaterial;
    params.muiEffect = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, templateName);
    // The bone is looked up on this object, to which the effect is tied, and not on the emitter.
    // Without the 3D object interface the effect is started with no bone.
    params.muiBone =
        gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, boneName) : AnimEventFXUtil::kNoBone;
    AnimEventFXUtil::StartFxEventThreadSafe(params);
}
