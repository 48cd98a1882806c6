// Fixture of the checkpoint tests: the persistence manager, a listener that
// records which of a checkpoint's action lists fired, checkpoint objects
// built from argument records, recorders for the checkpoint notice and the
// save-game service's manager hand-over, and every save-data static put
// back afterwards.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "../Manager/SaveGame/SaveDataStatics.h"
#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Checkpoint/Checkpoint.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "support/writer/ParamBlockWriter.h"

// Tests may call SetUp and TearDown by hand, as the auto-save cases do, and the same fixture
// object is then used again. The collecting members are therefore cleared in SetUp. mFired,
// mBroadcasts and mSaveManagersSet keep events in order of arrival, so a test can compare whole
// sequences.
class CheckpointFixture : public UtilityObjFixture {
protected:
    // The listener's name; each action of a checkpoint's lists names the
    // list's offset in its type.
    static constexpr uint32_t kListenerHash = 0x11570;
    static constexpr uint32_t kActionTag = 0xAC000000;
    // Takes the list offset back out of an action's type: 0xAC000010 & 0xFF gives 0x10, the list
    // at 16. This holds for offsets below 256, as the tag leaves the low byte free.
    static constexpr uint32_t kOffsetMask = 0xFF;
    static constexpr uint32_t kArgsType = 0xC4EC;

