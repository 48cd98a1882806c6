/*
 * Looks up and changes the static player state, passing some changes on to the engine. The player
 * index is only asserted and selects no record, so each call works on the same one. A context
 * notification goes to whatever hero handle that record holds at the time, so the handle has to be
 * stored first.
 */
#include "Gamelogic/Common/Util/PlayerData.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPILogic.h"

GameObjHandle PlayerData::GetCameraLenseID(PlayerDataCamLense_e lens, uint32_t player)
{
    BU_ASSERT(player < kPlayerCount, "only player 0 exists");
    const GameObjHandle* cameras = smPlayerInfo.mahCameras;
    // The range test comes first so that PLAYERDATA_CAMLENSE_NONE never indexes the two-slot
    // array. The fallback camera may itself be kNoGameObjHandle.
    if (lens >= PLAYERDATA_CAMLENSE_COUNT || cameras[lens] == kNoGameObjHandle)
        return cameras[PLAYERDATA_CAMLENSE_DEFAULT];
    return cameras[lens];
}

void PlayerData::SetHeroCombatFlagState(VNCombatStateFlag_e flag, bool on)
{
    if (flag >= VNCOMBATSTATEFLAG_COUNT)
        return;
    // Flag 3 gives 0x08; switching it off masks with 0xF7, which keeps the other seven bits.
    const uint8_t bit = static_cast<uint8_t>(1u << flag);
    if (on)
        smHeroCombatStateFlags |= bit;
    else
        smHeroCombatStateFlags &= static_cast<uint8_t>(~bit);
}

void PlayerData::SetHumanBackPackOn(bool on, GameObjHandle backpack, uint32_t player)
{
    BU_ASSERT(player < kPlayerCount, "only player 0 exists");
    PlayerInfo& info = smPlayerInfo;
    info.mbBackPackOn = on ? 1 : 0;
    // The old backpack's mask must go before its handle is overwritten, as nothing else here
    // remembers that object.
    if (info.mhBackPack != kNoGameObjHandle)
        gpAPI3dObj->SetCamVelocityMaskObj(info.mhBackPack, nullptr, false);
    info.mhBackPack = on ? backpack : kNoGameObjHandle;
    if (info.mhBackPack != kNoGameObjHandle)
        gpAPI3dObj->SetCamVelocityMaskObj(info.mhBackPack, nullptr, true);
}

void PlayerData::NotifyPlayerContextHasChanged(uint32_t player, bool post)
{
    BU_ASSERT(player < kPlayerCount, "only player 0 exists");
    const GameObjHandle hero = smPlayerInfo.mhHero;
    if (post)
        gpAPILogic->PostMessage(hero, nullptr, kMsgPlayerContextChanged, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    else
        gpAPILogic->SendMessage(hero, nullptr, kMsgPlayerContextChanged, nullptr);
}

// Object handles, respawn point, player context and combat flags keep their values.
void PlayerData::ResetCharacterData()
{
    for (uint8_t& bone : smPlayerInfo.mauiBoneIndices)
        bone = kNoBone;
    smPlayerInfo.mabSightFlags[0] = 0;
    smPlayerInfo.mabSightFlags[1] = 0;
    smPlayerInfo.mfGroundReference = 0.0f;
}

void PlayerData::ResetAllData()
{
    ResetCharacterData();
}
