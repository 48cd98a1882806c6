// The third destroyer's phase-1 combat: enemies that ride along and fire
// volleys of projectiles, aimed ever closer at the hero, at him.
#include <algorithm>
#include <cfloat>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectManager.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Scatter divides a random draw by this, so draws from 0 to 32767 become fractions that stay below
// 1.
constexpr float kfDrawCount = 32768.0f;

// The origin is loaded first, so it is what comes back if GetPos leaves the output untouched.
BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

BXVector3 AtOf(GameObjHandle object)
{
    BUVector3 at(0.0f, 0.0f, 1.0f);
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, &at, nullptr);
    return at;
}

// Maps a draw onto the range from -half to just under half: with half at 2, a draw of 8192 gives
// 8192 * 4 / 32768 - 2 = -1, and 16384 gives 0.
float Scatter(float half)
{
    return static_cast<float>(MathUtil::smRandGen.Rand()) * (2.0f * half) / kfDrawCount - half;
}

} // namespace

// Prepares one wave: the enemies left over go, then the wave's head count and interval are read
// for UpdateP1Combat to spend. Waves past 1 return early and keep the previous count, interval and
// shoot timer.
void Destroyer03::EnterP1Combat(uint32_t)
{
    // Goes from the last slot to the first, so a list that closes up behind a removal cannot make
    // the loop skip an entry.
    for (uint32_t i = muiEnemyCount; i-- > 0;)
        RemoveEnemyAt(i);
    muiSpawned = 0;
    // At zero, the first update asks for an enemy at once instead of waiting out an interval.
    mfSpawnTimer = 0.0f;
    if (muiCombatWave > 1)
        return;
    const BossArgsReader args = Args();
    const bool first = muiCombatWave == 0;
    // The clamp must come before the cast: a count of -1 would otherwise turn into 4294967295
    // allowed enemies.
    muiAllowed = static_cast<uint32_t>(std::max(0, args.DifficultyInt(first ? kArgEnemiesWave0 : kArgEnemiesWave1, 0)));
    mfSpawnInterval = args.F32(first ? kArgIntervalWave0 : kArgIntervalWave1);
    mfShootTimer = 0.0f;
}

// Runs the wave: asks for enemies on a timer, ends the stage once all are spawned and dead, moves
// the projectiles and decides when the next shot is due.
void Destroyer03::UpdateP1Combat(float dt)
{
    mfSpawnTimer -= dt;
    if (mfSpawnTimer <= 0.0f) {
        mfSpawnTimer = mfSpawnInterval;
        // SpawnEnemy raises muiSpawned only when a copy was made, so a failed spawn is asked for
        // again after the next interval.
        if (muiSpawned < muiAllowed)
            PostTo(mhSelf, kMsgSpawnEnemy);
    }
    uint32_t alive = 0;
    for (uint32_t i = 0; i < muiEnemyCount; ++i)
        alive += maEnemies[i].mbAlive != 0 ? 1 : 0;
    // Both tests are needed: without the first, the stage would end before the first enemy
    // arrives. A wave that allows 0 enemies ends on its first update.
    if (muiSpawned >= muiAllowed && alive == 0)
        SetNextState(kNoState, LAYER_STAGE);
    if ((muiFlags & kFlagProjectiles) != 0)
        UpdateProjectiles(dt);
    // The shoot timer is advanced below this test, so it stands still, keeping its value, while
    // nobody is alive, the hero is not mashing or the volley is used up.
    if (alive == 0 || (PlayerData::smuiHeroStateFlags & kHeroMashBit) == 0 || muiProjectile >= kVolleyShots)
        return;
    mfShootTimer += dt;
    if (mfShootTimer <= kfShootPeriod)
        return;
    mfShootTimer = 0.0f;
    // The ramp grows before the shot, so even the first shot leans one step towards the hero's
    // reference point; it stops at 1, where the scatter no longer counts.
    mfShootRamp = std::min(mfShootRamp + kfRampStep, 1.0f);
    SentinelShoot();
}

// Closes a volley still in flight without the hit, the actions and the reset that
// UpdateProjectiles gives a finished one.
void Destroyer03::ExitP1Combat(uint32_t)
{
    if ((muiFlags & kFlagProjectiles) == 0)
        return;
    muiFlags &= static_cast<uint8_t>(~kFlagProjectiles);
    ActivateObject(mhImpact, false);
    ActivateObject(mhProjectileTemplate, false);
    PostTo(mhImpact, kMsgDeActivate);
}

// Copies the template into the next free slot. A full list or a failed copy returns before either
// counter changes.
void Destroyer03::SpawnEnemy()
{
    if (muiEnemyCount >= kMaxEnemies)
        return;
    GameObjHandle enemy = gpAPIGameObj->Copy(Args().Object(kArgEnemyTemplate, GAMEOBJ_3DOBJ), nullptr, nullptr, 0);
    if (enemy == kNoGameObjHandle)
        return;
    gpAPI3dObj->SetCamVelocityMaskObj(enemy, nullptr, true);
    // The frame keeps up in row 1 and the facing direction in row 2.
    const BUVector3 up = mSpawnFrame.GetRow(1);
    const BUVector3 at = mSpawnFrame.GetRow(2);
    const BUVector3 where = mSpawnFrame.GetTranslation();
    gpAPIGameObj->SetPos(enemy, nullptr, &up, &at, &where);
    ActivateObject(enemy, true);
    gpAPIGameObj->SetEnableRenderPosOverride(enemy, nullptr, true);
    BaseEnemy::ActivateEnemyCopyInfo activate{mhSelf, kNoGameObjHandle, 0, 1, {FLT_MAX, FLT_MAX, FLT_MAX}};
    PostTo(enemy, kMsgActivateEnemyCopy, &activate, sizeof(activate));
    maEnemies[muiEnemyCount++] = Enemy{enemy, 1};
    // Counts the enemies made in this wave, whereas muiEnemyCount is the number of slots in use.
    ++muiSpawned;
    PhotoSubjectManager::RegisterSubjectData(&enemy);
}

