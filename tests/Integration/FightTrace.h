// What the runs with the yard's two thugs read of a frame: the hero's
// place, main module, the state of his combat, combat flags and health, who
// holds the melee token among how many who want it, then each thug's place,
// knowledge flags, event, the module his behaviour runs, vision state,
// health and the state of his strike; as a trace row and as a snapshot the
// checks below read; and every change of health (a hit landing, the
// hero's health coming back) as a row of a list of its own. A trace is
// compared with its golden file word by word: numbers with a decimal point
// within a tolerance, every other word the same (a dense trace may also
// match a neighbouring row, see MatchesWithinARow).
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanBrawler.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleFightCourseLayout.h"
#include "HeroTraceTest.h"

namespace fighttrace {

using samplehero::fight::kThugCount;
using samplehero::fight::kThugNames;

// The state of a thug's strike while it runs on his combat layer; none
// otherwise.
inline constexpr uint32_t kNoStrike = 0xFFFF;
// Two runs' positions (and times) part by this much at most.
inline constexpr float kTolerance = 0.05f;
// The game presents this many frames a second.
inline constexpr double kFramesPerSecond = 30.0;

// A thug as a frame leaves him.
struct ThugState {
    bool found = false;
    bool valid = false;
    uint32_t flags = 0;
    uint32_t event = 0;
    uint32_t health = 0;
    uint32_t maximum = 0;
    uint32_t strike = 0;
    const char* behaviour = "none";
    BUVector3 at;
};

struct Snapshot {
    int64_t frame = 0;
    BUVector3 hero;
    uint32_t heroModule = herotrace::kNoModule;
    ThugState thugs[kThugCount];
};

inline const GOGameObj* Object(GameObjHandle handle)
{
    return handle == kNoGameObjHandle ? nullptr : GOGameObjMgrBC::ResolveHandle(handle, false);
}

inline const GOGameObj* Object(const char* name)
{
    return Object(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name)));
}

inline EnemyHumanBrawler* Thug(const GOGameObj* object)
{
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<EnemyHumanBrawler*>(object->logicInstances->GetLogic());
}

// The state of an enemy's melee strike while its combat runs it; kNoStrike
// otherwise.
inline uint32_t StrikeState(const BaseEnemy& enemy)
{
    const BaseObject* strike = enemy.GetAttackModule(Enums::ENEMYCOMBATMODULE_MELEE_ATTACK);
    if (strike == nullptr || enemy.GetCurrentModule(BaseEnemy::kLayerBehavior) != &enemy.mCombat ||
        enemy.mCombat.GetCurrentModule(EnemyCombatModule::kLayerAttack) != strike)
        return kNoStrike;
    return strike->GetCurrentState(0);
}

// The slot (priority.layer) of the camera that is live; none without one.
inline std::string CameraSlot()
{
    const GOGameObj* object = Object(CameraManager::smhMyHandle);
    if (object == nullptr || object->logicInstances == nullptr)
        return "none";
    const auto* manager = static_cast<const CameraManager*>(object->logicInstances->GetLogic());
    const GameObjHandle active = manager->GetActiveCamera();
    for (uint32_t priority = 0; priority < Enums::CAMERA_PRIORITY_COUNT; ++priority)
        for (uint32_t layer = 0; layer < Enums::CAMERA_LAYER_COUNT; ++layer)
            if (active != kNoGameObjHandle && manager->GetSlot(priority, layer) == active)
                return std::to_string(priority) + "." + std::to_string(layer);
    return "none";
}

// The top bone of the figures' three-bone skeleton (root, tip, crown): where
// it stands shows how the body leans.
inline constexpr unsigned int kCrownBone = 2;

// Where a figure's crown stands in its own frame: forward of its root
// (along its facing) and above it.
struct Pose {
    float forward = 0.0f;
    float up = 0.0f;
};

