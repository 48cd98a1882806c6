// Fixture of the health and stress tests: a hero object whose answers to
// the health questions the test sets, the engine-API slots the managers
// call (hero velocity, sounds, the sound state, resources) recorded, posted
// messages held until the test flushes them, and parameter blocks entered by
// name hash.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthEventManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLCurveArgs.h"

// Tests derive from this and drive real managers against partly replaced engine tables. Sends pass
// through OnSend, which records or answers some and forwards the rest; posts wait in mPosts until
// Flush. The managers keep their state in statics, so SetUp and TearDown both reset it to keep
// tests independent.
class HealthSystemFixture : public UtilityObjFixture {
public:
    using Keys = std::vector<std::pair<float, float>>;

protected:
    // The payload is a copy, because the sender's data may be gone by the time Flush delivers it.
    struct Message {
        GameObjHandle target;
        uint32_t id;
        std::vector<uint8_t> payload;
    };

    // What the hero answers (the defaults of a hero that does not reply).
    struct HeroAnswers {
        bool blocksRegen = false;
        bool blocksRegen2 = false;
        uint32_t stateFlags = 0;
        bool movingInState = true;
    };

    // The table slots are plain function pointers, so their lambdas cannot capture the fixture and
    // reach it through this pointer instead. It is null outside SetUp to TearDown, and only one
    // fixture can be active at a time.
    static HealthSystemFixture*& Current()
    {
        static HealthSystemFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        // Taken after the base SetUp and before InstallTables, so TearDown puts back the tables
        // the base fixture expects. The order must match the fields of Saved.
        mSaved = {gpAPIGameObj, gpAPILogic, gpAPIPhysic, gpAPIAudio2, gpAPIResource};
        mSavedPlayer = PlayerData::smPlayerInfo;
        mfSavedDDT = DDT::smfDDTValue;
        muiSavedDifficulty = GameManager::smuiGameplayDifficulty;
        ResetStatics();
        InstallTables();
        // The contextual action prompt's entry, answered by OnSend.
        HUDManager::ResetStatics();
        // Must follow HUDManager::ResetStatics, or the entry could be wiped again.
        HUDManager::smHudData[HUDManager::kEntryContextualAction].object = kContextualPrompt;
        // The hero is built once the replaced tables are in place. mhHero is still unset during
        // the build, so messages sent to the hero in that time are not recorded as hero messages.
        mhHero = Built("hero")->GetHandle();
        PlayerData::smPlayerInfo.mhHero = mhHero;
    }

    void TearDown() override
    {
        // Managers terminate while the replaced tables and Current() still work, since ending one
        // may send messages or stop sounds.
        for (GOGameObj* object : mManagers)
            Instance(object)->Terminate();
        HUDManager::ResetStatics();
        // The words belong to Block::words, so each parameter block drops its pointer before the
        // map is destroyed.
        for (auto& [crc, block] : mBlocks)
            block.block->mpData = nullptr;
        // The installed tables are members of this fixture, so the global pointers must leave them
        // before it is destroyed.
        gpAPIGameObj = mSaved.gameObj;
        gpAPILogic = mSaved.logic;
        gpAPIPhysic = mSaved.physic;
        gpAPIAudio2 = mSaved.audio;
        gpAPIResource = mSaved.resource;
        PlayerData::smPlayerInfo = mSavedPlayer;
        DDT::smfDDTValue = mfSavedDDT;
        GameManager::smuiGameplayDifficulty = muiSavedDifficulty;
        ResetStatics();
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    static void ResetStatics()
    {
        HealthManager::smuiCurrentHealth = 0;
        HealthManager::smuiMaxHealth = 0;
        HealthManager::smfRegenRatio = 1.0f;
        HealthManager::smbDizzy = false;
        HealthManager::smhHealthManagerHandle = kNoGameObjHandle;
        HealthManager::mInvincibility.Clear();
        HealthEventManager::muiCurrentEvent = HealthEventManager::EVENT_NONE;
        HealthEventManager::smhHealthEventManagerHandle = kNoGameObjHandle;
        HealthEventManager::mhNearDeathWarningButtonHudString = HealthEventManager::kNoHudString;
        HealthEventManager::smhCurrentActiveSound = kInvalidAudioHandle;
        PlayerManager::smfStressLevel = 0.0f;
        PlayerManager::smhMyHandle = kNoGameObjHandle;
        EmotionMatrixData::sfEmotionScore = 0.5f;
        AudioUtil::smhAudioManager = kNoGameObjHandle;
    }

    // Logic, physics and resource tables start as copies of the current ones, so slots not
    // replaced here keep their behaviour.
    void InstallTables()
    {
        mLogic = *gpAPILogic;
        // The earlier send must be kept before the slot is replaced; OnSend forwards to it and
        // would otherwise call itself without end.
        smSend = mLogic.SendMessage;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            return Current()->OnSend(target, params, id, data);
        };
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            // A post to the running object names it at once.
            const GameObjHandle to = target == kSelf ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : target;
            // Only stored here, so tests can look at posts before any handler runs. An empty
            // payload becomes a null pointer again in Flush.
            Current()->mPosts.push_back({to, id, std::vector<uint8_t>(bytes, bytes + length)});
        };
        gpAPILogic = &mLogic;

