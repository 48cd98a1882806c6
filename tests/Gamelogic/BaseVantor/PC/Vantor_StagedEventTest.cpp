// The staged event on a fixture "stage": an event object whose argument
// record lists staged and custom layers (plain, transition, mash and dodge
// blocks), carried by the object-side module, which hands the hero module
// to the hero. Messages the module posts to itself are delivered by the
// test, as the next flush would; presses come from a scripted pad.
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ArgRecord.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Object/StagedEvent.h"
#include "Gamelogic/BaseVantor/Object/StagedEventArgs.h"
#include "Gamelogic/BaseVantor/Object/StagedEventModule.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/Vantor_StagedEvent.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLLogicRegistry.h"
#include "support/EngineFamilies.h"

namespace Vantor_StagedEventTest_cpp {

using M = Vantor_StagedEvent;
using A = ParamDescBlocks::StagedEventArgs;
using Owner = StagedEventModule<StagedEvent>;

// An eighth of a second is exact in binary, so sums of frames carry no rounding: four frames make
// exactly 0.5 s, the boundary the idle test of the progressive mash relies on.
constexpr float kFrame = 0.125f;
constexpr uint32_t kStageName = 0x9D5A0001;
constexpr uint32_t kCameraManager = 0x9D5A0002;
constexpr uint32_t kPromptsName = 0x9D5A0003;
constexpr uint32_t kSuccessRecorder = 0x9D5A0010;
constexpr uint32_t kFailureRecorder = 0x9D5A0011;
// SetUp makes recorders for layers 0 to 3 only. A test that counts end actions of a higher layer
// has to add its recorder there first, because Actions looks the name up with at().
constexpr uint32_t kEndRecorder = 0x9D5A0020; // + layer
constexpr uint32_t kPressRecorder = 0x9D5A0030;
constexpr uint32_t kPropName = 0x9D5A0040; // + prop
constexpr uint32_t kRecordType = 0x5C0D0001;
constexpr uint32_t kActionId = 0x5C0D00A1;
constexpr uint32_t kBaseSize = 48;
constexpr uint32_t kTransitionSize = 60;
constexpr uint32_t kMashSize = 92;
constexpr uint32_t kDodgeSize = 24;
constexpr uint32_t kObjectSize = 32;
constexpr uint32_t kNone = A::kNone;

// Cues name themselves: the fake resource table resolves a name to itself.
constexpr uint32_t LayerCue(uint32_t layer)
{
    // Layer cues share the low range with the object cues, which start at 0x40. Both have to stay
    // below 0x100, where the idle cue begins, or Played could no longer tell them apart.
    return 0x0C0D0000u + layer;
}
constexpr uint32_t kIdleCue = 0x0C0D0100u;
constexpr uint32_t kCustomCue = 0x0C0D0200u;
constexpr uint32_t kDodgeCue = 0x0C0D0300u;

// An event record: its staged and custom layer lists and the blocks.
class EventRecord {
public:
    // The fixed fields come first and every block is appended behind them, so blocks are addressed
    // by their byte offset in the record. Success and failure report to two different recorders,
    // which lets a test tell the outcomes apart by counting messages.
    EventRecord() : mRecord(kRecordType, A::kFieldsEnd)
    {
        mRecord.SetActions(A::kSuccessActions, kSuccessRecorder, kActionId);
        mRecord.SetActions(A::kFailureActions, kFailureRecorder, kActionId);
    }
    // Returns the offset of the new block, not a pointer, since List and Objects need offsets to
    // link blocks together. The layer number picks both the cue and the recorder of the end
    // actions.
    uint32_t Base(uint32_t layer)
    {
        const uint32_t at = mRecord.Append(kBaseSize, A::kBlockBase);
        Head(at, layer);
        return at;
    }
    // Serves both the staged and the custom form, chosen by type. A nonzero returns sends the
    // event back to its staged layer when the cue ends, and keep decides whether the mash progress
    // survives that return.
    uint32_t Transition(uint32_t type, uint32_t cue, uint32_t returns, uint32_t keep)
    {
        const uint32_t at = mRecord.Append(kTransitionSize, type);
        // Head writes the cue of layer 0 first, so it must run before the caller's cue is set,
        // otherwise that cue would be overwritten. The end actions stay those of layer 0.
        Head(at, 0);
        mRecord.Set<uint32_t>(at + A::kLayerCue, cue);
        mRecord.Set<uint32_t>(at + A::kTransitionReturn, returns);
        mRecord.Set<uint32_t>(at + A::kTransitionKeepProgress, keep);
        return at;
    }
    // Passing kNone as idle gives a layer that starts mashing at once and has no idle state to
    // fall back to. Each accepted press is counted through the press recorder.
    uint32_t Mash(uint32_t type, uint32_t layer, uint32_t idle)
    {
        const uint32_t at = mRecord.Append(kMashSize, type);
        Head(at, layer);
        mRecord.Set<uint32_t>(at + A::kMashIdleCue, idle);
        mRecord.SetActions(at + A::kMashPressActions, kPressRecorder, kActionId);
        return at;
    }
    // The two branches are complete transition blocks of their own, appended behind the dodge
    // block. A branch whose cue is kNone counts as absent.
    uint32_t Dodge(uint32_t cueA, uint32_t cueB)
    {
        const uint32_t at = mRecord.Append(kDodgeSize, A::kBlockDodge);
        const uint32_t a = Transition(A::kBlockTransition, cueA, 0, 0);
        const uint32_t b = Transition(A::kBlockTransition, cueB, 0, 0);
        // Branch links are 16-bit distances measured from the field that holds them, not from the
        // start of the block or record. Appending the dodge block before its branches keeps both
        // distances positive.
        mRecord.Set<uint16_t>(at + A::kDodgeA, static_cast<uint16_t>(a - (at + A::kDodgeA)));
        mRecord.Set<uint16_t>(at + A::kDodgeB, static_cast<uint16_t>(b - (at + A::kDodgeB)));
        return at;
    }
    // The objects a block animates, one per name.
    void Objects(uint32_t block, uint32_t field, const std::vector<uint32_t>& names, uint32_t form)
    {
        uint32_t first = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            const uint32_t at = mRecord.Append(kObjectSize, form);
            // Only the first offset is kept, because the array is stored as start and count. With
            // no names it stays 0 and the count is 0 as well.
            first = i == 0 ? at : first;
            mRecord.Set<uint32_t>(at + A::kObjectName, names[i]);
            mRecord.Set<uint32_t>(at + A::kObjectCue, LayerCue(0x40 + static_cast<uint32_t>(i)));
            mRecord.Set<uint32_t>(at + A::kObjectSlot, kNone);
            mRecord.Set<uint32_t>(at + A::kObjectAdditiveCue, kNone);
            mRecord.Set<uint32_t>(at + A::kObjectIdleCue, kNone);
        }
        mRecord.SetArray(block + field, first, static_cast<uint16_t>(names.size()));
    }
    // Writes a table of 16-bit links and then points the list field at it. The blocks must already
    // exist when this runs; the braced lists in the tests guarantee that, as their elements are
    // evaluated before the call.
    void List(uint32_t field, const std::vector<uint32_t>& blocks)
    {
        const uint32_t bytes = static_cast<uint32_t>(blocks.size() * sizeof(uint16_t));
        // The table size is rounded up to four bytes and never drops below a record header. Three
        // blocks need 6 bytes, and (6 + 3) with the low two bits cleared gives 8.
        const uint32_t table = mRecord.Append(std::max<uint32_t>(BaseArgs::kHeaderSize, (bytes + 3u) & ~3u));
        // Both the entries and the link to the table are distances from the list field, not from
        // the table. A block at offset 200 listed in a field at offset 40 is stored as 160.
        for (size_t i = 0; i < blocks.size(); ++i)
            mRecord.Set<uint16_t>(table + static_cast<uint32_t>(i * sizeof(uint16_t)),
                                  static_cast<uint16_t>(blocks[i] - field));
        mRecord.Set<uint16_t>(field + A::kListCount, static_cast<uint16_t>(blocks.size()));
        mRecord.Set<uint16_t>(field + A::kListTable, static_cast<uint16_t>(table - field));
    }
    ArgRecord& Record() { return mRecord; }
    const A* Args() const { return static_cast<const A*>(mRecord.Args()); }

private:
    // Writes the part that base, transition and mash blocks have in common. The dodge block does
    // not use it, since its cues and end actions sit in its two branches.
    void Head(uint32_t at, uint32_t layer)
    {
        mRecord.Set<uint32_t>(at + A::kLayerCue, LayerCue(layer));
        mRecord.SetActions(at + A::kLayerEndActions, kEndRecorder + layer, kActionId);
    }
    ArgRecord mRecord;
};

