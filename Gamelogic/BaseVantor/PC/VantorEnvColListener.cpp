#include "Gamelogic/BaseVantor/PC/VantorEnvColListener.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/BaseGameplay/FX/FXEnvForceFieldManager.h"
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The material words of a contact: {u16, u16 surface value}, flags,
// collision flags.
constexpr uint32_t kuiMaterialSurfaceWord = 0;
constexpr uint32_t kuiSurfaceShift = 16;
constexpr uint32_t kuiMaterialCollisionFlagsWord = 2;

uint16_t SurfaceOf(const PSContactPoint_Info& contact)
{
    return static_cast<uint16_t>(contact.material[kuiMaterialSurfaceWord] >> kuiSurfaceShift);
}

// The object on the far side of the manifold from the hero.
GameObjHandle OtherOwner(const PSRedirector_Update_MsgData& update)
{
    return update.side == PSRedirector_Update_MsgData::kSideA ? update.ownerB : update.ownerA;
}

} // namespace

VantorEnvColListener::VantorEnvColListener() : VantorBaseModule(0, 1) {}

void VantorEnvColListener::Activate(LogicModuleEnabled_MsgData&)
{
    if (Vantor* hero = GetVantor())
        hero->SetPhysicUpdateHook(this,
                                  static_cast<Vantor::PhysicUpdateFn>(&VantorEnvColListener::HandlePSRedirectorUpdate));
}

void VantorEnvColListener::Deactivate(LogicModuleDisabled_MsgData&)
{
    if (Vantor* hero = GetVantor())
        hero->SetPhysicUpdateHook(nullptr, nullptr);
}

void VantorEnvColListener::HandlePSRedirectorUpdate(void* data)
{
    const auto* update = static_cast<const PSRedirector_Update_MsgData*>(data);
    if (update == nullptr || OtherOwner(*update) != kNoGameObjHandle)
        return;
    // A manifold holds at most four points; a larger count is refused rather
    // than written past the records.
    const unsigned int count = gpAPIPhysic->ManifoldGetNbContactPoints(update->manifold);
    if (count == 0 || count > PSRedirector_Update_MsgData::kPointCount)
        return;
    PSContactPoint_Info contacts[PSRedirector_Update_MsgData::kPointCount];
    gpAPIPhysic->ManifoldGetContactPointInfo(update->manifold, contacts);
    HandlePhysicPrimColEnv(contacts[0]);
}

void VantorEnvColListener::HandlePhysicPrimColEnv(const PSContactPoint_Info& contact)
{
    // Physics updates reach the hero's logic, so the running object is the hero.
    const GameObjHandle hero = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const uint32_t flags = contact.material[kuiMaterialCollisionFlagsWord];
    BXVector3 point = contact.worldPointA;
    if (flags & kuiDamageSurfaceFlag) {
        DamageSurfaceManager::ApplySurfaceDamage(hero, contact.environment,
                                                 static_cast<unsigned int>(contact.materialIndex), point);
        return;
    }
    if (!(flags & kuiForceFieldFlag) || SurfaceOf(contact) != kuiForceFieldSurface)
        return;
    if (point.x == 0.0f && point.y == 0.0f && point.z == 0.0f)
        return;
    // The hero's contacts are wall hits: the contact, its normal and the
    // hero's position.
    ForceFieldColInfo message;
    message.mPosition = point;
    message.mAxis1 = contact.normal;
    gpAPIGameObj->GetPos(hero, nullptr, nullptr, nullptr, nullptr, &message.mAxis2);
    message.mucKind = kuiHeroContactKind;
    gpAPILogic->SendMessage(FXEnvForceFieldManager::smhManagerHandle, nullptr, FXEnvForceFieldManager::kMsgCollision,
                            &message);
}
