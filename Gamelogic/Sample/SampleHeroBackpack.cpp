/*
 * Runs as a one-state logic object: Init makes Update the step of its only state, and Update hands
 * the object to PlayerData as the backpack once a hero handle exists. The carried link lives in
 * PlayerData, so clearing it there ends the ride, and Update then leaves the object where it last
 * stood.
 */
#include "Gamelogic/Sample/SampleHeroBackpack.h"

#include <cstring>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kRideState = 0;
constexpr uint32_t kNoAnimName = 0xFFFFFFFFu;

} // namespace

SampleHeroBackpack::SampleHeroBackpack(const BaseArgs* args) : BaseLogic(1, args) {}

void SampleHeroBackpack::Init()
{
    BaseLogic::Init();
    SetStateFn(kRideState, static_cast<StepFn>(&SampleHeroBackpack::Update), nullptr, nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetNextState(kRideState, kExecutingSlot);
}

bool SampleHeroBackpack::IsCarried() const
{
    const PlayerDataInfo& player = PlayerData::smPlayerInfo;
    // The flag alone would also hold while some other object is on his back, so the handle must
    // match too.
    return player.mbBackPackOn != 0 && player.mhBackPack == GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

uint32_t SampleHeroBackpack::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgGetDropAnim:
        if (data != nullptr) {
            const BaseArgs* args = GetArgs();
            const uint32_t name =
                args != nullptr ? args->ReadField<uint32_t>(kDropAnimOffset, kNoAnimName) : kNoAnimName;
            // The caller's buffer must have room for four bytes; a null one is skipped, yet the
            // message still counts as handled.
            std::memcpy(data, &name, sizeof(name));
        }
        return 1;
    case kMsgRelease:
        ++muiReleases;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Picked up once the hero is there; then carried until the hero sets it
// down, where it stays.
void SampleHeroBackpack::Update(float)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (hero == kNoGameObjHandle)
        return;
    if (!mbPickedUp) {
        // This latch is not cleared again, so a set-down object is not picked up a second time.
        mbPickedUp = true;
        PlayerData::SetHumanBackPackOn(true, GLAPIGameObj::GetGameObj(kSelf, nullptr), 0);
    }
    if (!IsCarried())
        return;
    BUVector3 right, up, at, pos;
    GLAPIGameObj::GetPos(hero, nullptr, &right, &up, &at, &pos);
    // With the hero at (0, 4, 0), up (0, 1, 0) and at (0, 0, 1), this gives (0, 5.2, -0.4).
    const BUVector3 ride = pos + up * kRideHeight - at * kRideBehind;
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &ride);
}