// The scripted pad: the mash input pressed on this frame or not.
struct StagedPad {
    // The input callback set in SetUp captures nothing and so cannot reach the fixture, which is
    // why the pad state is static. Frame raises the press for a single update and lowers it again.
    static inline bool sbPressed = false;
    static inline uint32_t suiInput = 0;
};

// Stands in for the runtime around the module: it owns the object side, the hero and the message
// log, and each test drives state switches, frames and message delivery by hand. Nothing the
// module requests or posts takes effect until Switch or Flush is called.
class StagedEventTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the other members and destroyed after them.
    EngineFamilies mFamilies;

    void SetUp() override
    {
        mpHero = std::make_unique<FakeHero>();
        // The player record is global, so code that asks for the hero finds the fixture's own.
        // Flush relies on the same handle to recognise messages the module sent to itself.
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        mhStage = Make(kStageName, GAMEOBJ_3DOBJ);
        mhPrompts = Make(kPromptsName, GAMEOBJ_BASE);
        // The prompt handle is a static of the HUD class. The old value is kept so that TearDown
        // can put it back for the tests that follow.
        mSavedPrompts = HUDButtonPrompts::smhMyHandle;
        HUDButtonPrompts::smhMyHandle = mhPrompts;
        // One object per kind of action: an action message is identified by the object it was sent
        // to, so every recorder needs a distinct name and handle.
        for (uint32_t name : {kSuccessRecorder, kFailureRecorder, kPressRecorder, kEndRecorder, kEndRecorder + 1,
                              kEndRecorder + 2, kEndRecorder + 3})
            mRecorders[name] = Make(name, GAMEOBJ_BASE);
        // Questions sent to the stage are answered by the real owner module. On activation the
        // hero module asks it for the start kind and layer, so without this route it would not
        // know which layer to begin with.
        mWorld.mAnswers[mhStage] = [this](uint32_t id, void* data) { return mOwner.HandleMessage(id, data); };
        // The log needs to know how many bytes each of these messages carries, as their payloads
        // arrive as bare pointers. The sizes must match the types the tests later read back with
        // PayloadAs, such as one byte for the success flag.
        mWorld.mSendSizes[Vantor::kMsgHandModule] = sizeof(BaseModule*);
        mWorld.mSendSizes[M::kMsgEventEnded] = 1;
        mWorld.mSendSizes[HUDButtonPrompts::kMsgSetPrompt] = sizeof(HUDButtonPromptData);
        mWorld.mSendSizes[HUDButtonPrompts::kMsgRemovePrompt] = sizeof(uint32_t);
        mpSavedInput = gpAPIInput;
        mInput.FillNotInit();
        // Reports the scripted state whatever input is asked for, and remembers the index that was
        // asked.
        mInput.IsInputDown = [](uint32_t index, uint32_t) {
            StagedPad::suiInput = index;
            return StagedPad::sbPressed;
        };
        gpAPIInput = &mInput;
        mpSavedHUD = gpAPIHUD;
        mHUD.FillNotInit();
        // A name serves as its own string handle, so the text in a prompt message can be compared
        // directly with the name the module looked up.
        mHUD.FindStringFromCRC = [](uint32_t name) -> StringHandle { return name; };
        gpAPIHUD = &mHUD;
        StagedPad::sbPressed = false;
    }

    // Both API tables are members of the fixture, so leaving the global pointers on them would
    // make them dangle once the fixture is destroyed.
    void TearDown() override
    {
        gpAPIInput = mpSavedInput;
        gpAPIHUD = mpSavedHUD;
        HUDButtonPrompts::smhMyHandle = mSavedPrompts;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
    }

    // Enters the object both as an object and under its type and name, because event data refers
    // to objects by name while messages go to handles. The active flags are set before it is
    // registered.
    static GameObjHandle Make(uint32_t name, GameObjectTypes_e type)
    {
        auto* object = new GOGameObj(name, type);
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(type, name, object->GetHandle());
        return object->GetHandle();
    }

    // The object starts the event and the hero switches the module on.
    M& Begin(EventRecord& record, uint8_t kind = Owner::kStartStaged, uint32_t layer = 0)
    {
        // The owner is bound to the fixture's copy, so the argument data outlives the test's local
        // record. Changes made to that local record after Begin do not reach the module, and a
        // second Begin replaces the copy.
        mRecord = record;
        mOwner.Bind(mhStage, mRecord.Args());
        mOwner.Start(kind, layer);
        M* module = mOwner.GetHeroModule();
        EXPECT_NE(module, nullptr);
        module->RegisterOwner(&**mpHero, nullptr, FakeHero::kSelf);
        mpHero->Run(module);
        // The owner hands out the same module for every start, so in tests that loop over cases it
        // still holds the state of the previous run. Clearing it keeps the first Switch from
        // running that state's exit.
        module->GetStateInfo(0)->muiCurrentState = BaseObject::kNoState;
        LogicModuleEnabled_MsgData enabled{nullptr};
        module->Activate(enabled);
        // Activation only requests a state. Without this step the module would have no current
        // state to update.
        Switch(*module);
        return *module;
    }
    // Deactivation comes first, while the module is still the one the hero runs. The outcome
    // actions and the ended message are checked after this call.
    void End(M& module)
    {
        LogicModuleDisabled_MsgData disabled{nullptr};
        module.Deactivate(disabled);
        mpHero->Run(nullptr);
    }

    // Carries out a pending state request of the main layer as the runtime
    // does: the old state's exit, then the new one's entry.
    static void Switch(BaseObject& module)
    {
        BaseObjectStateInfo* info = module.GetStateInfo(0);
        const uint32_t next = info->muiNextState;
        if (next == BaseObject::kNoState)
            return;
        const uint32_t previous = info->muiCurrentState;
        // The request is cleared before the handlers run, so one made inside an exit or entry
        // stays pending for the next Switch. Clearing it afterwards would lose that request.
        info->muiNextState = BaseObject::kNoState;
        // The exit receives the state being entered, and the layer still reports the old state
        // while it runs. That lets a handler behave differently depending on where the module is
        // going.
        if (const BaseObjectStateEntry* entry = module.GetStateEntry(previous); entry != nullptr && entry->mExit)
            (module.*(entry->mExit))(next);
        // A special state has an entry but is not something the layer can stay in, so its entry
        // runs with the layer already set to no state. An ordinary state is made current before
        // its own entry runs.
        info->muiCurrentState =
            static_cast<uint16_t>(next >= BaseObject::kFirstSpecialState ? BaseObject::kNoState : next);
        if (const BaseObjectStateEntry* entry = module.GetStateEntry(next); entry != nullptr && entry->mEnter)
            (module.*(entry->mEnter))(previous);
    }
    // One runtime frame: the current state is updated with the pad set, then a requested state is
    // carried out. A state entered here gets its first update on the following frame.
    static void Frame(M& module, bool pressed, float dt = kFrame)
    {
        StagedPad::sbPressed = pressed;
        FakeHero::Update(module, module.GetCurrentState(0), dt);
        // The press is released before the switch, so an entry handler that reads the pad does not
        // see the press that caused the change.
        StagedPad::sbPressed = false;
        Switch(module);
    }
    // Tells the module which animation finished and carries out a state it requests in response.
    // What the module posts because of it stays in the log until Flush.
    void EndAnim(M& module, ResourceHandle anim)
    {
        AnimCueEnd_MsgData end;
        end.muiEndedAnim = anim;
        module.HandleAnimEnd(&end);
        Switch(module);
    }
    // Delivers what the module posted to the hero with that id, as the
    // next flush would; the count delivered.
    uint32_t Flush(M& module, uint32_t id)
    {
        // Matching messages are taken out of the log before any is delivered. A handler may post
        // more, which would upset the iteration, and a message posted during delivery waits for
        // the next call, as it would in the engine.
        std::vector<FakeHeroWorld::Message> posted;
        for (auto it = mWorld.mMessages.begin(); it != mWorld.mMessages.end();) {
            if (it->id == id && it->to == FakeHero::kSelf) {
                posted.push_back(*it);
                it = mWorld.mMessages.erase(it);
            } else {
                ++it;
            }
        }
        for (FakeHeroWorld::Message& message : posted) {
            // A message logged without bytes is delivered with a null payload. The switch after
            // each one ensures that the next message meets the state the previous one led to.
            module.HandleMessageWhenActive(id, message.payload.empty() ? nullptr : message.payload.data());
            Switch(module);
        }
        return static_cast<uint32_t>(posted.size());
    }
    // Counts over the whole log, so tests that loop over cases clear the messages in between to
    // keep counts from adding up.
    uint32_t Actions(uint32_t recorder) const
    {
        uint32_t count = 0;
        for (const FakeHeroWorld::Message& message : mWorld.Of(TriggerUtil::kMsgDoAction))
            count += message.to == mRecorders.at(recorder) ? 1 : 0;
        return count;
    }
    // In a logged play, cue holds the slot and resource holds the cue that was resolved. The log
    // covers the whole test, so a true result says that the cue was started at some time, not that
    // it is still running.
    bool Played(uint32_t slot, ResourceHandle cue) const
    {
        for (const FakeHeroWorld::Play& play : mWorld.mPlays)
            if (play.cue == slot && play.resource == cue)
                return true;
        return false;
    }
    uint32_t Prompts(uint32_t id) const { return static_cast<uint32_t>(mWorld.Of(id).size()); }

    FakeHeroWorld mWorld;
    std::unique_ptr<FakeHero> mpHero;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
    APIHUD mHUD;
    APIHUD* mpSavedHUD = nullptr;
    GameObjHandle mSavedPrompts = kNoGameObjHandle;
    // The owner points into this record, which is declared ahead of it and therefore destroyed
    // after it.
    EventRecord mRecord;
    Owner mOwner;
    GameObjHandle mhStage = kNoGameObjHandle;
    GameObjHandle mhPrompts = kNoGameObjHandle;
    std::map<uint32_t, GameObjHandle> mRecorders;
};

