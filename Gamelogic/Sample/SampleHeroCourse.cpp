/*
 * Once per update, mirrors the hero's frame into PlayerData and switches the player context by
 * zone. Init finds the zone by its name hash and keeps the handle for later updates. Without a
 * hero handle neither step runs; without a zone handle only the context is left alone.
 */
#include "Gamelogic/Sample/SampleHeroCourse.h"

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"

namespace {

constexpr uint32_t kCourseState = 0;
constexpr uint32_t kAxisCount = 3;
constexpr uint32_t kPositionRow = 3;

void PutRow(BXMatrix4& out, uint32_t row, const BUVector3& v, float last)
{
    out.m[row][0] = v.x;
    out.m[row][1] = v.y;
    out.m[row][2] = v.z;
    out.m[row][3] = last;
}

} // namespace

SampleHeroCourse::SampleHeroCourse(const BaseArgs* args) : BaseLogic(1, args) {}

void SampleHeroCourse::Init()
{
    // The lookup happens only here, so an area created later would go unnoticed.
    mhIndoorArea = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, BUCRCGenerate(samplehero::course4::kIndoorAreaName));
    SetStateFn(kCourseState, static_cast<StepFn>(&SampleHeroCourse::Update), nullptr, nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetNextState(kCourseState, kExecutingSlot);
}

void SampleHeroCourse::Update(float)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (hero == kNoGameObjHandle)
        return;
    CopyHeroFrame(hero);
    FollowIndoorArea(hero);
}

// Rows right, up, forward with a last word of 0, then the position and 1.
void SampleHeroCourse::CopyHeroFrame(GameObjHandle hero) const
{
    BUVector3 axes[kAxisCount];
    BUVector3 pos;
    GLAPIGameObj::GetPos(hero, nullptr, &axes[0], &axes[1], &axes[2], &pos);
    BXMatrix4& out = PlayerData::smHeroPos;
    for (uint32_t row = 0; row < kAxisCount; ++row)
        PutRow(out, row, axes[row], 0.0f);
    // The position fills the fourth row: a hero at (2, 4, 5) leaves 2, 4, 5, 1 there.
    PutRow(out, kPositionRow, pos, 1.0f);
}

void SampleHeroCourse::FollowIndoorArea(GameObjHandle hero) const
{
    using namespace samplehero::course4;
    if (mhIndoorArea == kNoGameObjHandle || gpAPIZone == nullptr)
        return;
    BUVector3 pos;
    GLAPIGameObj::GetPos(hero, nullptr, nullptr, nullptr, nullptr, &pos);
    // By the layout the area reaches from y -101 to 5 and starts at z 12, so (0, 0, 14) is indoor
    // and the spawn point (0, 4, 0) outdoor.
    const uint32_t context = gpAPIZone->IsPointInZone(mhIndoorArea, nullptr, pos) ? kIndoorContext : kOutdoorContext;
    PlayerDataInfo& player = PlayerData::smPlayerInfo;
    // Leaving early on an unchanged context keeps the notification to real changes instead of one
    // every frame.
    if (player.muiPlayerContext == context)
        return;
    // Stored before the notification, so code reached from it already reads the new context.
    player.muiPlayerContext = context;
    PlayerData::NotifyPlayerContextHasChanged(0, false);
}