inline Pose CrownPose(GameObjHandle handle)
{
    const GOGameObj* object = Object(handle);
    if (object == nullptr)
        return {};
    BUVector3 crown;
    GLAPI3dObj::BoneGetWorldPos(handle, nullptr, kCrownBone, nullptr, nullptr, nullptr, &crown);
    const BUVector3 offset = crown - object->worldMatrix.GetRow(3);
    const BUVector3 at = object->worldMatrix.GetRow(2);
    return {offset.x * at.x + offset.y * at.y + offset.z * at.z, offset.y};
}

// The module a thug's behaviour runs: his patrol, his alert, his combat,
// his waking as he notices the hero, one of his reactions to the hero's
// blows (synchronised, hurt, death), or another.
inline const char* BehaviourName(const BaseEnemy& thug)
{
    const BaseObject* module = thug.GetCurrentModule(BaseEnemy::kLayerBehavior);
    if (module == nullptr)
        return "none";
    const std::pair<const BaseObject*, const char*> names[] = {
        {&thug.mPatrol, "patrol"},   {&thug.mAlert, "alert"}, {&thug.mCombat, "combat"}, {&thug.mWakeUp, "wakeup"},
        {&thug.mCombatSync, "sync"}, {&thug.mHurt, "hurt"},   {&thug.mDeath, "death"}};
    for (const auto& [candidate, name] : names)
        if (module == candidate)
            return name;
    return "other";
}

// The state of the hero's combat while it is his main module; none
// otherwise.
inline uint32_t HeroCombatState(const Vantor* hero)
{
    if (hero == nullptr || hero->GetCurrentMainModuleType() != VantorCombat::kModuleType)
        return kNoStrike;
    return const_cast<Vantor*>(hero)->GetCombat().GetCurrentState(0);
}

// One row of the trace.
inline std::string TraceRow(int64_t frame)
{
    char text[160];
    std::snprintf(text, sizeof text, "frame %lld", static_cast<long long>(frame));
    std::string row = text;
    if (const GOGameObj* hero = Object(PlayerData::smPlayerInfo.mhHero)) {
        const BUVector3 at = hero->worldMatrix.GetRow(3);
        const Vantor* logic =
            hero->logicInstances != nullptr ? static_cast<const Vantor*>(hero->logicInstances->GetLogic()) : nullptr;
        std::snprintf(text, sizeof text, " hero %.2f %.2f module %u state %x combat %02x health %u", at.x, at.z,
                      logic != nullptr ? logic->GetCurrentMainModuleType() : herotrace::kNoModule,
                      HeroCombatState(logic), PlayerData::smHeroCombatStateFlags, HealthManager::smuiCurrentHealth);
        row += text;
    }
    // Who holds the melee token (its holder's name, or none) among how
    // many who want it.
    if (const GOGameObj* manager = Object(samplehero::fight::kTokenManagerName);
        manager != nullptr && manager->logicInstances) {
        const auto* tokens = static_cast<const TokenManager*>(manager->logicInstances->GetLogic());
        const char* holder = "-";
        for (const char* name : kThugNames)
            if (GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name)) == tokens->GetMeleeHolder())
                holder = name;
        std::snprintf(text, sizeof text, " token %s of %u", holder, tokens->GetMeleeCandidates().GetCount());
        row += text;
    }
    for (const char* name : kThugNames) {
        const GOGameObj* object = Object(name);
        const EnemyHumanBrawler* thug = Thug(object);
        if (thug == nullptr) {
            row += " | gone";
            continue;
        }
        const BUVector3 at = object->worldMatrix.GetRow(3);
        std::snprintf(text, sizeof text, " | %.2f %.2f flags %05x event %u %s vision %u health %u strike %x", at.x,
                      at.z, thug->mEnemyBank.muiStateFlags, thug->muiCurrentEvent, BehaviourName(*thug),
                      static_cast<uint32_t>(thug->mDetection.meCurrentVisionState), thug->mHealth.muiCurrent,
                      StrikeState(*thug));
        row += text;
    }
    return row + "\n";
}