// --- Layers ----------------------------------------------------------------------------------

TEST_F(StagedEventTest, ThreeBaseLayersPlayInTurnAndEndInSuccess)
{
    EventRecord record;
    record.List(A::kStagedLayers, {record.Base(0), record.Base(1), record.Base(2)});
    M& module = Begin(record);
    EXPECT_EQ(module.GetStagedIndex(), 0u);
    EXPECT_TRUE(Played(M::kHeroFullBodySlot, LayerCue(0)));
    for (uint32_t layer = 0; layer < 2; ++layer) {
        // The end of the cue only posts the request for the next layer. The end actions of the
        // finished layer run when that request is handled, hence the count of 0 before the flush
        // and 1 after it.
        EndAnim(module, LayerCue(layer));
        // The next layer waits for the next flush.
        EXPECT_FALSE(Played(M::kHeroFullBodySlot, LayerCue(layer + 1)));
        EXPECT_EQ(Actions(kEndRecorder + layer), 0u);
        EXPECT_EQ(Flush(module, M::kMsgStartStagedLayer), 1u);
        EXPECT_TRUE(Played(M::kHeroFullBodySlot, LayerCue(layer + 1)));
        EXPECT_EQ(Actions(kEndRecorder + layer), 1u);
    }
    EndAnim(module, LayerCue(2));
    // The last layer has no successor to wait for, so its end actions run as soon as the cue ends,
    // and what is posted is the end alignment instead of another layer.
    EXPECT_EQ(Actions(kEndRecorder + 2), 1u);
    EXPECT_EQ(Flush(module, M::kMsgEndAlign), 1u);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_EVENTOUT);
    EXPECT_EQ(module.GetStagedIndex(), M::kNoLayer);
    End(module);
    EXPECT_EQ(Actions(kSuccessRecorder), 1u);
    EXPECT_EQ(Actions(kFailureRecorder), 0u);
    const std::vector<FakeHeroWorld::Message> ended = mWorld.Of(M::kMsgEventEnded);
    ASSERT_EQ(ended.size(), 1u);
    // The stage hears about the end exactly once, with a single byte that is 1 for success.
    EXPECT_EQ(ended[0].to, mhStage);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<uint8_t>(ended[0]), 1u);
}