// Fires the next projectile of the ring for a randomly chosen living enemy and raises the flag
// that makes UpdateP1Combat move it.
void Destroyer03::SentinelShoot()
{
    uint32_t alive[kMaxEnemies];
    uint32_t aliveCount = 0;
    for (uint32_t i = 0; i < muiEnemyCount; ++i) {
        if (maEnemies[i].mbAlive != 0)
            alive[aliveCount++] = i;
    }
    if (aliveCount == 0 || muiProjectile >= kProjectileCount)
        return;
    const BXVector3 bone = BossUtil::GetHeroReferencePos();
    const BXVector3 heroAim = PositionOf(PlayerData::smPlayerInfo.mhHero) + mProjectileOffset;
    const float r1 = Scatter(kfScatter);
    const float r2 = Scatter(kfScatter);
    const BXVector3 scattered = heroAim + mProjectileBasis.GetUp() * r1 + mProjectileBasis.GetRight() * r2;
    // A ramp of 0.25 takes a quarter of the reference point and three quarters of the scattered
    // one.
    const BXVector3 aim = bone * mfShootRamp + scattered * (1.0f - mfShootRamp);
    const uint32_t shooter = alive[MathUtil::smRandGen.Rand() % aliveCount];
    const BXVector3 from = PositionOf(maEnemies[shooter].mhObject) + BXVector3(0.0f, 1.0f, 0.0f);
    BXVector3 direction = aim - from;
    direction.Normalize();
    BXMatrix3 frame;
    frame.FromAtAndWantedUp(direction, BXVector3(0.0f, 1.0f, 0.0f));
    BU_ASSERT(muiProjectile < kProjectileCount, "projectile cursor past the ring");
    BU_ASSERT(shooter < muiEnemyCount, "shooter past the enemy list");
    const GameObjHandle projectile = mahProjectiles[muiProjectile];
    const BUVector3 up = frame.GetUp();
    const BUVector3 at = frame.GetAt();
    // The shot starts a fixed distance short of the aim point, on the line from the shooter, so
    // its flight time does not depend on how far away the shooter stands.
    const BUVector3 where = aim - direction * kfProjectileBack;
    gpAPIGameObj->SetPos(projectile, nullptr, &up, &at, &where);
    ActivateObject(projectile, true);
    muiProjectile = (muiProjectile + 1) % kProjectileCount;
    muiFlags |= kFlagProjectiles;
}

// Moves each active projectile along its own facing and, once none is left in flight, hits the
// hero once for the whole volley.
void Destroyer03::UpdateProjectiles(float dt)
{
    const BXVector3 heroAim = PositionOf(PlayerData::smPlayerInfo.mhHero) + mProjectileOffset;
    const BXVector3 normal = mProjectileBasis.GetAt();
    bool anyActive = false;
    for (GameObjHandle projectile : mahProjectiles) {
        if (projectile == kNoGameObjHandle || !gpAPIGameObj->IsActive(projectile, nullptr))
            continue;
        const BUVector3 moved = PositionOf(projectile) + AtOf(projectile) * (kfProjectileSpeed * dt);
        gpAPIGameObj->SetPos(projectile, nullptr, nullptr, nullptr, &moved);
        const BXVector3 offset = BXVector3(moved) - heroAim;
        // The product of two vectors is their dot product: with normal (0, 0, 1) and offset (1, 2,
        // 3) the depth is 3, and the impact lands at heroAim + (1, 2, 0).
        const float depth = offset * normal;
        if (depth <= kfImpactDepth) {
            anyActive = true;
            continue;
        }
        // Through the hero's plane: the impact shows where it crossed.
        const BUVector3 up = normal * -1.0f;
        const BUVector3 at = mProjectileBasis.GetUp();
        const BUVector3 where = heroAim + (offset - normal * depth);
        gpAPIGameObj->SetPos(mhImpact, nullptr, &up, &at, &where);
        // Later crossings only move an impact that is already active; they do not start it again.
        if (mhImpact != kNoGameObjHandle && !gpAPIGameObj->IsActive(mhImpact, nullptr)) {
            ActivateObject(mhImpact, true);
            PostTo(mhImpact, kMsgActivate);
        }
        ActivateObject(projectile, false);
    }
    if (anyActive)
        return;
    // With the flag down UpdateP1Combat stops calling this method, so the hit cannot repeat until
    // another shot is fired.
    muiFlags &= static_cast<uint8_t>(~kFlagProjectiles);
    ActivateObject(mhImpact, false);
    PostTo(mhImpact, kMsgDeActivate);
    HitData hit;
    const auto* record =
        static_cast<const ParamDescBlocks::HitDamageArgs*>(Args().Record(kArgVolleyHit, BaseArgs::kHeaderSize));
    if (record != nullptr) {
        HitDamageData settings;
        settings.FillFrom(*record);
        settings.CopyTo(hit);
    }
    // These fields are set after the record is copied, so its values cannot replace them; without
    // a record the rest of the hit keeps its defaults.
    hit.attacker = mhSelf;
    hit.flags = HitData::kFlagDirectionValid;
    hit.direction = mReference - PositionOf(PlayerData::smPlayerInfo.mhHero);
    HitData::PostHit(PlayerData::smPlayerInfo.mhHero, hit);
    FireActions(kArgVolleyHitActions);
    PlayDorrikAnim();
    ResetHierarchyArg(muiCombatWave == 0 ? kArgResetWave0 : kArgResetWave1);
}
