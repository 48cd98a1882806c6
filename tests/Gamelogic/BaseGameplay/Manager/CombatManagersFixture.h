// Fixture of the combat, alert, detection and multi-target manager tests:
// recorder objects for the hero and the listener managers, enemies that
// answer the bank request with a bank of the test (EnemyStandIn), every
// message sent or posted logged with its payload, and posts held until the
// test flushes them.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/MultiTargetManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"

// Hooks the engine by swapping gpAPILogic and gpAPICamera for edited copies of their function
// tables. The hooks are lambdas without captures, so they reach the test through Current(), which
// allows one live fixture at a time. Sends are logged and delivered at once; posts wait in mPosts
// until Flush().
class CombatManagersFixture : public UtilityObjFixture {
protected:
    // A payload of a sent message is kept only when its id has a size in mPayloadSizes; a posted
    // one is kept whole, because a post carries its length.
    struct Message {
        GameObjHandle target;
        uint32_t id;
        std::vector<uint8_t> payload;
        bool posted;
    };

    static CombatManagersFixture*& Current()
    {
        static CombatManagersFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        // Has to be set before any hooked call, since the hooks dereference it unchecked.
        Current() = this;
        // The pointers are saved before InstallTables() redirects them to members of this fixture,
        // which die with the test.
        mpSavedLogic = gpAPILogic;
        mpSavedCamera = gpAPICamera;
        mSavedPlayer = PlayerData::smPlayerInfo;
        mSavedHeroPos = PlayerData::smHeroPos;
        mhSavedAlertSlot = Managers::smManagers[Managers::MANAGER_ALERT];
        ResetStatics();
        InstallTables();
        mhHero = Recorder("hero");
        PlayerData::smPlayerInfo.mhHero = mhHero;
        SetHeroPos(BXVector3(0.0f, 0.0f, 0.0f));
    }