TEST_F(StagedEventTest, EndingEarlyOrAnUnknownLayerFails)
{
    // Each of these reaches the same failed ending: an explicit end with 0, index 7 in a list of
    // two, index 0 with no custom list, and a dodge index of 4. A bad index ends the event instead
    // of being ignored.
    struct Case {
        const char* name;
        uint32_t message;
        uint32_t value;
    } const cases[] = {
        {"end with false", M::kMsgEndStagedEvent, 0},
        {"staged layer out of range", M::kMsgStartStagedLayer, 7},
        {"custom layer out of range", M::kMsgStartCustomLayer, 0},
        {"dodge beyond the custom list", M::kMsgDodgeA, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The world is shared by all cases, so messages of the previous case have to go before the
        // counts below mean anything.
        mWorld.mMessages.clear();
        EventRecord record;
        record.List(A::kStagedLayers, {record.Base(0), record.Base(1)});
        M& module = Begin(record);
        // Message payloads are passed as pointers to mutable data, so the constant table value is
        // copied first.
        uint32_t value = c.value;
        module.HandleMessageWhenActive(c.message, &value);
        EXPECT_EQ(Flush(module, M::kMsgEndAlign), 1u);
        End(module);
        EXPECT_FALSE(module.IsSuccess());
        EXPECT_EQ(Actions(kFailureRecorder), 1u);
        EXPECT_EQ(Actions(kSuccessRecorder), 0u);
        // A failed ending does not finish the layer that was playing, so its end actions must not
        // run.
        EXPECT_EQ(Actions(kEndRecorder), 0u);
    }
}

TEST_F(StagedEventTest, OwnerRequestsReachTheHeroOnlyWhileTheModuleRuns)
{
    EventRecord record;
    record.List(A::kStagedLayers, {record.Base(0), record.Base(1)});
    M& module = Begin(record);
    ActionContext context(mhStage, 0);
    // The parameter of the end action is the success flag. With 0 the owner asks the hero to end
    // the event as failed.
    ArgRecord action(Owner::kActionEnd, 16);
    action.Set<uint32_t>(Owner::kActionParamField, 0);
    context.mpAction = action.Args();
    EXPECT_EQ(mOwner.HandleAction(&context), 1u);
    const std::vector<FakeHeroWorld::Message> sent = mWorld.Of(M::kMsgEndStagedEvent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, FakeHero::kSelf);
    // Once the hero runs another module the request goes nowhere.
    mpHero->Run(nullptr);
    uint32_t layer = 1;
    mOwner.HandleAction(&context);
    module.HeroPlayStagedEventLayer(layer);
    EXPECT_EQ(mWorld.Of(M::kMsgEndStagedEvent).size(), 1u);
    EXPECT_TRUE(mWorld.Of(M::kMsgStartStagedLayer).empty());
}

TEST_F(StagedEventTest, DodgeBranchesAndTheirCues)
{
    EventRecord record;
    record.List(A::kStagedLayers, {record.Base(0)});
    record.List(A::kCustomLayers, {record.Dodge(kNone, kDodgeCue)});
    M& module = Begin(record);
    // The number of plays is noted so that an empty branch can be shown to start nothing at all,
    // and not merely a different cue.
    const size_t plays = mWorld.mPlays.size();
    uint32_t index = 0;
    // Branch A has no cue: nothing changes.
    module.HandleMessageWhenActive(M::kMsgDodgeA, &index);
    EXPECT_EQ(mWorld.mPlays.size(), plays);
    EXPECT_EQ(module.GetCustomIndex(), M::kNoLayer);
    // Branch B has a cue, so it takes over as custom layer 0, the position of the dodge block in
    // the custom list.
    module.HandleMessageWhenActive(M::kMsgDodgeB, &index);
    EXPECT_EQ(module.GetCustomIndex(), 0u);
    EXPECT_TRUE(Played(M::kHeroFullBodySlot, kDodgeCue));
    // The cue question: answered for the dodge layer, not for an index
    // beyond the list.
    M::DodgeCue_MsgData asked{0, 0x1234};
    module.HandleMessageWhenActive(M::kMsgDodgeCueB, &asked);
    EXPECT_EQ(asked.mhCue, kDodgeCue);
    M::DodgeCue_MsgData beyond{9, 0x1234};
    module.HandleMessageWhenActive(M::kMsgDodgeCueA, &beyond);
    EXPECT_EQ(beyond.mhCue, 0x1234u);
    // Asking for a cue beyond the list is harmless, whereas starting a dodge beyond the list ends
    // the event. An empty branch does not end it either.
    EXPECT_TRUE(mWorld.Of(M::kMsgEndAlign).empty());
}

TEST_F(StagedEventTest, CustomReturnRestartsTheStagedMashKeepingProgressOnlyWhenAsked)
{
    for (uint32_t keep : {0u, 1u}) {
        SCOPED_TRACE(keep);
        EventRecord record;
        const uint32_t mash = record.Mash(A::kBlockProgressiveMash, 0, kNone);
        ArgRecord& r = record.Record();
        r.Set<float>(mash + A::kProgressiveSlowRate, 1.0f);
        r.Set<float>(mash + A::kProgressiveFastRate, 4.0f);
        r.Set<float>(mash + A::kProgressiveSlowPush, 40.0f);
        r.Set<float>(mash + A::kProgressiveFastPush, 80.0f);
        record.List(A::kStagedLayers, {mash});
        // This custom layer returns to the staged layer when its cue ends. Only the keep flag
        // differs between the two passes.
        record.List(A::kCustomLayers, {record.Transition(A::kBlockCustomTransition, kCustomCue, 1, keep)});
        M& module = Begin(record);
        ASSERT_EQ(module.GetCurrentState(0), M::STATE_PROGRESSIVEMASH);
        // Presses fall on frames 0 and 2, enough to raise the bar above zero without filling it,
        // so that there is some progress to keep or to lose.
        for (int frame = 0; frame < 4; ++frame)
            Frame(module, frame % 2 == 0);
        const float progress = module.GetMashProgress();
        ASSERT_GT(progress, 0.0f);
        uint32_t custom = 0;
        module.HandleMessageWhenActive(M::kMsgStartCustomLayer, &custom);
        Switch(module);
        EXPECT_TRUE(Played(M::kHeroFullBodySlot, kCustomCue));
        // The return is posted as an ordinary start of staged layer 0. That is the same message a
        // first start uses, so the module has to remember by itself whether progress is to be
        // kept.
        EndAnim(module, kCustomCue);
        EXPECT_EQ(Flush(module, M::kMsgStartStagedLayer), 1u);
        EXPECT_EQ(module.GetStagedIndex(), 0u);
        EXPECT_EQ(module.GetCurrentState(0), M::STATE_PROGRESSIVEMASH);
        EXPECT_FLOAT_EQ(module.GetMashProgress(), keep != 0 ? progress : 0.0f);
        // The counter holds its own copy of the progress. If the two disagreed after a restart,
        // the bar would jump on the next press.
        EXPECT_FLOAT_EQ(module.GetMashCounter().mfProgress, keep != 0 ? progress : 0.0f);
        End(module);
    }
}

// --- Data checks -----------------------------------------------------------------------------

TEST_F(StagedEventTest, BrokenLayerListsReadAsEmpty)
{
    EventRecord record;
    record.List(A::kStagedLayers, {record.Base(0), record.Base(1)});
    EXPECT_EQ(record.Args()->GetStagedCount(), 2u);
    // A table entry pointing past the record, and a table past the record.
    EventRecord far = record;
    uint16_t table = 0;
    // The link to the table is read back from the record, since its position depends on what was
    // appended before it. It is relative to the list field, so the field offset is added again
    // when it is used.
    std::memcpy(&table, far.Record().Bytes().data() + A::kStagedLayers + A::kListTable, sizeof(table));
    // Each entry takes two bytes, so + 2 addresses the second one. A single bad entry empties the
    // whole list; the intact first layer is not offered on its own.
    far.Record().Set<uint16_t>(A::kStagedLayers + table + 2, 0xFFF0);
    EXPECT_EQ(far.Args()->GetStagedCount(), 0u);
    EventRecord farTable = record;
    farTable.Record().Set<uint16_t>(A::kStagedLayers + A::kListTable, 0xFFF0);
    EXPECT_EQ(farTable.Args()->GetStagedCount(), 0u);
    // Without staged layers the event leaves at once and cleans nothing up.
    M& module = Begin(far);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_EVENTOUT);
    End(module);
    // No layer ever ran, so the failure actions stay silent. The stage is still told that the
    // event ended, otherwise it would go on waiting for it.
    EXPECT_EQ(Actions(kFailureRecorder), 0u);
    EXPECT_EQ(mWorld.Of(M::kMsgEventEnded).size(), 1u);
}