    // Gives the captureless save API hooks a way to the running fixture. It returns a reference so
    // that SetUp and TearDown can assign through it.
    static CheckpointFixture*& Current()
    {
        static CheckpointFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ResetSaveDataStatics();
        mFired.clear();
        mBroadcasts.clear();
        mSaveManagersSet.clear();
        HUDManager::ResetStatics();
        // Set after ResetStatics so that the reset cannot wipe it; CheckpointHUDMessages finds the
        // element's messages by this handle.
        HUDManager::smHudData[CheckpointUtil::kHudElementCheckpoint].object = Built("CheckpointHUD")->GetHandle();
        mpPreviousSave = gpAPISaveGame;
        mSaveApi.FillNotInit();
        mSaveApi.SetLogicSaveGameMgr = [](GameObjHandle handle, GetObjParams*) {
            Current()->mSaveManagersSet.push_back(handle);
        };
        mucSaveServiceState = SGSaveGameMgrBC::STATE_NONE;
        mSaveApi.GetCurrentState = []() { return Current()->mucSaveServiceState; };
        gpAPISaveGame = &mSaveApi;
        mpPersistance = Game("PersistanceManager");
        mpListener = Built("Listener");
        Named(mpListener, kListenerHash);
        // An action adds its list offset and a reached notice adds the checkpoint id; other
        // messages are answered with 1 and leave no trace.
        Logic(mpListener)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == BaseLogic::kMsgDoAction)
                mFired.push_back(static_cast<const ActionContext*>(data)->mpAction->muiTypeId & kOffsetMask);
            if (id == CheckpointUtil::kMsgCheckpointReached)
                mBroadcasts.push_back(static_cast<const CheckpointRef*>(data)->muiCheckpointId);
            return 1;
        };
        GLAPIGameObj::AddGroupMask(mpListener->GetHandle(), nullptr, CheckpointUtil::kGroupCheckpointReached);
    }

    void TearDown() override
    {
        HUDManager::ResetStatics();
        gpAPISaveGame = mpPreviousSave;
        // Runs while Current() is still set, because the hooks go through it. The save-data
        // statics are reset after it, so whatever the teardown writes there is cleared too.
        UtilityObjFixture::TearDown();
        ResetSaveDataStatics();
        // A hook left by a test may hold a pointer to a checkpoint of that test, so it must not
        // run for the next test's objects.
        TestLogic::sOnConstruct = nullptr;
        Current() = nullptr;
    }

    // The messages waiting for the checkpoint's HUD element.
    size_t CheckpointHUDMessages() const
    {
        size_t count = 0;
        for (const GLPostedMessage* posted : Posted())
            count += posted->mhTarget == HUDManager::smHudData[CheckpointUtil::kHudElementCheckpoint].object;
        return count;
    }

    void Named(GOGameObj* object, uint32_t nameHash)
    {
        object->nameCrc = nameHash;
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, nameHash, object->GetHandle());
    }

    // Lists at 12, 16 and 48 with one action each, aimed at the listener.
    static std::vector<uint32_t> CheckpointArgs(uint32_t id, uint32_t section, uint32_t respawnValue)
    {
        romwriter::ArgsRecordWriter writer(kArgsType);
        const uint32_t lists[] = {Checkpoint::kArgRestartList, Checkpoint::kArgReachedList,
                                  Checkpoint::kArgRespawnList};
        // A list field is a 16-bit offset, counted from the field itself, and a 16-bit count. The
        // offsets stay 0 until the positions are known.
        writer.U16(0).U16(1).U16(0).U16(1);
        writer.U32(id).U32(0).U32(0).U32(section).U32(respawnValue).U32(0).U32(0);
        writer.U16(0).U16(1);
        std::vector<uint32_t> links;
        // The fixed part ends at 52 and a list entry takes 20 bytes, so the lists start at 52, 72
        // and 92 and the actions at 112.
        for (uint32_t at : lists) {
            writer.PatchU16(at, static_cast<uint16_t>(writer.Pos() - at));
            writer.U32(sizeof(GLActionArgs)).U32(kArgsType).U32(1).U32(kListenerHash);
            links.push_back(writer.Pos());
            writer.U16(0).U16(0);
        }
        // The first link is at 68 and its action at 112, so 44 is patched in. An action takes 12
        // bytes, so the next pair is 88 and 124, offset 36.
        for (size_t i = 0; i < links.size(); ++i) {
            writer.PatchU16(links[i], static_cast<uint16_t>(writer.Pos() - links[i]));
            writer.U32(BaseArgs::kHeaderSize).U32(kActionTag | lists[i]).U32(1);
        }
        const romwriter::Bytes bytes = writer.Build();
        // Rounded up to whole words, 10 bytes taking 3, and held as u32 to suit the later cast to
        // BaseArgs.
        std::vector<uint32_t> words((bytes.size() + 3) / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        return words;
    }

    // A checkpoint object named nameHash, constructed, initialised and,
    // unless asked not to, post-initialised.
    GOGameObj* MakeCheckpoint(uint32_t id, uint32_t section, uint32_t nameHash, uint32_t respawnValue = 0,
                              bool postInit = true)
    {
        // mArgs owns the record for the fixture's lifetime, so the pointer given to Create stays
        // valid when more checkpoints are added.
        mArgs.push_back(std::make_unique<std::vector<uint32_t>>(CheckpointArgs(id, section, respawnValue)));
        GOGameObj* object = Object("Checkpoint");
        Named(object, nameHash);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back()->data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        if (postInit)
            Instance(object)->PostInit();
        return object;
    }

    static Checkpoint* AsCheckpoint(GOGameObj* object) { return As<Checkpoint>(object); }

    // The u32 the checkpoint keeps in the persistence arena; 0x5EED when it
    // has no record.
    static constexpr uint32_t kNoRecord = 0x5EED;
    uint32_t StoredValue(uint32_t nameHash)
    {
        PersistanceManager::GetCommittedMemory_MsgData request{nameHash, 0, nullptr};
        Send(mpPersistance, PersistanceManager::kMsgGetCommittedMemory, &request);
        // No committed memory is reported as kNoRecord, which keeps a missing record apart from
        // one that holds 0.
        if (request.mpData == nullptr)
            return kNoRecord;
        uint32_t value = 0;
        std::memcpy(&value, request.mpData, sizeof(value));
        return value;
    }

    void FlushAll()
    {
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    // Sends the reach action to the checkpoint as level data would.
    static void ReachAction(GOGameObj* checkpoint)
    {
        // The action and its context live on the stack, so they are valid just for the length of
        // this send.
        BaseArgs action{BaseArgs::kHeaderSize, Checkpoint::kActionReach, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = &action;
        Send(checkpoint, BaseLogic::kMsgDoAction, &context);
    }

    APISaveGame mSaveApi{};
    APISaveGame* mpPreviousSave = nullptr;
    GOGameObj* mpPersistance = nullptr;
    GOGameObj* mpListener = nullptr;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mArgs;
    std::vector<uint32_t> mFired;
    std::vector<uint32_t> mBroadcasts;
    std::vector<GameObjHandle> mSaveManagersSet;
    // The job the save-game service runs, none by default.
    uint8_t mucSaveServiceState = SGSaveGameMgrBC::STATE_NONE;
};
