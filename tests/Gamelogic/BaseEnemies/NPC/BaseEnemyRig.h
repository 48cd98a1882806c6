// Fixture of the enemy object tests: the enemy rig with a fixture concrete
// enemy class, the managers an enemy talks to as test logics, and enemies
// placed from argument words.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../EnemyRig.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/DDT.h"

// The fixture concrete class: its main tree is the patrol-graph leaf, and
// it carries its own navigation module.
class FixtureEnemy : public BaseEnemy {
public:
    explicit FixtureEnemy(const BaseArgs* args) : BaseEnemy(STATE_COUNT, args, mOwnNavigation, kLayerCount) {}

    void InitBehavior() override
    {
        mMainTree.SetBehaviorTree(mPatrolGraphNode);
        EnemyRig::Rig()->Note("build tree");
        if (sbDeactivateWhileBuilding)
            Deactivate();
    }

    void DropAllWeapons() override
    {
        ++muiWeaponDrops;
        BaseEnemy::DropAllWeapons();
    }

    // A test's way to deactivate the enemy in the middle of its Init.
    static inline bool sbDeactivateWhileBuilding = false;

    uint32_t muiWeaponDrops = 0;

    EnemyHumanNavigationModule mOwnNavigation{mPathfinding, mAvoidance};
};

class BaseEnemyRig : public EnemyRig {
protected:
    static constexpr uint32_t kDealtWithName = 0xDEA1;
    static constexpr uint32_t kArgsEnd = 0x64;
    static constexpr uint32_t kSquad = 7;
    // A squad list of one, its entry right after the record's fields.
    static constexpr uint32_t kOneSquad = (kArgsEnd - BaseEnemy::kArgSquads) | (1u << 16);

    void SetUp() override
    {
        EnemyRig::SetUp();
        TestLogicClasses::Add("FixtureEnemy", &GLInstanciate<FixtureEnemy>);
        ClearSquads();
        VelocityObstacleAvoidance::Reset();
        mSavedDifficulty = DDT::smfDDTValue;
        mpTable = Built("table");
        mpGhosts = Built("ghosts");
        mpPersistence = Built("persistence");
        mpSpawner = Built("spawner");
        CombatTableManager::smhCombatTableManager = mpTable->GetHandle();
        ContextualGhostManager::smhContextualGhostManager = mpGhosts->GetHandle();
        PersistanceManager::smhMyHandle = mpPersistence->GetHandle();
        Logic(mpPersistence)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            auto* record = static_cast<PersistanceManager::GetCommittedMemory_MsgData*>(data);
            if (id == PersistanceManager::kMsgGetCommittedMemory && record->muiKey == kDealtWithName)
                record->mpData = &suiDealtWith;
            return 1;
        };
    }

    void TearDown() override
    {
        DDT::smfDDTValue = mSavedDifficulty;
        CombatTableManager::smhCombatTableManager = kNoGameObjHandle;
        ContextualGhostManager::smhContextualGhostManager = kNoGameObjHandle;
        PersistanceManager::smhMyHandle = kNoGameObjHandle;
        ClearSquads();
        VelocityObstacleAvoidance::Reset();
        EnemyRig::TearDown();
    }

    // The static squad tables as at program start.
    static void ClearSquads()
    {
        for (SquadManager::EnemySquad& squad : SquadManager::mSquadArray) {
            squad.mMembers.Clear();
            squad.muiKnowledgeFlags = 0;
            squad.mbCountDecreasing = 0;
        }
        for (GameObjHandle& listener : SquadManager::mEnemyDeathListeners)
            listener = kNoGameObjHandle;
        SquadManager::mSquadDeathListeners.Clear();
        SquadManager::smhSquadManager = kNoGameObjHandle;
    }

    static bool InSquad(uint32_t squad, GameObjHandle enemy)
    {
        for (const SquadManager::Member& member : SquadManager::mSquadArray[squad].mMembers)
            if (member.mhEnemy == enemy)
                return true;
        return false;
    }

    // An enemy object placed with the argument words (from +0x0c; the
    // root names the fixture package unless replaced), constructed, of
    // the fixture class unless another is named.
    GOGameObj* Place(std::map<uint32_t, uint32_t> fields = {}, const std::vector<uint32_t>& after = {},
                     const char* className = "FixtureEnemy")
    {
        fields.emplace(BaseEnemy::kArgRootParams, kRootName);
        for (uint32_t offset : {BaseEnemy::kArgPatrolGraph, BaseEnemy::kArgAlertPatrolGraph, BaseEnemy::kArgInterludes,
                                BaseEnemy::kArgCombatZone, BaseEnemy::kArgSide})
            fields.emplace(offset, kNone);
        std::vector<uint32_t> words = WordsUpTo(kArgsEnd, fields);
        words.insert(words.end(), after.begin(), after.end());
        words.insert(words.begin(), {0, 0xE4E, 1});
        words[0] = static_cast<uint32_t>(words.size() * 4);
        mArgs.push_back(std::make_unique<std::vector<uint32_t>>(std::move(words)));
        GOGameObj* object = Object(className);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back()->data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        return object;
    }

    static FixtureEnemy* Enemy(GOGameObj* object) { return As<FixtureEnemy>(object); }

    void FlushAll()
    {
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    // Runs fn as the enemy's logic.
    template <class Fn>
    static void AsEnemy(GOGameObj* object, Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn(*Enemy(object));
        GLLogicMgrBC::PopLogicInstance();
    }

    // The messages the test logics got since the last call.
    static std::vector<std::string> TakeLogicLog()
    {
        std::vector<std::string> log;
        for (const std::string& line : LogicLog())
            if (line.rfind("Message ", 0) == 0)
                log.push_back(line);
        LogicLog().clear();
        return log;
    }

    static std::string Msg(const char* to, uint32_t id)
    {
        return std::string("Message ") + to + " " + std::to_string(id);
    }

    GOGameObj* mpTable = nullptr;
    GOGameObj* mpGhosts = nullptr;
    GOGameObj* mpPersistence = nullptr;
    GOGameObj* mpSpawner = nullptr;
    static inline uint32_t suiDealtWith = 0;
    float mSavedDifficulty = 0.0f;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mArgs;
};