TEST_F(StagedEventTest, ObjectListKeepsTenDistinctObjects)
{
    EventRecord record;
    const uint32_t transition = record.Transition(A::kBlockTransition, LayerCue(0), 0, 0);
    std::vector<uint32_t> names;
    // Twelve real props, one repeated name and one unknown name make fourteen entries, more than
    // the module has room for.
    for (uint32_t i = 0; i < 12; ++i) {
        Make(kPropName + i, GAMEOBJ_3DOBJ);
        names.push_back(kPropName + i);
    }
    names.push_back(kPropName);  // listed twice: one entry
    names.push_back(0x9D5AFFFF); // not in the level
    record.Objects(transition, A::kTransitionObjects, names, 1);
    record.List(A::kStagedLayers, {transition});
    M& module = Begin(record);
    EXPECT_EQ(module.GetObjectCount(), M::kMaxObjects);
    EXPECT_EQ(module.GetObject(0).muiSlot, M::kObjectSlot);
    EXPECT_TRUE(Played(M::kObjectSlot, LayerCue(0x40)));
    // Entries are taken in list order, so the eleventh, index 10, is the first to find the list
    // full, and its cue must never start.
    EXPECT_FALSE(Played(M::kObjectSlot, LayerCue(0x40 + 10)));
}

TEST_F(StagedEventTest, AnimationEventActionBlocksAreIndexChecked)
{
    EventRecord record;
    record.List(A::kStagedLayers, {record.Base(0)});
    ArgRecord& r = record.Record();
    // Unlike the layer lists, this array is stored as start and count without a table of links, so
    // an index is valid only while it is below the count of 1.
    const uint32_t block = r.Append(A::kEventBlockSize);
    r.SetActions(block + A::kEventBlockActions, kPressRecorder, kActionId);
    r.SetArray(A::kAnimEventActions, block, 1);
    M& module = Begin(record);
    ArgRecord value(1, 16);
    GLParamBlock params;
    params.SetParamBlock(value.Args());
    AnimEvent_MsgData event{};
    event.muiId = M::kEventActionBlock;
    event.mpValue = &params;
    // The largest index is tried because it wraps: a test written as index + 1 <= count would
    // compute 0 <= 1 and accept it.
    for (uint32_t index : {0u, 1u, 0xFFFFFFFFu}) {
        value.Set<uint32_t>(BaseArgs::kHeaderSize, index);
        // The value sits right behind the record header. The block is given the record again after
        // each write, so the result does not depend on whether it keeps a copy.
        params.SetParamBlock(value.Args());
        EXPECT_EQ(module.HandleAnimEvent(&event), index == 0 ? 1u : 0u) << index;
    }
    // Three events were sent, but only index 0 names a block, so exactly one action is recorded.
    EXPECT_EQ(Actions(kPressRecorder), 1u);
    // The web-rush type from an event; values beyond the enumeration are
    // refused.
    event.muiId = M::kEventWebRushType;
    // The accepted value comes first, so that the refused 9 can be seen to leave the earlier
    // choice in place and not to reset it.
    value.Set<uint32_t>(BaseArgs::kHeaderSize, 2);
    params.SetParamBlock(value.Args());
    module.HandleAnimEvent(&event);
    EXPECT_EQ(module.GetAllowedWebRushType(), M::WEBRUSH_ALL);
    value.Set<uint32_t>(BaseArgs::kHeaderSize, 9);
    params.SetParamBlock(value.Args());
    module.HandleAnimEvent(&event);
    EXPECT_EQ(module.GetAllowedWebRushType(), M::WEBRUSH_ALL);
}

// --- Progressive mash ------------------------------------------------------------------------

TEST_F(StagedEventTest, ProgressiveMashConfiguresTheCounterAndShowsThePrompt)
{
    EventRecord record;
    const uint32_t mash = record.Mash(A::kBlockProgressiveMash, 0, kNone);
    ArgRecord& r = record.Record();
    // The input number in the data is not the index the pad is asked for. The module translates
    // it: 2 becomes 53 here, and 3 becomes 81 in the loop layer test.
    r.Set<uint32_t>(mash + A::kMashInput, 2);
    r.Set<float>(mash + A::kProgressiveDecay, 10.0f);
    r.Set<float>(mash + A::kProgressiveSlowPush, 20.0f);
    r.Set<float>(mash + A::kProgressiveFastPush, 40.0f);
    record.List(A::kStagedLayers, {mash});
    M& module = Begin(record);
    const ButtonMashingHelper& counter = module.GetMashCounter();
    // The data gives speeds in percent of the bar per second and the counter works on a bar from 0
    // to 1. The decay of 10 becomes 0.1, and the pushes of 20 and 40 become 0.2 and 0.4.
    EXPECT_FLOAT_EQ(counter.mfSlowSpeed, 0.1f);
    EXPECT_FLOAT_EQ(counter.mfMediumSpeed, 0.2f);
    EXPECT_FLOAT_EQ(counter.mfFastSpeed, 0.4f);
    EXPECT_FLOAT_EQ(counter.mfMinimum, 0.0f);
    EXPECT_FLOAT_EQ(counter.mfMaximum, 1.0f);
    EXPECT_EQ(counter.muiInput, 53u);
    // The press history starts far in the past, so a press from before the layer cannot count
    // towards the mash rate.
    EXPECT_FLOAT_EQ(counter.mafPressTimes[29], -1000.0f);
    // Without an idle cue: mashing at once, the mash cue held at 0.
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_PROGRESSIVEMASH);
    EXPECT_TRUE(Played(M::kMashSlot, LayerCue(0)));
    EXPECT_EQ(module.GetStateFlag(), M::kStateFlagMashing);
    const std::vector<FakeHeroWorld::Message> prompts = mWorld.Of(HUDButtonPrompts::kMsgSetPrompt);
    ASSERT_EQ(prompts.size(), 1u);
    const auto prompt = FakeHeroWorld::PayloadAs<HUDButtonPromptData>(prompts[0]);
    EXPECT_EQ(prompt.priority, M::kPromptPriority);
    EXPECT_EQ(prompt.kind, static_cast<uint32_t>(HUDButtonPrompts::KIND_MASH));
    EXPECT_EQ(prompt.text, 0x0A4FB501u);
    EXPECT_EQ(prompt.secondText, M::kMashActionText);
    // Long without presses: still mashing (no idle cue to go back to).
    for (int frame = 0; frame < 10; ++frame)
        Frame(module, false);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_PROGRESSIVEMASH);
}

TEST_F(StagedEventTest, ABarAheadOfTheAnimationFreezesTheCounter)
{
    EventRecord record;
    const uint32_t mash = record.Mash(A::kBlockProgressiveMash, 0, kNone);
    ArgRecord& r = record.Record();
    r.Set<float>(mash + A::kProgressiveSlowRate, 1.0f);
    r.Set<float>(mash + A::kProgressiveFastRate, 4.0f);
    // The pushes are large on purpose. At the fast push of 200 percent a second a single frame
    // adds 0.25 to the bar, too much for the animation to follow at once.
    r.Set<float>(mash + A::kProgressiveSlowPush, 100.0f);
    r.Set<float>(mash + A::kProgressiveFastPush, 200.0f);
    record.List(A::kStagedLayers, {mash});
    M& module = Begin(record);
    Frame(module, false);
    Frame(module, true);
    // A big push: the bar leads the animation by more than 0.1.
    ASSERT_GT(module.GetMashProgress() - module.GetAnimProgress(), 0.1f);
    EXPECT_TRUE(module.GetMashCounter().mbFrozen);
    const float bar = module.GetMashProgress();
    Frame(module, true);
    // While the counter is frozen a press no longer moves the bar, yet its press actions still
    // run, which is why two presses give two recorded actions.
    EXPECT_FLOAT_EQ(module.GetMashProgress(), bar);
    EXPECT_EQ(Actions(kPressRecorder), 2u);
    // The animation catches up at most 2 per second.
    EXPECT_LE(module.GetAnimProgress(), 2.0f * 2.0f * kFrame + 1e-6f);
}