// Follows the health of the hero and of each thug frame by frame: each
// change as a row ("hit" as it falls, "heal" as it comes back) with its
// time in seconds (of presented frames), whose health and its values
// before and after.
class HealthWatch {
public:
    std::string Rows(int64_t frame)
    {
        std::string rows;
        Watch(frame, "hero", HealthManager::smuiCurrentHealth, mHero, rows);
        for (uint32_t i = 0; i < kThugCount; ++i)
            if (const EnemyHumanBrawler* thug = Thug(Object(kThugNames[i])))
                Watch(frame, kThugNames[i], thug->mHealth.muiCurrent, mThugs[i], rows);
        return rows;
    }

private:
    struct Last {
        bool seen = false;
        uint32_t health = 0;
    };

    static void Watch(int64_t frame, const char* who, uint32_t health, Last& last, std::string& rows)
    {
        if (last.seen && health != last.health) {
            char text[96];
            std::snprintf(text, sizeof text, "%s %.2f %s %u %u\n", health < last.health ? "hit" : "heal",
                          double(frame) / kFramesPerSecond, who, last.health, health);
            rows += text;
        }
        last = {true, health};
    }

    Last mHero;
    Last mThugs[kThugCount];
};

inline Snapshot TakeSnapshot(int64_t frame)
{
    Snapshot snapshot;
    snapshot.frame = frame;
    if (const GOGameObj* hero = Object(PlayerData::smPlayerInfo.mhHero)) {
        snapshot.hero = hero->worldMatrix.GetRow(3);
        if (hero->logicInstances != nullptr)
            snapshot.heroModule =
                static_cast<const Vantor*>(hero->logicInstances->GetLogic())->GetCurrentMainModuleType();
    }
    for (uint32_t i = 0; i < kThugCount; ++i) {
        ThugState& state = snapshot.thugs[i];
        const GOGameObj* object = Object(kThugNames[i]);
        const EnemyHumanBrawler* thug = Thug(object);
        state.found = thug != nullptr;
        if (!state.found)
            continue;
        state.valid = thug->GetParams().HasAllRequiredParams() &&
                      thug->GetNextState(BaseEnemy::kLayerBehavior) != BaseEnemy::STATE_INVALID_PARAMS;
        state.flags = thug->mEnemyBank.muiStateFlags;
        state.event = thug->muiCurrentEvent;
        state.health = thug->mHealth.muiCurrent;
        state.maximum = thug->mHealth.muiMaximum;
        state.strike = StrikeState(*thug);
        state.behaviour = BehaviourName(*thug);
        state.at = object->worldMatrix.GetRow(3);
    }
    return snapshot;
}

// Whether the thug is walking in to strike, winding up or striking.
inline bool Closing(const ThugState& thug)
{
    return thug.strike == MeleeAttack::kStateGetCloser || thug.strike == MeleeAttack::kStateAttackBuildUp ||
           thug.strike == MeleeAttack::kStateLaunchedAttack;
}

// Word by word: numbers with a decimal point within the tolerance, every
// other word the same; the same number of words and lines.
inline bool Matches(const std::string& actual, const std::string& golden)
{
    std::istringstream a(actual), g(golden);
    std::string wordA, wordG;
    while (a >> wordA) {
        if (!(g >> wordG))
            return false;
        if (wordA.find('.') != std::string::npos && wordG.find('.') != std::string::npos) {
            if (std::fabs(std::strtof(wordA.c_str(), nullptr) - std::strtof(wordG.c_str(), nullptr)) > kTolerance)
                return false;
        } else if (wordA != wordG) {
            return false;
        }
    }
    return !(g >> wordG);
}

// The words of a row after its first two ("frame N").
inline std::string AfterFrame(const std::string& row)
{
    std::istringstream in(row);
    std::string word, rest;
    in >> word >> word;
    std::getline(in, rest);
    return rest;
}

// As Matches, line by line, but a row ("frame N ...") whose content comes a
// row earlier or later than in the golden file matches too: two runs of the
// game may part by a frame, which a trace of a row every tenth of a second
// shows at the rows where a state changes.
inline bool MatchesWithinARow(const std::string& actual, const std::string& golden)
{
    std::vector<std::string> a, g;
    std::string line;
    for (std::istringstream in(actual); std::getline(in, line);)
        a.push_back(line);
    for (std::istringstream in(golden); std::getline(in, line);)
        g.push_back(line);
    if (a.size() != g.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Matches(a[i], g[i]))
            continue;
        if (a[i].rfind("frame ", 0) != 0)
            return false;
        bool near = false;
        for (const size_t j : {i - 1, i + 1})
            near =
                near || (j < g.size() && g[j].rfind("frame ", 0) == 0 && Matches(AfterFrame(a[i]), AfterFrame(g[j])));
        if (!near)
            return false;
    }
    return true;
}

