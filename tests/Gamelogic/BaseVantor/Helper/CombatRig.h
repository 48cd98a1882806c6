// The combat test rig: the logic runtime with scripted targets (test logics
// in group 15 that answer the chooser's questions and record what they are
// told), a scripted combat-input stream (down/up edges and values per
// logic input and frame), a frame counter and frame time, named parameter
// blocks (move lists, combat parameters, linked tables) and the upgrade
// and level state the requirements read.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "CombatMoveListBuilder.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLLogicObjFixture.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

class CombatRig : public GLLogicObjFixture {
public:
    static constexpr uint32_t kEnemyGroup = 15;
    static constexpr uint32_t kInputMask = 128;
    // Logic inputs of the four combat inputs.
    static constexpr uint32_t kAttack = 79;
    static constexpr uint32_t kDodge = 80;
    static constexpr uint32_t kWeb = 81;
    static constexpr uint32_t kJump = 53;

    // What a scripted target answers and what it was told.
    struct Target {
        GOGameObj* mpObject = nullptr;
        uint8_t mucFromBehind = 1;
        CombatHelper::FlowAnswer mFlow;
        const ParamDescBlocks::CombatMoveArgs* mpOwnMove = nullptr;
        std::function<void(CombatHelperData&)> mFill;
        std::vector<uint32_t> mReceived;

        GameObjHandle Handle() const { return mpObject->GetHandle(); }
        uint32_t Count(uint32_t id) const
        {
            uint32_t n = 0;
            for (uint32_t received : mReceived)
                n += received == id ? 1 : 0;
            return n;
        }
    };

    struct Posted {
        GameObjHandle mhTarget;
        uint32_t muiId;
        std::vector<uint8_t> mBytes;
    };