TEST_F(StagedEventTest, ProgressiveIdleWaitsForThePressAndComesBackAfterHalfASecond)
{
    EventRecord record;
    const uint32_t mash = record.Mash(A::kBlockProgressiveMash, 0, kIdleCue);
    ArgRecord& r = record.Record();
    r.Set<float>(mash + A::kProgressiveSlowRate, 1.0f);
    r.Set<float>(mash + A::kProgressiveFastRate, 4.0f);
    // At 5 percent a second a frame adds only 0.00625, so the bar stays far from full and the
    // state changes below come from the presses alone.
    r.Set<float>(mash + A::kProgressiveSlowPush, 5.0f);
    r.Set<float>(mash + A::kProgressiveFastPush, 5.0f);
    record.List(A::kStagedLayers, {mash});
    M& module = Begin(record);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_PROGRESSIVEMASH_WAIT);
    EXPECT_TRUE(Played(M::kMashSlot, kIdleCue));
    Frame(module, false);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_PROGRESSIVEMASH_WAIT);
    Frame(module, true);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_PROGRESSIVEMASH);
    // Four quiet frames add up to exactly 0.5 s and are not yet enough. The fifth makes 0.625 s
    // and sends the layer back to waiting, with the animation progress back at zero.
    for (int frame = 0; frame < 4; ++frame)
        Frame(module, false);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_PROGRESSIVEMASH);
    Frame(module, false);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_PROGRESSIVEMASH_WAIT);
    EXPECT_FLOAT_EQ(module.GetAnimProgress(), 0.0f);
    // Moving between mash states keeps the prompt.
    EXPECT_EQ(Prompts(HUDButtonPrompts::kMsgRemovePrompt), 0u);
}

TEST_F(StagedEventTest, AFullBarEndsTheLayerOnce)
{
    EventRecord record;
    const uint32_t mash = record.Mash(A::kBlockProgressiveMash, 0, kNone);
    ArgRecord& r = record.Record();
    r.Set<float>(mash + A::kProgressiveSlowRate, 0.5f);
    r.Set<float>(mash + A::kProgressiveFastRate, 1.0f);
    // At 1000 percent a second one frame would add 1.25, more than the whole bar, so the value has
    // to be clamped to 1.
    r.Set<float>(mash + A::kProgressiveSlowPush, 1000.0f);
    r.Set<float>(mash + A::kProgressiveFastPush, 1000.0f);
    record.List(A::kStagedLayers, {mash, record.Base(1)});
    M& module = Begin(record);
    // The limit of 40 frames keeps the test finite if the layer never ends. The presses alternate
    // so that every second frame has a fresh one.
    for (int frame = 0; frame < 40 && module.GetCurrentState(0) != M::STATE_TRANSITION; ++frame)
        Frame(module, frame % 2 == 0);
    EXPECT_FLOAT_EQ(module.GetMashProgress(), 1.0f);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_TRANSITION);
    // One more press after the bar is full must change nothing. A second end would show up as two
    // start messages in the flush below, or as a second round of end actions.
    Frame(module, true);
    EXPECT_EQ(Prompts(HUDButtonPrompts::kMsgRemovePrompt), 1u);
    EXPECT_EQ(Flush(module, M::kMsgStartStagedLayer), 1u);
    EXPECT_EQ(module.GetStagedIndex(), 1u);
    EXPECT_EQ(Actions(kEndRecorder), 1u);
}

// A scripted press stream on a progressive layer: the bar and the
// animation that follows it, frame by frame, as a golden trace.
TEST_F(StagedEventTest, ProgressiveMashTraceForAPressStream)
{
    EventRecord record;
    const uint32_t mash = record.Mash(A::kBlockProgressiveMash, 0, kNone);
    ArgRecord& r = record.Record();
    r.Set<float>(mash + A::kProgressiveSlowRate, 2.0f);
    r.Set<float>(mash + A::kProgressiveFastRate, 6.0f);
    r.Set<float>(mash + A::kProgressiveDecay, 10.0f);
    r.Set<float>(mash + A::kProgressiveSlowPush, 5.0f);
    r.Set<float>(mash + A::kProgressiveFastPush, 15.0f);
    record.List(A::kStagedLayers, {mash, record.Base(1)});
    M& module = Begin(record);
    // Slow presses, fast presses, a pause, then fast again to the end.
    const char* presses = "x---x---x---xx.xx.xx.xx.xx.------xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    struct Sample {
        float bar;
        float anim;
    };
    std::vector<Sample> trace;
    // The sample is taken after the frame, so the frame that fills the bar is still recorded
    // although the module has left the mash state by then.
    for (int frame = 0; presses[frame] != 0 && module.GetCurrentState(0) == M::STATE_PROGRESSIVEMASH; ++frame) {
        Frame(module, presses[frame] == 'x');
        trace.push_back({module.GetMashProgress(), module.GetAnimProgress()});
    }
    // The animation closes 0.375 of its gap to the bar in each frame: on frame 0, 0.018750 times
    // 0.375 is 0.007031. Between the samples at 33 and 69 the bar gains 0.018750 a frame, the fast
    // push of 15 percent over 0.125 s, and the animation settles 0.031250 behind it. The last step
    // would reach 1.006250 and is cut to 1.
    const struct {
        size_t frame;
        float bar;
        float anim;
    } golden[] = {
        {0, 0.018750f, 0.007031f},  {3, 0.018750f, 0.015889f},  {4, 0.031250f, 0.021649f},
        {12, 0.056250f, 0.047022f}, {13, 0.075000f, 0.057514f}, {26, 0.250000f, 0.225983f},
        {28, 0.250000f, 0.240618f}, {29, 0.262500f, 0.248824f}, {33, 0.312500f, 0.292759f},
        {48, 0.593750f, 0.562510f}, {60, 0.818750f, 0.787500f}, {69, 0.987500f, 0.956250f},
        {70, 1.000000f, 0.972656f},
    };
    // The bar is full on frame 70 and the layer ends there.
    ASSERT_EQ(trace.size(), 71u);
    for (const auto& g : golden) {
        EXPECT_NEAR(trace[g.frame].bar, g.bar, 1e-5f) << g.frame;
        EXPECT_NEAR(trace[g.frame].anim, g.anim, 1e-5f) << g.frame;
    }
    // The animation never runs ahead of the bar.
    for (size_t i = 0; i < trace.size(); ++i)
        EXPECT_LE(trace[i].anim, trace[i].bar + 1e-6f) << i;
    EXPECT_EQ(Flush(module, M::kMsgStartStagedLayer), 1u);
    EXPECT_EQ(module.GetStagedIndex(), 1u);
    // Of the frames played, 3 are slow presses, 10 come in the fast pairs and 38 lie between
    // frames 33 and 70, which makes 51. Each pressed frame counts, including those in an unbroken
    // run.
    EXPECT_EQ(Actions(kPressRecorder), 51u);
}

// --- Loop mash -------------------------------------------------------------------------------