// A thug standing on the yard is within this of its height.
inline constexpr float kStanding = 0.1f;
// A patrolling thug keeps within this of the straight way between the ends
// of his patrol (he turns in arcs).
inline constexpr float kOffRoute = 0.75f;

// How far (horizontally) a point lies from a thug's patrol route, the yard
// moved by yard.
inline float FromRoute(const BUVector3& at, uint32_t thug, const std::array<float, 3>& yard)
{
    using namespace samplehero::fight;
    const float ax = kThugStart[thug][0] + yard[0], az = kThugStart[thug][2] + yard[2];
    const float bx = kThugPatrolTurn[thug][0] + yard[0], bz = kThugPatrolTurn[thug][2] + yard[2];
    const float dx = bx - ax, dz = bz - az;
    float t = ((at.x - ax) * dx + (at.z - az) * dz) / (dx * dx + dz * dz);
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    const float ox = at.x - (ax + t * dx), oz = at.z - (az + t * dz);
    return std::sqrt(ox * ox + oz * oz);
}

// Where the thugs end: no nearer to him than their combat ring's inner
// radius allows, and within its outer radius plus the walk radius.
inline constexpr float kNearest = 1.0f;
inline constexpr float kFarthest = 4.0f;

// Before he comes: both thugs loaded with all their parameters, at full
// health and unaware of him, walk their patrols: each runs his patrol and
// stands on the yard's floor (moved by yard) on his way between where he
// starts and his turning point.
inline void ExpectPatrollingUnaware(const Snapshot& still, const std::array<float, 3>& yard, const std::string& trace)
{
    using namespace samplehero::fight;
    for (uint32_t i = 0; i < kThugCount; ++i) {
        SCOPED_TRACE(kThugNames[i]);
        const ThugState& thug = still.thugs[i];
        ASSERT_TRUE(thug.found) << trace;
        EXPECT_TRUE(thug.valid);
        EXPECT_EQ(thug.maximum, uint32_t(kThugHealth));
        EXPECT_EQ(thug.health, uint32_t(kThugHealth));
        EXPECT_EQ(thug.flags & EnemyKnowledgeBank::kFlagAwareOfHero, 0u) << trace;
        EXPECT_STREQ(thug.behaviour, "patrol") << trace;
        EXPECT_NEAR(thug.at.y, samplehero::kFloorY + yard[1], kStanding);
        EXPECT_LE(FromRoute(thug.at, i, yard), kOffRoute) << trace;
    }
}

// Each thug walks his patrol until he notices the hero, and then fights:
// from the row where his behaviour first runs the patrol, it runs nothing
// else until he is aware of the hero; then he wakes and the first thing
// after is his combat.
inline void ExpectPatrolThenFight(const std::vector<Snapshot>& snapshots, const std::string& trace)
{
    for (uint32_t i = 0; i < kThugCount; ++i) {
        SCOPED_TRACE(kThugNames[i]);
        bool patrolled = false;
        const ThugState* left = nullptr;
        const ThugState* next = nullptr;
        for (const Snapshot& snapshot : snapshots) {
            const ThugState& thug = snapshot.thugs[i];
            const std::string behaviour = thug.found ? thug.behaviour : "none";
            patrolled = patrolled || behaviour == "patrol";
            if (!patrolled || behaviour == "patrol")
                continue;
            left = left != nullptr ? left : &thug;
            if (behaviour != "wakeup") {
                next = &thug;
                break;
            }
        }
        EXPECT_TRUE(patrolled) << trace;
        ASSERT_NE(left, nullptr) << trace;
        EXPECT_NE(left->flags & EnemyKnowledgeBank::kFlagAwareOfHero, 0u) << trace;
        ASSERT_NE(next, nullptr) << trace;
        EXPECT_STREQ(next->behaviour, "combat") << trace;
    }
}

