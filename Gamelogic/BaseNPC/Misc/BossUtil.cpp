/*
 * Helpers for boss attacks that keep no state of their own: the caller owns the tingle handle and
 * passes it by reference. Starting fills that handle and stopping resets it, so either call can be
 * repeated freely. The others resolve object or bone frames, sample a curve by ratio and pick the
 * animation an end message reports.
 */
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/Curve.h"

namespace {

bool HasFreeTingleSlot()
{
    for (uint32_t handle : ArkelSenseTingle::smuiHandles) {
        if (handle == ArkelSenseTingle::kFreeHandle)
            return true;
    }
    return false;
}

// A refused start is stored as kNoTingle rather than kRefused, so the next call tries again.
void StartSteadyTingle(uint32_t& handle, Enums::ArkelSenseTingleColor_e colour)
{
    // Starting over a held handle would overwrite the value the caller needs to stop that tingle.
    if (handle != BossUtil::kNoTingle || !HasFreeTingleSlot())
        return;
    const uint32_t started = ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, colour);
    handle = started == ArkelSenseTingle::kRefused ? BossUtil::kNoTingle : started;
}

} // namespace

void BossUtil::StartRedTingle(uint32_t& handle)
{
    StartSteadyTingle(handle, Enums::ARKELSENSETINGLECOLOR_1);
}

void BossUtil::StartWhiteTingle(uint32_t& handle)
{
    StartSteadyTingle(handle, Enums::ARKELSENSETINGLECOLOR_0);
}

void BossUtil::StopRedTingle(uint32_t& handle)
{
    if (handle == kNoTingle)
        return;
    ArkelSenseTingle::DeactivateFX(handle);
    // The reset makes a second stop do nothing and lets a later start go through.
    handle = kNoTingle;
}

void BossUtil::GetFrame(GameObjHandle object, uint32_t bone, BXVector3* side, BXVector3* up, BXVector3* front,
                        BXVector3* pos)
{
    if (bone == GLAPI3dObj::kNoBone)
        gpAPIGameObj->GetPos(object, nullptr, side, up, front, pos);
    else
        gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, side, up, front, pos);
}

BXVector3 BossUtil::GetHeroReferencePos()
{
    const PlayerDataInfo& player = PlayerData::smPlayerInfo;
    BXVector3 pos(0.0f, 0.0f, 0.0f);
    GetFrame(player.mhHero, player.mauiBoneIndices[kHeroReferenceBoneEntry], nullptr, nullptr, nullptr, &pos);
    return pos;
}

float BossUtil::SampleAtRatio(const Curve& curve, float ratio)
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    const float first = curve.GetMinTime();
    if (ratio <= 0.0f)
        return curve.Sample(first);
    if (ratio >= 1.0f)
        return curve.Sample(curve.GetMaxTime());
    // With keys from time 2 to 6, a ratio of 0.25 samples at 2 + 4 * 0.25 = 3.
    return curve.Sample(first + (curve.GetMaxTime() - first) * ratio);
}

ResourceHandle BossUtil::EndedCue(const AnimCueEnd_MsgData& end)
{
    return end.muiCue != kNoResourceHandle ? end.muiCue : end.muiEndedAnim;
}