    void TearDown() override
    {
        // Managers go first, while the hooks and Current() are still in place, so that anything
        // they send on the way out is still handled.
        for (GOGameObj* object : mManagers)
            Instance(object)->Terminate();
        gpAPILogic = mpSavedLogic;
        gpAPICamera = mpSavedCamera;
        PlayerData::smPlayerInfo = mSavedPlayer;
        PlayerData::smHeroPos = mSavedHeroPos;
        Managers::smManagers[Managers::MANAGER_ALERT] = mhSavedAlertSlot;
        // Clears the enemy table again, because its entries point to banks owned by this fixture.
        ResetStatics();
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // Manager state lives in statics that survive from test to test, so it is cleared both before
    // and after each one. A derived fixture can override this to clear more.
    virtual void ResetStatics()
    {
        CombatTableManager::smEnemiesArray.Clear();
        CombatTableManager::smhCombatTableManager = kNoGameObjHandle;
        MultiTargetManager::mTargets.Clear();
        MultiTargetManager::smhMyHandle = kNoGameObjHandle;
    }

    void InstallTables()
    {
        // Starts from a full copy, so functions that are not replaced below keep working as
        // before.
        mLogic = *gpAPILogic;
        smSend = mLogic.SendMessage;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            // Logged before delivery, so messages sent by the receiver while it handles this one
            // come later in mLog.
            Current()->mLog.push_back({target, id, Current()->Bytes(id, data), false});
            if (id == TriggerUtil::kMsgDoAction && data != nullptr)
                Current()->mActions.push_back(static_cast<const ActionContext*>(data)->mpAction->muiTypeId);
            return smSend(target, params, id, data);
        };
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            // The self handle is resolved at post time; by the time of the flush, another object
            // or none would be the current one.
            const GameObjHandle to = target == kSelf ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : target;
            // The bytes are copied because the poster's data may be gone when the message is
            // delivered.
            Current()->mPosts.push_back({to, id, std::vector<uint8_t>(bytes, bytes + length), true});
        };
        gpAPILogic = &mLogic;
        mCamera = *gpAPICamera;
        mCamera.WorldToScreen = [](GameObjHandle lens, GetObjParams*, const BUVector3& pos, uint32_t,
                                   BUVector3& screen) {
            // Records which lens and position were asked for and answers with mScreen, whatever
            // the position.
            Current()->mProjected.push_back({lens, pos});
            screen = Current()->mScreen;
        };
        gpAPICamera = &mCamera;
    }

    // The payload bytes of the messages the tests read back, by id.
    std::vector<uint8_t> Bytes(uint32_t id, const void* data) const
    {
        // A send passes a bare pointer without a length, so the size must come from mPayloadSizes.
        // An id that is not listed there is logged with an empty payload.
        auto it = mPayloadSizes.find(id);
        if (data == nullptr || it == mPayloadSizes.end())
            return {};
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + it->second);
    }

    // Delivers the held posts in order, and those they post in turn.
    void Flush()
    {
        while (!mPosts.empty()) {
            std::vector<Message> posts;
            // Receivers may post while the batch is being delivered. Swapping the batch out keeps
            // those pushes from invalidating the loop and leaves them for the next round. A
            // receiver that posts again on every delivery would keep this running forever.
            posts.swap(mPosts);
            // Goes straight to the original send, so a flushed post does not appear in mLog, while
            // messages its receiver sends do.
            for (Message& post : posts)
                smSend(post.target, nullptr, post.id, post.payload.empty() ? nullptr : post.payload.data());
        }
    }

    // An object that logs what it gets and answers nothing.
    GameObjHandle Recorder(const char* name)
    {
        GOGameObj* object = Built(name);
        mNames[object->GetHandle()] = name;
        return object->GetHandle();
    }

    // EnemyStandIn: an enemy answering the combat table's bank request with
    // a bank at the position, or with none.
    GameObjHandle Enemy(const char* name, const BXVector3& pos, bool withBank = true)
    {
        GOGameObj* object = Built(name);
        const GameObjHandle handle = object->GetHandle();
        mNames[handle] = name;
        AIBaseKnowledgeBank* bank = nullptr;
        if (withBank) {
            // The address is handed out to the combat table and to the lambda below, which works
            // because a deque does not move its elements when it grows at the end.
            bank = &mBanks.emplace_back();
            bank->mvPosition = pos;
            bank->mhOwner = handle;
        }
        Logic(object)->mOnMessage = [bank](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CombatTableManager::kMsgAskBank && data != nullptr)
                *static_cast<AIBaseKnowledgeBank**>(data) = bank;
            return 1;
        };
        return handle;
    }

    // Returns the live bank the table also points to, so writing its position moves the enemy
    // without registering it again. Null for an enemy made without a bank.
    AIBaseKnowledgeBank* BankOf(GameObjHandle enemy)
    {
        for (AIBaseKnowledgeBank& bank : mBanks)
            if (bank.mhOwner == enemy)
                return &bank;
        return nullptr;
    }

    static void SetHeroPos(const BXVector3& pos) { PlayerData::smHeroPos.SetTranslation(pos); }

    // A constructed, initialised manager from its argument words (the
    // header is added), its state entered.
    GOGameObj* Manager(const char* className, std::vector<uint32_t> fields = {})
    {
        std::vector<uint32_t> words = {0, 0xA465, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        // The first word is the size of the whole block in bytes, header included: 12 without
        // fields, 32 with five.
        words[0] = static_cast<uint32_t>(words.size() * 4);
        mArgs.push_back(std::make_unique<std::vector<uint32_t>>(std::move(words)));
        GOGameObj* object = Object(className);
        // The parameter block is created before Constructor() and Init(), so both can read their
        // arguments from it.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back()->data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->HandleStateTransition();
        mManagers.push_back(object);
        return object;
    }

    // Argument fields: one action list per id (0: an empty list) from byte
    // 12 on, then the extra words, then the actions, each aimed at the
    // object that fires it.
    static std::vector<uint32_t> ListFields(const std::vector<uint32_t>& actionIds,
                                            const std::vector<uint32_t>& extra = {})
    {
        // Lists start right after the three header words that Manager() adds, so these offsets
        // hold only for fields passed to it.
        constexpr uint32_t kFirstField = 12;
        constexpr uint32_t kActionSize = 20;
        // Distance from the word that holds it to the record: the word sits at byte 16 of the
        // action and the record starts at byte 20.
        constexpr uint32_t kActionToRecord = 4;
        constexpr uint32_t kRecordSize = 12;
        std::vector<uint32_t> fields(actionIds.size(), 0);
        fields.insert(fields.end(), extra.begin(), extra.end());
        for (size_t i = 0; i < actionIds.size(); ++i) {
            if (actionIds[i] == 0)
                continue;
            // Offsets are relative to the list's own word. With five lists and no extra words, the
            // first action lands at byte 12 + 5 * 4 = 32 and its list word is at 12, giving 20.
            // The first action adds eight words, so the second lands at 64 and, seen from byte 16,
            // gives 48. The offset has to fit in the low 16 bits, below the 1 in the upper half.
            const uint32_t actionByte = kFirstField + static_cast<uint32_t>(fields.size()) * 4;
            const uint32_t listByte = kFirstField + static_cast<uint32_t>(i) * 4;
            fields[i] = (actionByte - listByte) | (1u << 16);
            fields.insert(fields.end(), {kActionSize, 0xAC7, 1, GLActionArgs::kTargetSelf, kActionToRecord, kRecordSize,
                                         actionIds[i], 1});
        }
        return fields;
    }

    // The names of the recorders that got the message, in order (messages to
    // other objects or to -1 are left out).
    std::vector<std::string> Got(uint32_t id) const
    {
        std::vector<std::string> names;
        for (const Message& m : mLog) {
            if (m.id != id)
                continue;
            auto it = mNames.find(m.target);
            if (it != mNames.end())
                names.push_back(it->second);
        }
        return names;
    }

    // The first payload byte of each message with the id to the target.
    std::vector<int> Bools(GameObjHandle target, uint32_t id) const
    {
        std::vector<int> values;
        for (const Message& m : mLog)
            if (m.target == target && m.id == id)
                values.push_back(m.payload.empty() ? -1 : m.payload[0]);
        return values;
    }

    std::vector<Message> Of(GameObjHandle target, uint32_t id) const
    {
        std::vector<Message> found;
        for (const Message& m : mLog)
            if (m.target == target && m.id == id)
                found.push_back(m);
        return found;
    }

    static constexpr GameObjHandle kSelf = 0x80000001;
    // Static so that the hooks can call it without a capture.
    static inline decltype(APILogic::SendMessage) smSend = nullptr;

    APILogic* mpSavedLogic = nullptr;
    APICamera* mpSavedCamera = nullptr;
    PlayerDataInfo mSavedPlayer;
    BXMatrix4 mSavedHeroPos;
    GameObjHandle mhSavedAlertSlot = kNoGameObjHandle;
    APILogic mLogic{};
    APICamera mCamera{};

    GameObjHandle mhHero = kNoGameObjHandle;
    BUVector3 mScreen{0.5f, 0.5f, 1.0f};
    std::vector<std::pair<GameObjHandle, BUVector3>> mProjected;
    // A test has to enter an id here before the message is sent, or its payload is not logged.
    std::map<uint32_t, size_t> mPayloadSizes;
    std::map<GameObjHandle, std::string> mNames;
    std::deque<AIBaseKnowledgeBank> mBanks;
    std::vector<Message> mLog;
    std::vector<uint32_t> mActions;
    std::vector<Message> mPosts;
    // Each block has its own allocation, so the address given to the parameter block manager stays
    // valid when more managers are added.
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mArgs;
    // Terminated by TearDown(). A test that terminates a manager itself must take it out of here.
    std::vector<GOGameObj*> mManagers;
};