        mPhysic = *gpAPIPhysic;
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& out) { out = Current()->mVelocity; };
        gpAPIPhysic = &mPhysic;

        // This table is not copied from the current one: apart from the five slots set below, it
        // holds what FillNotInit puts there.
        mAudio.FillNotInit();
        mAudio.SetGameState = [](uint32_t group, uint32_t state) { Current()->mGameStates.push_back({group, state}); };
        mAudio.StopHandle = [](ADAPIStopHandleType type, AudioHandle handle, float fade,
                               ADAPICurveInterpolation curve) {
            Current()->mAudioCalls.push_back(
                {"stop", handle, static_cast<uint32_t>(type), fade, static_cast<uint32_t>(curve)});
        };
        mAudio.TriggerEvent = [](GameObjHandle owner, GetObjParams*, uint32_t, ResourceHandle event, GameObjHandle,
                                 GetObjParams*, uint32_t flags) -> AudioHandle {
            // Each sound gets a new handle, the first being 101, so a later stop or pause in
            // mAudioCalls can be matched to its play.
            const AudioHandle handle = ++Current()->muiNextSound;
            Current()->mAudioCalls.push_back({"play", handle, event, 0.0f, flags});
            EXPECT_EQ(owner, Current()->mhHero);
            return handle;
        };
        mAudio.PauseHandle = [](bool pause, AudioHandle handle, float fade, ADAPICurveInterpolation curve) {
            Current()->mAudioCalls.push_back(
                {pause ? "pause" : "resume", handle, 0, fade, static_cast<uint32_t>(curve)});
        };
        mAudio.GetDestinationBusForEvent = [](ResourceHandle) -> uint32_t { return kBus; };
        gpAPIAudio2 = &mAudio;

        mResource = *gpAPIResource;
        // A resource's handle is simply its name hash, which lets GetParamBlock look the handle up
        // in mBlocks directly. Hashes that no test registered give no resource.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_AUDIO_EVENT)
                return Current()->mAudioEvents.count(crc) != 0 ? crc : kNoResourceHandle;
            if (type == CM_RESOURCE_PARAM_BLOCK)
                return Current()->mBlocks.count(crc) != 0 ? crc : kNoResourceHandle;
            return kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            auto it = Current()->mBlocks.find(resource);
            return it != Current()->mBlocks.end() ? it->second.block.get() : nullptr;
        };
        gpAPIResource = &mResource;
    }

    uint32_t OnSend(GameObjHandle target, GetObjParams* params, uint32_t id, void* data)
    {
        if (target == kContextualPrompt && id == HUDManager::kMsgContextualAction) {
            const auto* prompt = static_cast<const HUDManager::ContextualAction_MsgData*>(data);
            // The same message shows and removes a prompt; the text value decides which list it
            // goes to.
            if (prompt->text == kNoPromptText)
                mRemovedPrompts.push_back(prompt->priority);
            else
                mPrompts.push_back({prompt->text, prompt->priority});
            return 1;
        }
        // Only recorded, with no return, so the action still goes on to the hero branch or to its
        // real target.
        if (id == TriggerUtil::kMsgDoAction && data != nullptr)
            mActions.push_back(static_cast<const ActionContext*>(data)->mpAction->muiTypeId);
        // Messages to the hero end here and do not reach the built object, even those without an
        // answer of their own.
        if (target == mhHero) {
            mHeroMessages.push_back({target, id, Bytes(id, data)});
            switch (id) {
            case HealthManager::kMsgHeroAskBlocksRegen:
                *static_cast<bool*>(data) = mAnswers.blocksRegen;
                return 1;
            case HealthManager::kMsgHeroAskBlocksRegen2:
                *static_cast<bool*>(data) = mAnswers.blocksRegen2;
                return 1;
            case HealthManager::kMsgHeroAskStateFlags:
                *static_cast<uint32_t*>(data) = mAnswers.stateFlags;
                return 1;
            case HealthManager::kMsgHeroAskMovingInState:
                *static_cast<bool*>(data) = mAnswers.movingInState;
                return 1;
            default:
                return 1;
            }
        }
        if (target == mhAudioManager && id == HealthEventManager::kMsgAudioMayPlay) {
            // The answer is written into the sender's struct. The bus must be the one
            // GetDestinationBusForEvent returned, which shows the manager asked about the event's
            // own bus.
            auto* ask = static_cast<HealthEventManager::AudioMayPlay_MsgData*>(data);
            EXPECT_EQ(ask->muiBus, kBus);
            ask->mucAllowed = mbAudioMayPlay ? 1 : 0;
            ++muiAudioAsks;
            return 1;
        }
        return smSend(target, params, id, data);
    }

    // The payload bytes of the hero messages the tests read back.
    static std::vector<uint8_t> Bytes(uint32_t id, const void* data)
    {
        // A void pointer carries no length, so only messages listed here are copied. Others keep
        // an empty payload and HeroGot reports them as -1; a test that needs another message's
        // data must add its size here.
        size_t size = 0;
        switch (id) {
        case HealthManager::kMsgHeroNearDeath:
        case HealthManager::kMsgHeroWeak:
        case HealthManager::kMsgHeroStrong:
            size = sizeof(bool);
            break;
        case HealthEventManager::kMsgHeroEvent:
            size = sizeof(uint32_t);
            break;
        default:
            break;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        return data != nullptr ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
    }

    // Delivers the held posts in order, and those they post in turn.
    void Flush()
    {
        while (!mPosts.empty()) {
            std::vector<Message> posts;
            // The batch is swapped out first because handlers may post again, and growing mPosts
            // while looping over it would invalidate the loop. New posts are delivered in the next
            // round, and the loop ends once a round posts nothing.
            posts.swap(mPosts);
            for (Message& post : posts) {
                mDelivered.push_back(post);
                // Goes straight to the earlier send, past OnSend, so a post delivered to the hero
                // appears in mDelivered and not in mHeroMessages.
                smSend(post.target, nullptr, post.id, post.payload.empty() ? nullptr : post.payload.data());
            }
        }
    }

    // The hero messages with the id, and their first payload byte (or -1).
    std::vector<int> HeroGot(uint32_t id) const
    {
        std::vector<int> got;
        for (const Message& m : mHeroMessages)
            if (m.id == id)
                got.push_back(m.payload.empty() ? -1 : m.payload[0]);
        return got;
    }

    std::vector<Message> PostsOf(uint32_t id) const
    {
        // Sees only posts still held; after Flush they are in mDelivered.
        std::vector<Message> found;
        for (const Message& m : mPosts)
            if (m.id == id)
                found.push_back(m);
        return found;
    }

    // A parameter block by name hash: the words after the 12-byte header.
    void StoreBlock(uint32_t crc, std::vector<uint32_t> fields)
    {
        std::vector<uint32_t> words = {0, 0x0B10C, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        // The first word is the size of the whole record in bytes, header included, so it is set
        // once the fields are in. The dizzy block of the trace test has 3 + 5 words and so 32
        // bytes.
        words[0] = static_cast<uint32_t>(words.size() * 4);
        Block& block = mBlocks[crc];
        // Storing under the same hash again keeps the parameter block object and swaps its words,
        // so a pointer obtained earlier from GetParamBlock sees the new values.
        if (block.block == nullptr)
            block.block = std::make_unique<GLParamBlock>();
        block.words = std::move(words);
        // Taken after the move, as the address must be that of the stored words and not of the
        // local vector.
        block.block->mpData = reinterpret_cast<BaseArgs*>(block.words.data());
    }

    static uint32_t F(float value)
    {
        uint32_t bits;
        // Copies the float's bits instead of converting its value, as the records hold floats in
        // 32-bit words: 1.0f becomes 0x3F800000.
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    // A constructed, initialised manager of the class from its argument words
    // (the header is added), state entered.
    GOGameObj* Manager(const char* className, std::vector<uint32_t> fields)
    {
        std::vector<uint32_t> words = {0, 0xA465, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        words[0] = static_cast<uint32_t>(words.size() * 4);
        // mArgs keeps the words for the life of the fixture, so the pointer given to Create stays
        // valid when further managers are added.
        mArgs.push_back(std::make_unique<std::vector<uint32_t>>(std::move(words)));
        GOGameObj* object = Object(className);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back()->data()),
                                   Instance(object)->mpParamBlock);
        // The parameter block is filled before this, so the manager can read its arguments from
        // Constructor on. The state transition comes last, so that the first Frame already runs in
        // the entered state.
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->HandleStateTransition();
        // Registers the manager for the Terminate call in TearDown.
        mManagers.push_back(object);
        return object;
    }

    // Health manager arguments: max, delay, still and moving rates, weak,
    // strong and near-death thresholds, default ratio.
    static std::vector<uint32_t> HealthArgs(uint32_t max, float delay, int32_t still, int32_t moving, float weak,
                                            float strong, float nearDeath, float ratio)
    {
        // The words are read by position, so this order must match the manager's argument record.
        return {max,          F(delay), static_cast<uint32_t>(still), static_cast<uint32_t>(moving), F(weak), F(strong),
                F(nearDeath), F(ratio)};
    }

    // The stress tuning block: six curves of {time, value} keys.
    void StoreTuning(const std::vector<Keys>& curves)
    {
        constexpr uint32_t kCurveWords = 3;
        constexpr uint32_t kFirstCurveByte = 12;
        // The table of three-word curve records comes first, zeroed, and the keys of all curves
        // follow it. Curves beyond kCurveCount are ignored, and those not given keep a key count
        // of zero.
        std::vector<uint32_t> fields(PlayerManager::kCurveCount * kCurveWords, 0);
        for (uint32_t i = 0; i < curves.size() && i < PlayerManager::kCurveCount; ++i) {
            const uint32_t curveByte = kFirstCurveByte + i * kCurveWords * 4;
            // Must be computed before this curve's keys are appended. With six curves the table
            // takes 72 bytes, so the first keys start at byte 12 + 72 = 84; two keys take 16
            // bytes, so the second curve's start at 100.
            const uint32_t keysByte = kFirstCurveByte + static_cast<uint32_t>(fields.size()) * 4;
            // The offset is not counted from the start of the block but from kuiKeyOffsetBase
            // bytes into the curve's own record. For the second curve, at byte 24, it is 100 - (24
            // + kuiKeyOffsetBase).
            fields[i * kCurveWords + 1] = keysByte - (curveByte + GLCurveArgs::kuiKeyOffsetBase);
            fields[i * kCurveWords + 2] = static_cast<uint32_t>(curves[i].size());
            for (const auto& [time, value] : curves[i])
                fields.insert(fields.end(), {F(time), F(value)});
        }
        StoreBlock(PlayerManager::kTuningBlock, fields);
    }

    // By default regeneration is slower when moving (5) than when standing (10); the run trace
    // passes its own arguments with 20 for moving.
    GOGameObj* HealthMgr(std::vector<uint32_t> fields = HealthArgs(100, 2.0f, 10, 5, 0.5f, 0.8f, 0.25f, 1.0f))
    {
        return Manager("HealthManager", std::move(fields));
    }

    // A handle no object has: the prompt entry exists only for OnSend.
    static constexpr GameObjHandle kContextualPrompt = 0x7EED0013u;
    static constexpr StringHandle kNoPromptText = 0xFFFFFFFFu;

    // What value and curveOrFlags hold depends on the call: for play, the event and the flags; for
    // stop, the stop type and the curve; for pause and resume, 0 and the curve.
    struct AudioCall {
        const char* what;
        AudioHandle handle;
        uint32_t value;
        float fade;
        uint32_t curveOrFlags;
    };

    struct Block {
        std::vector<uint32_t> words;
        std::unique_ptr<GLParamBlock> block;
    };

    static constexpr uint32_t kBus = 7;
    // Stands for the running object. PostMessage replaces it with the real handle, because by the
    // time of Flush another object, or none, may be running.
    static constexpr GameObjHandle kSelf = 0x80000001;
    static inline decltype(APILogic::SendMessage) smSend = nullptr;

    struct Saved {
        APIGameObj* gameObj;
        APILogic* logic;
        APIPhysic* physic;
        APIAudio2* audio;
        APIResource* resource;
    } mSaved{};
    PlayerDataInfo mSavedPlayer;
    float mfSavedDDT = 0.5f;
    uint32_t muiSavedDifficulty = 0;
    APILogic mLogic{};
    APIPhysic mPhysic{};
    APIAudio2 mAudio{};
    APIResource mResource{};

    GameObjHandle mhHero = kNoGameObjHandle;
    // Stays unset until a test gives it a handle; OnSend answers the audio question only for this
    // target.
    GameObjHandle mhAudioManager = kNoGameObjHandle;
    HeroAnswers mAnswers;
    BUVector3 mVelocity{0.0f, 0.0f, 0.0f};
    bool mbAudioMayPlay = true;
    uint32_t muiAudioAsks = 0;
    AudioHandle muiNextSound = 100;
    std::vector<Message> mHeroMessages;
    std::vector<Message> mPosts;
    std::vector<Message> mDelivered;
    std::vector<std::pair<uint32_t, uint32_t>> mGameStates;
    std::vector<AudioCall> mAudioCalls;
    std::vector<std::pair<StringHandle, uint32_t>> mPrompts;
    std::vector<uint32_t> mRemovedPrompts;
    std::vector<uint32_t> mActions;
    std::set<uint32_t> mAudioEvents;
    std::map<uint32_t, Block> mBlocks;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mArgs;
    std::vector<GOGameObj*> mManagers;
};
