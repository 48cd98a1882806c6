#include "Gamelogic/Sample/SampleHeroSpawn.h"

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Sample/SampleHeroLayout.h"

namespace {

constexpr uint32_t kSpawnState = 0;
constexpr uint32_t kAxisCount = 3;

void Store(const BUVector3& v, float (&out)[kAxisCount])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

} // namespace

SampleHeroSpawn::SampleHeroSpawn(const BaseArgs* args) : BaseLogic(1, args) {}

void SampleHeroSpawn::Init()
{
    PlayerDataInfo& player = PlayerData::smPlayerInfo;
    // A game continued from a save respawns him where its checkpoint has
    // put the respawn point.
    if (!CheckpointUtil::HasCheckpoint()) {
        BUVector3 right, up, at, pos;
        GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &at, &pos);
        Store(pos, player.mafRespawnPos);
        Store(right, player.mafRespawnAxes[0]);
        Store(up, player.mafRespawnAxes[1]);
        Store(at, player.mafRespawnAxes[2]);
    }
    const BaseArgs* args = GetArgs();
    using samplehero::kKeepPlayerContext;
    const uint32_t context = args != nullptr
                                 ? args->ReadField<uint32_t>(samplehero::kSpawnArgContext, kKeepPlayerContext)
                                 : kKeepPlayerContext;
    if (context != kKeepPlayerContext && context != player.muiPlayerContext) {
        player.muiPlayerContext = context;
        PlayerData::NotifyPlayerContextHasChanged(0, false);
    }
    SetStateFn(kSpawnState, static_cast<StepFn>(&SampleHeroSpawn::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetNextState(kSpawnState, kExecutingSlot);
}

// The hero's body, loaded asleep as every body is, is woken for good: the
// player's body must answer the stick however long he stood still.
void SampleHeroSpawn::Update(float)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (mbSpawned || hero == kNoGameObjHandle)
        return;
    mbSpawned = true;
    uint8_t on = kHeroOn;
    gpAPILogic->SendMessage(hero, nullptr, kMsgHeroActivate, &on);
    gpAPIPhysic->SetBodyActivationState(hero, nullptr, PSBody::kStateNeverSleeps);
    // On a level without the game's respawn sequence, this is where he is
    // respawned: what waits for that (an enemy's sight) may start, the
    // combat table's music and the level's music manager get the respawn
    // notice they would get (the manager's intro state is then the state
    // the music falls back to once a fight's state is taken off), and what
    // the respawn would start (the level's music) is started by the listed
    // actions.
    const BaseArgs* args = GetArgs();
    if (args == nullptr || args->ReadField<uint32_t>(samplehero::kSpawnArgRespawned, 0) == 0)
        return;
    GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_RESPAWNED;
    SendRespawnNotice(CombatTableManager::smhCombatTableManager);
    SendRespawnNotice(MusicManager::smhMyHandle);
    TriggerHelper::Fire(args, samplehero::kSpawnArgRespawnActions);
}

void SampleHeroSpawn::SendRespawnNotice(GameObjHandle manager)
{
    if (manager != kNoGameObjHandle)
        gpAPILogic->SendMessage(manager, nullptr, BaseLevelControl::kMsgLevelRespawn, nullptr);
}
