// Fixture of the trigger tests: argument records built field by field
// (action lists and sub-record arrays included), triggers made from them,
// a target object that records the actions it receives, a persistence
// manager, and the message queue of the streaming fixture (posts wait for
// Flush()).
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "../Streaming/StreamingObjFixture.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

// An action list as {target name, action id}.
using ActionEntries = std::vector<std::pair<uint32_t, uint32_t>>;

// One element of a sub-record array: its size, u32 fields and action lists
// at byte offsets from its start.
struct SubRecordLayout {
    uint32_t mBytes;
    std::vector<std::pair<uint32_t, uint32_t>> mFields;
    std::vector<std::pair<uint32_t, ActionEntries>> mLists;
};

inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// An argument record built word by word; what fields link to is appended
// behind everything written before.
class TriggerArgs {
public:
    static constexpr uint32_t kActionStride = 20;
    static constexpr uint32_t kRecordType = 0x7A6;
    static constexpr uint32_t kSubRecordType = 0x5B;

    explicit TriggerArgs(uint32_t fieldBytes) : mWords(fieldBytes / 4, 0)
    {
        mWords[1] = kRecordType;
        mWords[2] = 1;
        Seal();
    }

    TriggerArgs& U32(uint32_t offset, uint32_t value)
    {
        mWords[offset / 4] = value;
        return *this;
    }

    TriggerArgs& F32(uint32_t offset, float value) { return U32(offset, FloatBits(value)); }

    TriggerArgs& List(uint32_t offset, const ActionEntries& actions)
    {
        AppendList(offset / 4, actions);
        return Seal();
    }

    TriggerArgs& Records(uint32_t offset, const std::vector<SubRecordLayout>& records)
    {
        const uint32_t at = Size();
        for (const SubRecordLayout& record : records) {
            const uint32_t start = Size();
            mWords.resize(start + record.mBytes / 4, 0);
            mWords[start] = record.mBytes;
            mWords[start + 1] = kSubRecordType;
            mWords[start + 2] = 1;
            for (const auto& field : record.mFields)
                mWords[start + field.first / 4] = field.second;
        }
        uint32_t start = at;
        for (const SubRecordLayout& record : records) {
            for (const auto& list : record.mLists)
                AppendList(start + list.first / 4, list.second);
            start += record.mBytes / 4;
        }
        Link(offset / 4, at, static_cast<uint16_t>(records.size()));
        return Seal();
    }

    // A plain array of u32 values.
    TriggerArgs& Values(uint32_t offset, const std::vector<uint32_t>& values)
    {
        const uint32_t at = Size();
        mWords.insert(mWords.end(), values.begin(), values.end());
        Link(offset / 4, at, static_cast<uint16_t>(values.size()));
        return Seal();
    }

    // A plain array of u32 values linked from the field at fieldOffset of
    // element i of the sub-record array at offset (built before).
    TriggerArgs& ElementValues(uint32_t offset, unsigned i, uint32_t fieldOffset, const std::vector<uint32_t>& values)
    {
        const uint32_t link = offset / 4;
        const uint32_t first = link + (mWords[link] & 0xFFFFu) / 4;
        const uint32_t field = first + i * (mWords[first] / 4) + fieldOffset / 4;
        const uint32_t at = Size();
        mWords.insert(mWords.end(), values.begin(), values.end());
        Link(field, at, static_cast<uint16_t>(values.size()));
        return Seal();
    }

    // A sub-record array (fields only) linked from the field at fieldOffset
    // of element i of the sub-record array at offset (built before).
    TriggerArgs& ElementRecords(uint32_t offset, unsigned i, uint32_t fieldOffset,
                                const std::vector<SubRecordLayout>& records)
    {
        const uint32_t link = offset / 4;
        const uint32_t first = link + (mWords[link] & 0xFFFFu) / 4;
        const uint32_t field = first + i * (mWords[first] / 4) + fieldOffset / 4;
        const uint32_t at = Size();
        for (const SubRecordLayout& record : records) {
            const uint32_t start = Size();
            mWords.resize(start + record.mBytes / 4, 0);
            mWords[start] = record.mBytes;
            mWords[start + 1] = kSubRecordType;
            mWords[start + 2] = 1;
            for (const auto& entry : record.mFields)
                mWords[start + entry.first / 4] = entry.second;
        }
        Link(field, at, static_cast<uint16_t>(records.size()));
        return Seal();
    }

    // A zero-terminated text reached through a u16 offset at offset.
    TriggerArgs& Text(uint32_t offset, const std::string& text)
    {
        const uint32_t at = Size();
        std::vector<uint32_t> words((text.size() + 4) / 4, 0);
        std::memcpy(words.data(), text.data(), text.size());
        mWords.insert(mWords.end(), words.begin(), words.end());
        mWords[offset / 4] = (at - offset / 4) * 4;
        return Seal();
    }

    const BaseArgs* Args() const { return reinterpret_cast<const BaseArgs*>(mWords.data()); }

private:
    uint32_t Size() const { return static_cast<uint32_t>(mWords.size()); }

