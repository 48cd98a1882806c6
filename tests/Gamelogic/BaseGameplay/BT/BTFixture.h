// Fixture of the behaviour-tree tests: an owner object (a test logic that
// records the tree's messages), a tree module run in the owner's logic, an
// AI bank in the update info, scripted leaves that log what is done to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"
#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModuleUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Manager/MultiTargetManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

// A stand-in for an owner's module: the tree only passes its address on.
inline BaseModule* FakeModule(int index)
{
    // Aligned as a module: the tree binds references to it.
    struct alignas(std::max_align_t) Slot {
        char byte;
    };
    static Slot modules[4];
    return reinterpret_cast<BaseModule*>(&modules[index]);
}

// A leaf that returns its script's results in turn (the last one repeats)
// and logs "name setup", "name run", "name teardown".
class ScriptedLeaf : public BTBaseNode {
public:
    ScriptedLeaf(std::string name, std::vector<uint32_t> script, std::vector<std::string>& log,
                 BaseModule* module = nullptr)
        : BTBaseNode(module, kNoStateId), mName(std::move(name)), mScript(std::move(script)), mLog(log)
    {}

    void Setup(BaseBehaviorNodeUpdateInfo* info) override
    {
        mLog.push_back(mName + " setup");
        BTBaseNode::Setup(info);
    }
    AIBehaviorStatus_e Run(float, BaseBehaviorNodeUpdateInfo*) override
    {
        mLog.push_back(mName + " run");
        const uint32_t result = mScript[muiNext < mScript.size() ? muiNext : mScript.size() - 1];
        ++muiNext;
        return static_cast<AIBehaviorStatus_e>(result);
    }
    void Teardown(BaseBehaviorNodeUpdateInfo* info) override
    {
        mLog.push_back(mName + " teardown");
        BTBaseNode::Teardown(info);
    }

    std::string mName;
    std::vector<uint32_t> mScript;
    size_t muiNext = 0;
    std::vector<std::string>& mLog;
};

class BTFixture : public UtilityObjFixture {
protected:
    struct Received {
        uint32_t id;
        UpdateBehaviorMsgData data;
        const void* payload;
    };

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        MultiTargetManager::mTargets.Clear();
        mSavedPlayer = PlayerData::smPlayerInfo;
        muiSavedSeed = MathUtil::smRandGen.GetState();
        MathUtil::smRandGen.SetSeed(1);
        mpOwner = Built("owner");
        Logic(mpOwner)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            Received r{id, {}, data};
            const bool behavior =
                id == BehaviorTreeModule::kMsgUpdateBehavior || id == BehaviorTreeModule::kMsgBehaviorEvent;
            if (behavior && data != nullptr)
                std::memcpy(&r.data, data, sizeof(r.data));
            mReceived.push_back(r);
            return 1;
        };
        BaseKnowledgeBank* banks[BehaviorTreeModuleUpdateInfo::kOwnerBankCount] = {&mAIBank, nullptr, nullptr};
        mInfo.Fill(banks);
    }

    void TearDown() override
    {
        MathUtil::smRandGen.SetSeed(muiSavedSeed);
        MultiTargetManager::mTargets.Clear();
        MultiTargetManager::smhMyHandle = kNoGameObjHandle;
        PlayerData::smPlayerInfo = mSavedPlayer;
        UtilityObjFixture::TearDown();
    }

    // Runs fn as the owner's logic.
    template <class Fn>
    void InOwner(Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mpOwner));
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }

    void Plant(BTBaseNode& root)
    {
        InOwner([&] {
            mTree.SetBehaviorTree(root);
            mTree.InitNodes(mInfo);
        });
    }

    AIBehaviorStatus_e RunOnce()
    {
        AIBehaviorStatus_e result = AIBEHAVIORSTATUS_FAILURE;
        InOwner([&] { result = mTree.RunTree(&mInfo); });
        return result;
    }

    void Update(float dt)
    {
        InOwner([&] { mTree.Update(dt, &mInfo); });
    }

    // The ids of the messages the owner received.
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (const Received& r : mReceived)
            ids.push_back(r.id);
        return ids;
    }

    // The log since the last call.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(mLog);
        return log;
    }

    uint32_t muiSavedSeed = 0;
    PlayerDataInfo mSavedPlayer;
    GOGameObj* mpOwner = nullptr;
    BehaviorTreeModule mTree;
    AIBaseKnowledgeBank mAIBank;
    BehaviorTreeModuleUpdateInfo mInfo;
    std::vector<Received> mReceived;
    std::vector<std::string> mLog;
};