TEST_F(StagedEventTest, LoopLayerEndsOnTheRequiredPressAndResumesFromItsTable)
{
    // Both passes make the same four presses and then restart the layer. Only the resume flag
    // decides whether those presses still count towards the ten required.
    for (uint32_t resume : {0u, 1u}) {
        SCOPED_TRACE(resume);
        EventRecord record;
        const uint32_t loop = record.Mash(A::kBlockLoopMash, 0, kNone);
        ArgRecord& r = record.Record();
        r.Set<float>(loop + A::kLoopFastestRate, 8.0f);
        r.Set<float>(loop + A::kLoopSlowestRate, 2.0f);
        r.Set<uint32_t>(loop + A::kLoopPressesRequired, 10);
        r.Set<uint32_t>(loop + A::kLoopResume, resume);
        r.Set<uint32_t>(loop + A::kMashInput, 3);
        record.List(A::kStagedLayers, {loop, record.Base(1)});
        M& module = Begin(record);
        EXPECT_EQ(module.GetCurrentState(0), M::STATE_LOOPMASH);
        EXPECT_EQ(module.GetLoopInput(), 81u);
        for (int press = 0; press < 4; ++press)
            Frame(module, true);
        EXPECT_FLOAT_EQ(module.GetProgress(0).mfValue, 4.0f);
        // The layer starts again (a custom layer came back to it).
        uint32_t again = 0;
        // The restart uses the same message as a first start. With resume set, the count of 4 is
        // read back from the progress stored for this layer; without it, counting begins at 0.
        module.HandleMessageWhenActive(M::kMsgStartStagedLayer, &again);
        Switch(module);
        const uint32_t kept = resume != 0 ? 4u : 0u;
        EXPECT_EQ(module.GetPressCount(), kept);
        // Brings the total to nine either way: five more presses when resuming, nine when starting
        // over. Nothing may be posted until the tenth.
        for (uint32_t press = kept; press < 9; ++press)
            Frame(module, true);
        EXPECT_TRUE(mWorld.Of(M::kMsgStartStagedLayer).empty());
        Frame(module, true);
        EXPECT_EQ(mWorld.Of(M::kMsgStartStagedLayer).size(), 1u);
        // Finishing the layer clears its stored progress, so a later start would not resume from a
        // full count.
        EXPECT_FLOAT_EQ(module.GetProgress(0).mfValue, 0.0f);
        EXPECT_EQ(module.GetCurrentState(0), M::STATE_TRANSITION);
        End(module);
        // The start message of the next layer was never flushed. Left in the log, it would break
        // the next pass, which expects none before its tenth press.
        mWorld.mMessages.clear();
    }
}

TEST_F(StagedEventTest, LoopPauseCapsTheIntervalAndTurnsToIdle)
{
    EventRecord record;
    const uint32_t loop = record.Mash(A::kBlockLoopMash, 0, kIdleCue);
    ArgRecord& r = record.Record();
    r.Set<float>(loop + A::kLoopFastestRate, 8.0f);
    r.Set<float>(loop + A::kLoopSlowestRate, 2.0f);
    r.Set<float>(loop + A::kLoopFastSpeed, 2.0f);
    r.Set<float>(loop + A::kLoopSlowSpeed, 1.0f);
    r.Set<uint32_t>(loop + A::kLoopPressesRequired, 100);
    record.List(A::kStagedLayers, {loop});
    M& module = Begin(record);
    // The slowest rate of 2 presses a second means 0.5 s between presses, and the limit is set
    // slightly above that, so a player at exactly this rate is not taken to have stopped.
    EXPECT_FLOAT_EQ(module.GetLongestInterval(), 0.55f);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_LOOPMASH_IDLE);
    // Pressing every other frame: 4 a second, fast enough.
    for (int frame = 0; frame < 8; ++frame)
        Frame(module, frame % 2 == 1);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_LOOPMASH);
    EXPECT_TRUE(module.IsFastEnough());
    // Five quiet frames are 0.625 s, beyond the longest interval. The average is held at that
    // limit instead of growing with the pause, so the mash can recover quickly.
    for (int frame = 0; frame < 5; ++frame)
        Frame(module, false);
    EXPECT_FLOAT_EQ(module.GetAverageInterval(), 0.55f);
    EXPECT_FALSE(module.IsFastEnough());
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_LOOPMASH_IDLE);
}

TEST_F(StagedEventTest, RateRatioOfEqualOrZeroRatesIsNeverNaN)
{
    // An interval of 0.25 s is 4 presses a second, so between 2 and 8 the ratio is (4 - 2) / (8 -
    // 2) = 1/3. Equal rates leave no span to divide by: reaching the rate gives 1 and falling
    // short gives -1. With both rates at zero the result is 1.
    struct Case {
        float average;
        float fastest;
        float slowest;
        float ratio;
    } const cases[] = {
        {0.25f, 8.0f, 2.0f, 1.0f / 3.0f}, {0.25f, 4.0f, 4.0f, 1.0f}, {0.5f, 4.0f, 4.0f, -1.0f},
        {-1.0f, 0.0f, 0.0f, 1.0f},        {0.5f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const float ratio = M::RateRatio(c.average, c.fastest, c.slowest);
        EXPECT_FALSE(std::isnan(ratio));
        EXPECT_NEAR(ratio, c.ratio, 1e-6f) << c.average << " " << c.fastest << " " << c.slowest;
    }
    EXPECT_FLOAT_EQ(M::LongestInterval(2.0f), 0.55f);
    // A slowest rate of zero would mean dividing by zero. The largest finite float is returned
    // instead, so no pause is ever long enough to reach the limit.
    EXPECT_FLOAT_EQ(M::LongestInterval(0.0f), 3.4028235e38f);
}

TEST_F(StagedEventTest, PromptLeavesOnlyWhenTheMashStatesAreLeft)
{
    EventRecord record;
    record.List(A::kStagedLayers, {record.Mash(A::kBlockProgressiveMash, 0, kNone)});
    M& module = Begin(record);
    // What counts is the pair of states. Moving between mash states, even from one kind of mash to
    // the other, keeps the prompt, while going to any state outside them in this table removes it
    // once.
    struct Case {
        uint32_t from;
        uint32_t to;
        uint32_t removals;
    } const cases[] = {
        {M::STATE_PROGRESSIVEMASH, M::STATE_PROGRESSIVEMASH_WAIT, 0},
        {M::STATE_PROGRESSIVEMASH, M::STATE_LOOPMASH, 0},
        {M::STATE_LOOPMASH_IDLE, M::STATE_LOOPMASH, 0},
        {M::STATE_PROGRESSIVEMASH, M::STATE_TRANSITION, 1},
        {M::STATE_LOOPMASH, M::STATE_EVENTOUT, 1},
    };
    for (const Case& c : cases) {
        mWorld.mMessages.clear();
        // The starting state is set directly, so each pair is tested by itself and does not depend
        // on how the module would normally get there.
        FakeHero::SetState(module, c.from);
        module.SetNextState(c.to, 0);
        Switch(module);
        EXPECT_EQ(Prompts(HUDButtonPrompts::kMsgRemovePrompt), c.removals) << c.from << " -> " << c.to;
    }
}

// --- Leaving ---------------------------------------------------------------------------------

TEST_F(StagedEventTest, LeavingInTheAirFallsWithTheSmoothedVelocity)
{
    EventRecord record;
    record.List(A::kStagedLayers, {record.Base(0)});
    M& module = Begin(record);
    mWorld.mBones[0] = BUVector3(0.0f, 0.0f, 0.0f);
    FakeHero::Update(module, M::STATE_GENERALSETTINGS, 0.5f);
    // The bone moves 1 unit in 0.5 s, a raw speed of 2 per second. The smoothed value checked
    // below is 1, halfway between the previous speed of 0 and the new one.
    mWorld.mBones[0] = BUVector3(1.0f, 0.0f, 0.0f);
    FakeHero::Update(module, M::STATE_GENERALSETTINGS, 0.5f);
    // A frame without time leaves the velocity as it was.
    FakeHero::Update(module, M::STATE_GENERALSETTINGS, 0.0f);
    EXPECT_FLOAT_EQ(module.GetSmoothedVelocity().x, 1.0f);
    // The end alignment reads the bones again: back at the origin.
    mWorld.mBones.clear();
    module.HandleMessageWhenActive(M::kMsgEndStagedEvent, nullptr);
    Flush(module, M::kMsgEndAlign);
    ASSERT_EQ(module.GetCurrentState(0), M::STATE_EVENTOUT);
    struct Case {
        // The same exit state either falls or goes back to ground movement, depending on the
        // distance to the ground: 0.9 is treated as being in the air and 0.5 as standing.
        float ground;
        bool falls;
    } const cases[] = {{0.9f, true}, {0.5f, false}};
    for (const Case& c : cases) {
        // Velocity and gravity are zeroed for each case, so the values read afterwards can only
        // come from this exit. The ground case relies on it when it checks that gravity was left
        // alone.
        mWorld.mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        mWorld.mParams.gravity = BUVector3(0.0f, 0.0f, 0.0f);
        // The height is placed directly in the shared ground detection cache, which lets each case
        // choose it without any collision geometry.
        VantorModule::smCachedGroundDetection.mfDistance = c.ground;
        VantorModule::smuiCachedGroundDetectFrame = 0;
        FakeHero::Update(module, M::STATE_EVENTOUT, kFrame);
        if (c.falls) {
            EXPECT_EQ(mpHero->NextMain(), &(*mpHero)->GetFall());
            // This is the smoothed sideways speed measured during the event, so the hero keeps
            // moving and does not drop straight down.
            EXPECT_FLOAT_EQ(mWorld.mVelocity.x, 1.0f);
            EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, -30.0f);
            // The fall starts with the event's own entry, not the default.
            const VantorFall::EntryParams& entry = (*mpHero)->GetFall().GetEntryParams();
            EXPECT_EQ(entry.muiEntryCue, kNoResourceHandle);
            EXPECT_FLOAT_EQ(entry.mfBlendTime, M::kfFallEntryBlend);
            EXPECT_EQ(entry.mbRootMotion, 0);
            EXPECT_EQ(entry.mbAerialFallAfterEntry, 0);
            EXPECT_EQ(entry.mbAerialFallBlendStart, 0);
            EXPECT_EQ(entry.mbGravityRamp, 1);
            EXPECT_FLOAT_EQ(entry.mfEntryValue2, 1.0f);
        } else {
            EXPECT_EQ(mpHero->NextMain(), &(*mpHero)->GetGroundMove());
            EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, 0.0f);
        }
    }
}