// Once he has come up to them: both have seen him, hold a combat slot round
// him and have walked over the mesh to it, still on the yard's floor.
inline void ExpectAroundHim(const Snapshot& last, const std::array<float, 3>& yard, const std::string& trace)
{
    using namespace samplehero::fight;
    for (uint32_t i = 0; i < kThugCount; ++i) {
        SCOPED_TRACE(kThugNames[i]);
        const ThugState& thug = last.thugs[i];
        ASSERT_TRUE(thug.found) << trace;
        EXPECT_NE(thug.flags & EnemyKnowledgeBank::kFlagAwareOfHero, 0u) << trace;
        EXPECT_NE(thug.flags & EnemyKnowledgeBank::kFlagHasSlot, 0u) << trace;
        EXPECT_NEAR(thug.at.y, samplehero::kFloorY + yard[1], kStanding);
        const float dx = thug.at.x - last.hero.x, dz = thug.at.z - last.hero.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        EXPECT_GE(distance, kNearest) << trace;
        EXPECT_LE(distance, kFarthest) << trace;
        const float startDx = kThugStart[i][0] + yard[0] - last.hero.x;
        const float startDz = kThugStart[i][2] + yard[2] - last.hero.z;
        EXPECT_LT(distance, std::sqrt(startDx * startDx + startDz * startDz)) << trace;
    }
}

// They fight in turn: a thug walks in or winds up only while he holds the
// melee token, and never both at once; each gets as far as the strike. A
// blow already launched may play on after its token went back (a blow going
// to miss returns it at once, a finished one the frame before it leaves the
// launch), so only a launch with the token counts as his turn.
inline void ExpectInTurn(const std::vector<Snapshot>& snapshots, const std::string& trace)
{
    bool launched[kThugCount] = {};
    for (const Snapshot& snapshot : snapshots) {
        uint32_t attacking = 0;
        for (uint32_t i = 0; i < kThugCount; ++i) {
            const ThugState& thug = snapshot.thugs[i];
            if (!Closing(thug))
                continue;
            const bool token = (thug.flags & EnemyKnowledgeBank::kFlagHasToken) != 0;
            const bool blow = thug.strike == MeleeAttack::kStateLaunchedAttack;
            launched[i] = launched[i] || blow;
            if (blow && !token)
                continue;
            ++attacking;
            EXPECT_TRUE(token) << "frame " << snapshot.frame;
        }
        EXPECT_LE(attacking, 1u) << "frame " << snapshot.frame;
    }
    for (uint32_t i = 0; i < kThugCount; ++i)
        EXPECT_TRUE(launched[i]) << kThugNames[i] << "\n" << trace;
}

// He fights back from the frame given: his combat module plays his moves,
// each thug's health only falls under his punches until it is gone, and
// both are dead at the end.
inline void ExpectBeatenDown(const std::vector<Snapshot>& snapshots, int64_t from, const std::string& trace)
{
    bool fought = false;
    uint32_t health[kThugCount];
    for (uint32_t i = 0; i < kThugCount; ++i)
        health[i] = uint32_t(samplehero::fight::kThugHealth);
    for (const Snapshot& snapshot : snapshots) {
        if (snapshot.frame < from)
            continue;
        fought = fought || snapshot.heroModule == VantorCombat::kModuleType;
        for (uint32_t i = 0; i < kThugCount; ++i) {
            EXPECT_LE(snapshot.thugs[i].health, health[i]) << kThugNames[i] << " frame " << snapshot.frame;
            health[i] = snapshot.thugs[i].health;
        }
    }
    EXPECT_TRUE(fought) << trace;
    for (uint32_t i = 0; i < kThugCount; ++i) {
        EXPECT_EQ(health[i], 0u) << kThugNames[i] << "\n" << trace;
        EXPECT_EQ(snapshots.back().thugs[i].event, uint32_t(BaseEnemy::EVENT_DEATH)) << kThugNames[i] << "\n" << trace;
    }
}

} // namespace fighttrace
