/*
 * Turns force field collision messages into short effects, with a flag for each kind to stop
 * repeated hits from piling up effects. A hit sets its flag, posts a spawn request back to this
 * object and starts a timer; the spawn happens when that message arrives, and the timer message
 * clears the flag. The object has no states, so messages drive all of this. Templates and times
 * come from its argument record.
 */
#include "Gamelogic/BaseGameplay/FX/FXEnvForceFieldManager.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace {

constexpr uint32_t kStateCount = 0;
constexpr uint32_t kNoName = 0xFFFFFFFF;
// Effect times follow the game's time scale, as the effects do.
constexpr bool kTimerUsesScale = true;

} // namespace

BaseObject* GLInstanciateFXEnvForceFieldManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXEnvForceFieldManager>(args, first, second);
}

FXEnvForceFieldManager::FXEnvForceFieldManager(const BaseArgs* args) : BaseLogic(kStateCount, args) {}

void FXEnvForceFieldManager::Init()
{
    smhManagerHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

FXEnvForceFieldManager::~FXEnvForceFieldManager()
{
    smhManagerHandle = kNoGameObjHandle;
}

// Without arguments, or without the field, the result is kNoName, which StartEffect still passes
// to the template lookup.
uint32_t FXEnvForceFieldManager::Field(size_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(offset, kNoName) : kNoName;
}

uint32_t FXEnvForceFieldManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCollision: {
        if (data == nullptr)
            return 1;
        const auto& collision = *static_cast<const ForceFieldColInfo*>(data);
        // Every kind other than floor is treated as a wall, and HandleWallHit uses the main wall
        // template for all but the alternative kind.
        if (collision.mucKind == ForceFieldColInfo::kKindFloor)
            HandleFloorHit(collision);
        else
            HandleWallHit(collision);
        return 1;
    }
    case kMsgSpawn:
        if (data != nullptr)
            VFXUtil::SpawnObject(*static_cast<const SpawnObjectParams*>(data),
                                 GLAPIGameObj::GetGameObj(kSelf, nullptr));
        return 1;
    case GOTimer::kMsgTimerFired:
        if (data != nullptr) {
            const uint32_t timer = static_cast<const GOTimer::Message*>(data)->id;
            // The timer id names the flag to clear: id 0 frees the wall kind, id 1 the floor kind.
            // Other ids change nothing.
            if (timer == kTimerWall)
                muiFlags &= ~kFlagWall;
            else if (timer == kTimerFloor)
                muiFlags &= ~kFlagFloor;
        }
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void FXEnvForceFieldManager::HandleWallHit(const ForceFieldColInfo& collision)
{
    // Both wall templates share one flag, time and timer, so an alternative hit is ignored while a
    // main wall effect runs, and the other way round.
    const size_t templateArg =
        collision.mucKind == ForceFieldColInfo::kKindWallAlternative ? kArgWallTemplateAlternative : kArgWallTemplate;
    StartEffect(collision, kFlagWall, templateArg, kArgWallTime, kTimerWall);
}

void FXEnvForceFieldManager::HandleFloorHit(const ForceFieldColInfo& collision)
{
    StartEffect(collision, kFlagFloor, kArgFloorTemplate, kArgFloorTime, kTimerFloor);
}

void FXEnvForceFieldManager::StartEffect(const ForceFieldColInfo& collision, uint32_t flag, size_t templateArg,
                                         size_t timeArg, uint32_t timer)
{
    // A hit during the effect time is dropped, not queued, and does not lengthen the time.
    if (muiFlags & flag)
        return;
    muiFlags |= flag;
    SpawnObjectParams spawn;
    spawn.mhTemplate = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_EMITTER, Field(templateArg));
    spawn.mUp = collision.mAxis1;
    spawn.mAt = collision.mAxis2;
    spawn.mPosition = collision.mPosition;
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgSpawn, &spawn, sizeof(spawn), ENGINE_STATE_CURRENT_PHASE);
    // A missing time counts as 0. The timer is started even then, since its message is what frees
    // the flag for the next hit.
    const float time = GetArgs() != nullptr ? GetArgs()->ReadField<float>(timeArg, 0.0f) : 0.0f;
    GLAPIGameObj::TimerSingleShot(kSelf, nullptr, timer, time, kTimerUsesScale);
}