// --- The object side -------------------------------------------------------------------------

TEST_F(StagedEventTest, StartsHandTheSameModuleAndMessagesChooseTheLayer)
{
    EventRecord record;
    record.List(A::kStagedLayers, {record.Base(0)});
    record.List(A::kCustomLayers, {record.Transition(A::kBlockCustomTransition, kCustomCue, 0, 0)});
    mRecord = record;
    // Before any start a layer action asks nothing of the hero.
    mOwner.Bind(mhStage, mRecord.Args());
    ActionContext context(mhStage, 0);
    ArgRecord layerAction(Owner::kActionPlayStagedLayer, 16);
    context.mpAction = layerAction.Args();
    // The action is reported as handled even though it has no effect. The hero module does not
    // exist until the first start creates it.
    EXPECT_EQ(mOwner.HandleAction(&context), 1u);
    EXPECT_EQ(mOwner.GetHeroModule(), nullptr);
    ArgRecord startAction(Owner::kActionStart, 16);
    context.mpAction = startAction.Args();
    mOwner.HandleAction(&context);
    M* first = mOwner.GetHeroModule();
    // A second start reuses the module but hands it to the hero again, so there are two messages
    // carrying the same pointer.
    mOwner.HandleAction(&context);
    EXPECT_EQ(mOwner.GetHeroModule(), first);
    const std::vector<FakeHeroWorld::Message> handed = mWorld.Of(Vantor::kMsgHandModule);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<BaseModule*>(handed[1]), first);
    // A custom start without payload asks for custom layer 0, with one for
    // that layer; the hero module reads the answers when it activates.
    struct Case {
        uint32_t message;
        bool payload;
        uint32_t layer;
        uint8_t kind;
    } const cases[] = {{Owner::kMsgStartCustom, false, 0, Owner::kStartCustom},
                       {Owner::kMsgStartCustom, true, 3, Owner::kStartCustom},
                       {Owner::kMsgStartStaged, true, 2, Owner::kStartStaged}};
    for (const Case& c : cases) {
        uint32_t layer = c.layer;
        EXPECT_EQ(mOwner.HandleMessage(c.message, c.payload ? &layer : nullptr), 1u);
        // Both answers start from values that no case expects, so a question the owner left
        // unanswered would be noticed.
        uint32_t asked = 0xFFFFFFFFu;
        uint8_t kind = 0xFF;
        mOwner.HandleMessage(Owner::kMsgGetStartLayer, &asked);
        mOwner.HandleMessage(Owner::kMsgGetStartKind, &kind);
        EXPECT_EQ(asked, c.layer);
        EXPECT_EQ(kind, c.kind);
    }
    // Custom layer 0 starts at activation.
    M& module = Begin(record, Owner::kStartCustom, 0);
    EXPECT_EQ(module.GetCustomIndex(), 0u);
    EXPECT_TRUE(Played(M::kHeroFullBodySlot, kCustomCue));
}

TEST_F(StagedEventTest, StartWithoutDataDoesNothing)
{
    // Without event data there is nothing to play. The message still counts as handled, but no
    // module is created and the hero is not contacted.
    mOwner.Bind(mhStage, nullptr);
    EXPECT_EQ(mOwner.HandleMessage(Owner::kMsgStartStaged, nullptr), 1u);
    EXPECT_EQ(mOwner.GetHeroModule(), nullptr);
    EXPECT_TRUE(mWorld.Of(Vantor::kMsgHandModule).empty());
}

TEST_F(StagedEventTest, TheLevelObjectIsRegistered)
{
    // The level data names its logic by string, so the lookup has to return this very creation
    // function for a placed event to work.
    EXPECT_EQ(GLGetLogicFn("StagedEvent"), &GLInstanciateStagedEvent);
    EventRecord record;
    record.List(A::kStagedLayers, {record.Base(0)});
    uint32_t first = 0;
    uint32_t second = 0;
    BaseObject* object = GLInstanciateStagedEvent(record.Record().Args(), &first, &second);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(first, 10u);
    EXPECT_EQ(second, 9u);
    auto* stage = static_cast<StagedEvent*>(object);
    // The module is tied to its object only in PostInit, not on creation, so this call has to come
    // before the checks on the module.
    stage->PostInit();
    EXPECT_TRUE(stage->GetModule().IsRegisteredWithOwner());
    // The module reads the record it was given and not a copy, so the record has to live as long
    // as the object.
    EXPECT_EQ(static_cast<const BaseArgs*>(stage->GetModule().GetEventData()), record.Record().Args());
    EXPECT_EQ(stage->GetNextModule(0), &stage->GetModule());
    // The destructor is called by hand and the memory then goes back through the engine's release
    // function. A plain delete would pass it to the wrong allocator.
    stage->~StagedEvent();
    gDeleteFn(stage);
}

} // namespace Vantor_StagedEventTest_cpp