    static CombatRig*& Current()
    {
        static CombatRig* current = nullptr;
        return current;
    }

protected:
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        Current() = this;
        mSaved = {gpAPIInput, gpAPIEngine, gpAPIResource, gpAPILogic};
        mInput = *gpAPIInput;
        mInput.IsInputDown = [](uint32_t id, uint32_t mask) { return Current()->Edge(Current()->mDown, id, mask); };
        mInput.IsInputUp = [](uint32_t id, uint32_t mask) { return Current()->Edge(Current()->mUp, id, mask); };
        mInput.GetInput = [](uint32_t id, uint32_t mask) -> float {
            auto found = Current()->mValues.find(id);
            return mask == kInputMask && found != Current()->mValues.end() ? found->second : 0.0f;
        };
        gpAPIInput = &mInput;
        mEngine = *gpAPIEngine;
        mEngine.GetFrameCount = []() -> uint32_t { return Current()->muiFrame; };
        mEngine.GetDeltaTime = [](DeltaTypes_e type) -> float {
            return type == DELTA_CLAMPED ? Current()->mfDelta : 0.0f;
        };
        gpAPIEngine = &mEngine;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && Current()->mBlocks.count(crc) != 0 ? crc : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            auto found = Current()->mBlocks.find(resource);
            if (index != 0 || found == Current()->mBlocks.end())
                return nullptr;
            GLParamBlock& block = Current()->mParamBlocks[resource];
            block.mpData = reinterpret_cast<BaseArgs*>(found->second.data());
            return &block;
        };
        gpAPIResource = &mResource;
        mLogic = *gpAPILogic;
        smPost = mLogic.PostMessage;
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            Current()->mPosted.push_back(
                {target, id, bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>()});
        };
        gpAPILogic = &mLogic;

        MathUtil::smRandGen.SetSeed(0);
        PlayerData::smuiCombatAnimSet = 0;
        PlayerData::smHeroPos = BXMatrix4();
        GameManager::smuiCurrentLevel = 0;
        UpgradeManager::smuiCombatUpgradesUnlocked = 0;
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        UpgradeManager::smuiWebTechUpgradesUnlocked = 0;
        CurrencyManager::smhMyHandle = 0x70000001u;
    }

    void TearDown() override
    {
        for (auto& [name, block] : mParamBlocks)
            block.mpData = nullptr;
        mHelper.reset();
        gpAPIInput = mSaved.input;
        gpAPIEngine = mSaved.engine;
        gpAPIResource = mSaved.resource;
        gpAPILogic = mSaved.logic;
        Current() = nullptr;
        GLLogicObjFixture::TearDown();
    }

    // A target in the enemy group (or another) at pos, facing +z.
    Target& AddTarget(const BXVector3& pos, uint32_t group = kEnemyGroup)
    {
        mTargets.push_back(std::make_unique<Target>());
        Target& target = *mTargets.back();
        target.mpObject = Built("target");
        Target* self = &target;
        Logic(target.mpObject)->mOnMessage = [self](TestLogic&, uint32_t id, void* data) -> uint32_t {
            self->mReceived.push_back(id);
            switch (id) {
            case CombatHelper::kMsgAttackFromBehind:
                *static_cast<uint8_t*>(data) = self->mucFromBehind;
                return 1;
            case CombatHelper::kMsgFlowQuery:
                *static_cast<CombatHelper::FlowAnswer*>(data) = self->mFlow;
                return 1;
            case CombatHelper::kMsgForcedBlockMove:
            case CombatHelper::kMsgSpecialMove:
                *static_cast<const ParamDescBlocks::CombatMoveArgs**>(data) = self->mpOwnMove;
                return 1;
            case CombatHelper::kMsgFillWebRushData:
                if (self->mFill)
                    self->mFill(*static_cast<CombatHelperData*>(data));
                return 1;
            default:
                return 1;
            }
        };
        gpAPIGameObj->SetGroupId(target.Handle(), nullptr, group);
        SetTargetPos(target, pos);
        return target;
    }

    // Places the target at pos facing at (upright).
    void SetTargetPos(Target& target, const BXVector3& pos, const BXVector3& at = BXVector3(0.0f, 0.0f, 1.0f))
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f), forward = at, p = pos;
        gpAPIGameObj->SetPos(target.Handle(), nullptr, &up, &forward, &p);
    }

    // Adds a named block; the pointer stays valid until the rig ends.
    // A block replaced under a chooser that keeps its link is seen through
    // the link only after the next lookup.
    void AddBlock(uint32_t name, std::vector<uint8_t> bytes)
    {
        mBlocks[name] = std::move(bytes);
        auto cached = mParamBlocks.find(name);
        if (cached != mParamBlocks.end())
            cached->second.mpData = reinterpret_cast<BaseArgs*>(mBlocks[name].data());
    }
    const BaseArgs* Block(uint32_t name) { return reinterpret_cast<const BaseArgs*>(mBlocks.at(name).data()); }

    // A chooser whose list of attack type `type` is moves.
    CombatHelper& HelperWithList(uint32_t type, const std::vector<CombatMoveDesc>& moves)
    {
        AddBlock(kListNameBase + type, CombatMoveListBuilder::Build(moves));
        return Helper();
    }

    // The chooser with every per-type list named kListNameBase + type (the
    // ones present), built on first use.
    CombatHelper& Helper()
    {
        if (!mHelper) {
            mHelper = std::make_unique<CombatHelper>();
            LoadLists();
        }
        return *mHelper;
    }
    void LoadLists()
    {
        unsigned int hashes[CombatHelper::kAttackTypeCount];
        for (uint32_t type = 0; type < CombatHelper::kAttackTypeCount; ++type)
            hashes[type] = kListNameBase + type;
        mHelper->SetCombatDataBlockCRC(hashes);
    }

    // One frame of the input stream: the edges and values of the logic
    // inputs this frame; the frame count steps.
    void Frame(std::set<uint32_t> down, std::set<uint32_t> up, std::map<uint32_t, float> values)
    {
        ++muiFrame;
        mDown = std::move(down);
        mUp = std::move(up);
        mValues = std::move(values);
    }

    // A record of a target at squared distance distSq, with the usual
    // environment none.
    CombatHelperData RecordFor(const Target& target, float distSq = 1.0f)
    {
        CombatHelperData record;
        record.mhTarget = target.Handle();
        record.mfDistance = distSq;
        record.muiEnemyPosition = CombatHelper::kEnemyFront;
        record.muiHeroPositionBits = CombatHelper::kHeroInFront;
        return record;
    }

    static constexpr uint32_t kListNameBase = 0x51570000u;

    uint32_t muiFrame = 100;
    float mfDelta = 0.1f;
    std::set<uint32_t> mDown;
    std::set<uint32_t> mUp;
    std::map<uint32_t, float> mValues;
    std::map<uint32_t, std::vector<uint8_t>> mBlocks;
    std::map<uint32_t, GLParamBlock> mParamBlocks;
    std::vector<std::unique_ptr<Target>> mTargets;
    std::vector<Posted> mPosted;
    std::unique_ptr<CombatHelper> mHelper;

private:
    bool Edge(const std::set<uint32_t>& edges, uint32_t id, uint32_t mask) const
    {
        return mask == kInputMask && edges.count(id) != 0;
    }

    struct Saved {
        APIInput* input;
        APIEngine* engine;
        APIResource* resource;
        APILogic* logic;
    };
    Saved mSaved{};
    APIInput mInput;
    APIEngine mEngine;
    APIResource mResource;
    APILogic mLogic;
    static inline decltype(APILogic::PostMessage) smPost = nullptr;
};