    void AppendList(uint32_t field, const ActionEntries& actions)
    {
        const uint32_t at = Size();
        for (const auto& action : actions)
            mWords.insert(mWords.end(), {kActionStride, kSubRecordType, 1, action.first, 0});
        for (size_t i = 0; i < actions.size(); ++i) {
            const uint32_t link = at + static_cast<uint32_t>(i) * (kActionStride / 4) + 4;
            mWords[link] = (Size() - link) * 4;
            mWords.insert(mWords.end(), {12, actions[i].second, 1});
        }
        Link(field, at, static_cast<uint16_t>(actions.size()));
    }

    void Link(uint32_t field, uint32_t at, uint16_t count)
    {
        mWords[field] = ((at - field) * 4) | (static_cast<uint32_t>(count) << 16);
    }

    TriggerArgs& Seal()
    {
        mWords[0] = Size() * 4;
        return *this;
    }

    std::vector<uint32_t> mWords;
};

class TriggerFixture : public StreamingObjFixture {
protected:
    static constexpr uint32_t kTarget = 0x7A7;
    static constexpr uint32_t kTriggerName = 0x7100;
    static constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;

    static TriggerFixture*& Self()
    {
        static TriggerFixture* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        StreamingObjFixture::SetUp();
        Self() = this;
        // Posts to "the running logic" name the object at the time of the post.
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            const GameObjHandle resolved = target == kSelf ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : target;
            Self()->Queue(resolved, id, data, length, 0);
        };
        mSaved = {GameManager::smuiSpawnStatus,        GameManager::smkFlowType,
                  GameManager::smRescueChoice,         GameManager::smTaskComplete,
                  GameManager::smuiGameplayDifficulty, GameManager::smuiLowestGameplayDifficultyUsed,
                  MathUtil::smRandGen.GetState(),      PlayerData::smHeroPos,
                  PlayerData::smuiHeroStateFlags};
        mpTarget = Recorder("target", kTarget);
        Logic(mpTarget)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == TriggerUtil::kMsgDoAction) {
                const auto* context = static_cast<const ActionContext*>(data);
                mFired.push_back(context->mpAction->muiTypeId);
                mSenders.push_back(context->mhSender);
            }
            return 1u;
        };
    }

    void TearDown() override
    {
        GameManager::smuiSpawnStatus = mSaved.spawnStatus;
        GameManager::smkFlowType = mSaved.flowType;
        GameManager::smRescueChoice = mSaved.rescueChoice;
        GameManager::smTaskComplete = mSaved.tasks;
        GameManager::smuiGameplayDifficulty = mSaved.difficulty;
        GameManager::smuiLowestGameplayDifficultyUsed = mSaved.lowestDifficulty;
        MathUtil::smRandGen.SetSeed(mSaved.seed);
        PlayerData::smHeroPos = mSaved.heroPos;
        PlayerData::smuiHeroStateFlags = mSaved.heroStateFlags;
        StreamingObjFixture::TearDown();
        PersistanceManager::smhMyHandle = kNoGameObjHandle;
        Self() = nullptr;
    }

    // A constructed, initialised trigger of the class with the record;
    // PostInit too unless told otherwise.
    GOGameObj* MakeTrigger(const char* className, const TriggerArgs& args, uint32_t name = kTriggerName,
                           bool postInit = true)
    {
        mRecords.push_back(args);
        GOGameObj* object = Object(className);
        Name(object, name, "trigger");
        gpParamBlockMgrPtr->Create(mRecords.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        if (postInit)
            Instance(object)->PostInit();
        return object;
    }

    // The persistence manager, reached through its static handle.
    GOGameObj* Persistence()
    {
        GOGameObj* manager = Game("PersistanceManager");
        return manager;
    }

    // Delivers the action (with a u32 field at +12) from the sender; the
    // trigger's answer.
    static uint32_t Act(GOGameObj* trigger, uint32_t action, uint32_t field = 0,
                        GameObjHandle sender = kNoGameObjHandle)
    {
        uint32_t record[4] = {16, action, 1, field};
        ActionContext context(sender, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        return Send(trigger, TriggerUtil::kMsgDoAction, &context);
    }

    // The actions the target received since the last call.
    std::vector<uint32_t> Fired()
    {
        std::vector<uint32_t> fired;
        fired.swap(mFired);
        return fired;
    }

    static bool IsOn(GOGameObj* object) { return GLAPIGameObj::IsActive(object->GetHandle(), nullptr); }
    static uint32_t Groups(GOGameObj* object) { return GLAPIGameObj::GetGroupMask(object->GetHandle(), nullptr); }

    struct Saved {
        uint8_t spawnStatus;
        uint32_t flowType;
        uint32_t rescueChoice;
        uint64_t tasks;
        uint32_t difficulty;
        uint32_t lowestDifficulty;
        uint32_t seed;
        BXMatrix4 heroPos;
        uint32_t heroStateFlags;
    } mSaved{};
    GOGameObj* mpTarget = nullptr;
    std::deque<TriggerArgs> mRecords;
    std::vector<uint32_t> mFired;
    std::vector<GameObjHandle> mSenders;
};
