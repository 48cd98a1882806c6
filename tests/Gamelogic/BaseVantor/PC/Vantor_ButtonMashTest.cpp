// The button-mash encounter on a fixture "mash crate": a 3D object whose
// argument record holds one or two animation sets and a list of reactions,
// carried by the object-side module, which hands the hero module to the
// hero. Presses come from a scripted input table; the runtime's state
// switches are carried out by the test.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ArgRecord.h"
#include "ContextualLayerShown.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLLogicNewFn.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/Object/ButtonMashable.h"
#include "Gamelogic/BaseVantor/Object/ButtonMashableArgs.h"
#include "Gamelogic/BaseVantor/Object/ButtonMashableModule.h"
#include "Gamelogic/BaseVantor/Object/CompositeObject/LogicModules/CompositeObjectBMashable.h"
#include "Gamelogic/BaseVantor/PC/EncounterHelper.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/Vantor_ButtonMash.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLLogicRegistry.h"
#include "support/EngineFamilies.h"

namespace Vantor_ButtonMashTest_cpp {

using M = Vantor_ButtonMash;
using A = ParamDescBlocks::ButtonMashableArgs;
using Owner = ButtonMashableModule<ButtonMashable>;

// At eight frames a second, a press on each frame comes to 8 presses a second, the default fastest
// rate in SetShape, and a press on every fourth frame to 2, the default slowest. The value is
// exact in binary, so summed frame times carry no rounding error.
constexpr float kFrame = 0.125f;
constexpr uint32_t kCrateName = 0x9B5A0001;
constexpr uint32_t kCameraManager = 0x9B5A0002;
constexpr uint32_t kListenerName = 0x9B5A0003;
constexpr uint32_t kHeroBodyName = 0x9B5A0004;
constexpr uint32_t kLeechName = 0x9B5A0005;
constexpr uint32_t kPropName = 0x9B5A0006;
constexpr uint32_t kRecordType = 0x5C0B0001;
// Stands for whatever the hero was already playing before the encounter. It must differ from the
// cues SetCue gives for sets 0 and 1, or a check on plays could mistake one for the other.
constexpr uint32_t kPlayingBefore = 0x0C0AFFFF;

// Cues name themselves: the fake resource table resolves a name to itself.
constexpr uint32_t SetCue(uint32_t set, uint32_t cue)
{
    // Set 1 with cue 3 gives 0x0C0A0103. The set takes the second-lowest byte, so cue numbers must
    // stay below 0x100 or they would run into the next set.
    return 0x0C0A0000u + set * 0x100u + cue;
}
constexpr uint32_t ReactionCue(uint32_t reaction, uint32_t field)
{
    // Fields as MashRecord fills them: 1 hero dodge, 2 hero hit, 3 hurt cue, 4 object dodge, 5
    // object hit. Reaction 1's hero hit is therefore 0x0D0A0102. The different upper half keeps
    // these apart from the set cues.
    return 0x0D0A0000u + reaction * 0x100u + field;
}
constexpr uint32_t ReactionDamage(uint32_t reaction)
{
    // Differs for each reaction, so the damage inflicted tells which one was used: 10 for reaction
    // 0, 11 for reaction 1.
    return 10 + reaction;
}

// One animation set's tunable values. The rates are presses per second and the speeds are playback
// speeds for the mash animations: between slowest and fastest the speed runs linearly from
// slowSpeed to fastSpeed. Clearing finishCue or waitCue writes kNone for the hero's cue and leaves
// the object's cue in place.
struct SetShape {
    float fastest = 8.0f;
    float slowest = 2.0f;
    float fastSpeed = 1.5f;
    float slowSpeed = 0.5f;
    float align = 0.0f;
    // Zero makes the encounter begin in the idle state, where a first press is needed to reach the
    // mash state; the tests that measure mash speeds set 1 to skip that step.
    float startInMash = 0.0f;
    bool finishCue = true;
    bool waitCue = true;
};

// What a test wants the crate's record to say; the defaults give ten presses, one set and two
// reactions. All sets in a record share the one SetShape and differ just in their cue names.
struct MashShape {
    uint32_t required = 10;
    uint32_t webRushBack = 0;
    uint32_t restart = 0;
    uint32_t input = 0;
    uint32_t reactions = 2;
    uint32_t sets = 1;
    SetShape set;
};

// Builds the record in two parts: fixed fields first, then the set blocks and the reaction blocks
// appended behind them. The array fields are written last, once the offset of the first block is
// known.
ArgRecord MashRecord(const MashShape& shape)
{
    // The appended blocks start from here, so the value must cover the fixed fields written below,
    // the two array fields included.
    constexpr uint32_t kFieldsEnd = 92;
    ArgRecord r(kRecordType, kFieldsEnd);
    r.Set<uint32_t>(A::kInput, shape.input);
    r.Set<uint32_t>(A::kPressesRequired, shape.required);
    r.Set<uint32_t>(A::kWebRushBack, shape.webRushBack);
    r.Set<uint32_t>(A::kRestartCount, shape.restart);
    uint32_t firstSet = 0;
    for (uint32_t s = 0; s < shape.sets; ++s) {
        const uint32_t at = r.Append(A::kSetBlockSize);
        // Append gives the offset of the new block; just the first is kept, because an array field
        // stores one start and a count, and the blocks must lie one after another.
        firstSet = s == 0 ? at : firstSet;
        const SetShape& set = shape.set;
        r.Set<uint32_t>(at + A::kSetHeroIdle, SetCue(s, M::CUE_HEROIDLE));
        r.Set<uint32_t>(at + A::kSetHeroMash, SetCue(s, M::CUE_HEROMASH));
        r.Set<float>(at + A::kSetStartInMash, set.startInMash);
        r.Set<uint32_t>(at + A::kSetObjectMash, SetCue(s, M::CUE_OBJECTMASH));
        r.Set<uint32_t>(at + A::kSetObjectIdle, SetCue(s, M::CUE_OBJECTIDLE));
        r.Set<float>(at + A::kSetFastestRate, set.fastest);
        r.Set<float>(at + A::kSetSlowestRate, set.slowest);
        r.Set<float>(at + A::kSetFastSpeed, set.fastSpeed);
        r.Set<float>(at + A::kSetSlowSpeed, set.slowSpeed);
        r.Set<float>(at + A::kSetAlignTime, set.align);
        r.Set<uint32_t>(at + A::kSetHeroFinish, set.finishCue ? SetCue(s, M::CUE_HEROFINISH) : A::kNone);
        r.Set<uint32_t>(at + A::kSetObjectFinish, SetCue(s, M::CUE_OBJECTFINISH));
        r.Set<uint32_t>(at + A::kSetHeroWait, set.waitCue ? SetCue(s, M::CUE_HEROWAIT) : A::kNone);
        r.Set<uint32_t>(at + A::kSetObjectWait, SetCue(s, M::CUE_OBJECTWAIT));
    }
    // With no sets the array field stays as the new record has it, which is how a test gets a
    // record without animation data.
    if (shape.sets != 0)
        r.SetArray(A::kAnimSets, firstSet, static_cast<uint16_t>(shape.sets));
    uint32_t firstReaction = 0;
    for (uint32_t i = 0; i < shape.reactions; ++i) {
        const uint32_t at = r.Append(A::kReactionBlockSize);
        firstReaction = i == 0 ? at : firstReaction;
        r.Set<uint32_t>(at + A::kReactionHeroDodge, ReactionCue(i, 1));
        r.Set<uint32_t>(at + A::kReactionHeroHit, ReactionCue(i, 2));
        r.Set<uint32_t>(at + A::kReactionDamage, ReactionDamage(i));
        r.Set<float>(at + A::kReactionDodgeBlend, 0.2f);
        r.Set<float>(at + A::kReactionHitBlend, 0.1f);
        r.Set<uint32_t>(at + A::kReactionObjectDodge, ReactionCue(i, 4));
        r.Set<uint32_t>(at + A::kReactionObjectHit, ReactionCue(i, 5));
        r.Set<uint32_t>(at + A::kReactionHurtCue, ReactionCue(i, 3));
    }
    // Same rule as for the sets: a count of zero leaves the field unwritten, and the reaction
    // tests rely on such a record being harmless.
    if (shape.reactions != 0)
        r.SetArray(A::kReactions, firstReaction, static_cast<uint16_t>(shape.reactions));
    return r;
}

// The scripted pad: the mash input pressed on this frame or not.
struct ScriptedInput {
    // Static because the input lambda captures nothing. The two fields below keep the arguments of
    // the latest query, so a test can check which input and mask the module asked for.
    static inline bool sbPressed = false;
    static inline uint32_t suiInput = 0;
    static inline uint32_t suiMask = 0;
};

// Joins the object-side module, the hero module it hands over and a fake world that records
// messages and plays. The usual path is Bind, StartButtonMash, Run, then Frame or EndAnim for each
// step, and End to leave; no state changes until Switch carries out the request.
class ButtonMashTest : public ::testing::Test {
protected:
    EngineFamilies mFamilies;

    void SetUp() override
    {
        mpHero = std::make_unique<FakeHero>();
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        mhCrate = Make(kCrateName, GAMEOBJ_3DOBJ);
        mhListener = Make(kListenerName, GAMEOBJ_BASE);
        // Messages sent to the crate go straight to mOwner, so what the hero module reports to its
        // object, such as the press count on leaving, reaches the real object-side code.
        mWorld.mAnswers[mhCrate] = [this](uint32_t id, void* data) { return mOwner.HandleMessage(id, data); };
        // Gives the recorded payloads of these two messages their sizes, one byte for the finished
        // flag and one pointer for the module; the tests read them back through PayloadAs.
        mWorld.mSendSizes[Owner::kMsgListenerEnded] = 1;
        mWorld.mSendSizes[Vantor::kMsgHandModule] = sizeof(BaseModule*);
        mpSavedInput = gpAPIInput;
        mInput.FillNotInit();
        // Set after FillNotInit, so the fill cannot replace it.
        mInput.IsInputDown = [](uint32_t index, uint32_t mask) {
            ScriptedInput::suiInput = index;
            ScriptedInput::suiMask = mask;
            return ScriptedInput::sbPressed;
        };
        gpAPIInput = &mInput;
        ScriptedInput::sbPressed = false;
        // The speeds go to a static list since the lambda has no capture; order is kept, which
        // lets LastSpeed find the newest entry for a slot.
        gpAPIAnimation->AnimCueSetSpeed = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue, float speed) {
            Speeds().push_back({cue.muiNameCRC, speed});
        };
        // Counts the plays that move the hero over time. They are not entered in mWorld.mPlays, so
        // a test can tell them from plain cue plays.
        gpAPIAnimation->AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&,
                                             const AnimCuePlayParams*, unsigned int) -> unsigned int {
            ++ProcPlays();
            return 1;
        };
        // The list and the counter are function statics that outlive a fixture, so each test has
        // to start by emptying them.
        Speeds().clear();
        ProcPlays() = 0;
        ShowAllLayers();
    }

    void TearDown() override
    {
        // mInput is a member of this fixture; leaving the global pointed at it would dangle once
        // the fixture is destroyed.
        gpAPIInput = mpSavedInput;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        // Layer visibility is global too, and a test that begins an encounter without calling End
        // leaves the mash layer hidden.
        ShowAllLayers();
    }

    struct Speed {
        uint32_t slot;
        float speed;
    };
    static std::vector<Speed>& Speeds()
    {
        static std::vector<Speed> speeds;
        return speeds;
    }
    // The last speed given to that slot; NaN when none was.
    static float LastSpeed(uint32_t slot)
    {
        // NaN makes EXPECT_NEAR fail, so a slot that was never given a speed cannot pass by
        // accident.
        float last = std::nanf("");
        for (const Speed& s : Speeds())
            if (s.slot == slot)
                last = s.speed;
        return last;
    }
    static uint32_t& ProcPlays()
    {
        static uint32_t count = 0;
        return count;
    }

    // Makes a fully active object, registers it and ties its handle to the type and name. The
    // handle is read after registering.
    static GameObjHandle Make(uint32_t name, GameObjectTypes_e type)
    {
        auto* object = new GOGameObj(name, type);
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(type, name, object->GetHandle());
        return object->GetHandle();
    }

    // The object takes the record; a start hands the hero module over.
    void Bind(const ArgRecord& record)
    {
        // The module keeps a pointer into the record's bytes, so the copy must live in the
        // fixture; callers often pass a temporary. A second Bind replaces those bytes, and
        // argument pointers taken from the earlier record must not be used after it.
        mRecord = record;
        mOwner.Bind(mhCrate, static_cast<const A*>(mRecord.Args()));
    }

    // The object starts the encounter and the hero switches the module on.
    M& Begin(const ArgRecord& record, uint32_t set = 0)
    {
        Bind(record);
        mOwner.StartButtonMash(set);
        return Run();
    }
    // Plays the runtime's part in switching the hero module on: register its owner, put it in the
    // hero's main slot, activate it, then enter the first state it asks for. StartButtonMash must
    // have run before, since that is what gives the object a hero module.
    M& Run()
    {
        M* module = mOwner.GetHeroModule();
        EXPECT_NE(module, nullptr);
        module->RegisterOwner(&**mpHero, nullptr, FakeHero::kSelf);
        mpHero->Run(module);
        // Switched on afresh: no state runs yet.
        module->GetStateInfo(0)->muiCurrentState = BaseObject::kNoState;
        LogicModuleEnabled_MsgData enabled{nullptr};
        module->Activate(enabled);
        // Activate just requests the first state; without this the module would still be in no
        // state when the test goes on.
        Switch(*module);
        return *module;
    }
    void End(M& module)
    {
        LogicModuleDisabled_MsgData disabled{nullptr};
        module.Deactivate(disabled);
        // The runtime has taken the module out of the hero's main slot.
        mpHero->Run(nullptr);
    }

    // Carries out a pending state request as the runtime does.
    static void Switch(BaseObject& module)
    {
        BaseObjectStateInfo* info = module.GetStateInfo(0);
        const uint32_t next = info->muiNextState;
        if (next == BaseObject::kNoState)
            return;
        // Read before the current state is overwritten, because the enter function is given the
        // state it came from.
        const uint32_t previous = info->muiCurrentState;
        // Cleared before the enter function runs, so a state requested from inside it stays
        // pending for the next Switch instead of being wiped.
        info->muiNextState = BaseObject::kNoState;
        // Special states have an enter function but are not states to stay in, so the module ends
        // up in no state after one.
        info->muiCurrentState =
            static_cast<uint16_t>(next >= BaseObject::kFirstSpecialState ? BaseObject::kNoState : next);
        if (const BaseObjectStateEntry* entry = module.GetStateEntry(next); entry != nullptr && entry->mEnter)
            (module.*(entry->mEnter))(previous);
    }
    // One frame: the press (or none), the state's update, then the switch.
    static void Frame(M& module, bool pressed)
    {
        // The press holds for the update alone and is released before the switch, so an enter
        // function that looked at the input would see none. Consecutive pressed frames each count
        // as a press.
        ScriptedInput::sbPressed = pressed;
        FakeHero::Update(module, module.GetCurrentState(0), kFrame);
        ScriptedInput::sbPressed = false;
        Switch(module);
    }
    // Stands in for the animation system reporting that a cue has ended. The states that wait for
    // an animation leave through this path, and the cue must be the one they wait for.
    void EndAnim(M& module, ResourceHandle anim)
    {
        AnimCueEnd_MsgData end;
        end.muiEndedAnim = anim;
        module.HandleAnimEnd(&end);
        Switch(module);
    }
    uint32_t Sent(uint32_t id) const { return static_cast<uint32_t>(mWorld.Of(id).size()); }
    bool Played(uint32_t slot, ResourceHandle cue) const
    {
        // Slot and cue must match in the same play. The search covers everything since mPlays was
        // last cleared, so tests that loop over cases clear it themselves.
        for (const FakeHeroWorld::Play& play : mWorld.mPlays)
            if (play.cue == slot && play.resource == cue)
                return true;
        return false;
    }

    FakeHeroWorld mWorld;
    std::unique_ptr<FakeHero> mpHero;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
    // A placeholder with just a header, replaced by the first Bind.
    ArgRecord mRecord{0, BaseArgs::kHeaderSize};
    // Declared after mRecord, so it is destroyed first, while the bytes it points into still
    // exist.
    Owner mOwner;
    GameObjHandle mhCrate = kNoGameObjHandle;
    GameObjHandle mhListener = kNoGameObjHandle;
};

// --- Binding ---------------------------------------------------------------------------------

TEST_F(ButtonMashTest, StartHandsTheModuleToTheHeroAndReadsTheInputKind)
{
    // Kinds 0 to 3 each have their own input; 7 is not a known kind and falls back to the input of
    // kind 0.
    struct Case {
        uint32_t kind;
        uint32_t input;
    } const cases[] = {{0, 79}, {1, 80}, {2, 53}, {3, 81}, {7, 79}};
    for (const Case& c : cases) {
        MashShape shape;
        shape.input = c.kind;
        Bind(MashRecord(shape));
        mOwner.StartButtonMash(0);
        EXPECT_EQ(mOwner.GetHeroModule()->GetInput(), c.input) << c.kind;
    }
    const std::vector<FakeHeroWorld::Message> handed = mWorld.Of(Vantor::kMsgHandModule);
    // One message per start, even though no earlier encounter was ended in between.
    ASSERT_EQ(handed.size(), 5u);
    EXPECT_EQ(handed[0].to, FakeHero::kSelf);
    // The first message is compared with the module present after the fifth start, so this also
    // checks that its address stays the same across rebinding.
    EXPECT_EQ(FakeHeroWorld::PayloadAs<BaseModule*>(handed[0]), mOwner.GetHeroModule());
}

TEST_F(ButtonMashTest, AnimSetsBeyondTheDataAreRefused)
{
    // A set index is valid below the count: with two sets, 1 is kept and 2 is refused, which
    // leaves set 0.
    struct Case {
        uint32_t sets;
        uint32_t asked;
        uint32_t kept;
    } const cases[] = {{2, 1, 1}, {1, 1, 0}, {2, 2, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        MashShape shape;
        shape.sets = c.sets;
        Bind(MashRecord(shape));
        mOwner.StartButtonMash(c.asked);
        EXPECT_EQ(mOwner.GetHeroModule()->GetAnimSet(), c.kept) << c.sets << " sets, asked " << c.asked;
        // Puts the set back to 0, so a refusal in the next case cannot be judged against the 1
        // left by the first.
        mOwner.GetHeroModule()->ChangeAnimSet(0);
    }
}

TEST_F(ButtonMashTest, CuesOfEachSetResolveAndABrokenSetArrayGivesNone)
{
    MashShape shape;
    shape.sets = 2;
    M& module = Begin(MashRecord(shape));
    EXPECT_EQ(module.GetCue(1, M::CUE_HEROWAIT), SetCue(1, M::CUE_HEROWAIT));
    EXPECT_EQ(module.GetCue(0, M::CUE_OBJECTMASH), SetCue(0, M::CUE_OBJECTMASH));
    // A set whose size word is below its fields is not read.
    ArgRecord shortSets = MashRecord(shape);
    // The array field begins with a 16-bit offset counted from the field itself, so kAnimSets +
    // first is the start of the first set block, where its size word lies.
    uint16_t first = 0;
    std::memcpy(&first, shortSets.Bytes().data() + A::kAnimSets, sizeof(first));
    shortSets.Set<uint32_t>(A::kAnimSets + first, 16);
    Bind(shortSets);
    mOwner.StartButtonMash(0);
    EXPECT_EQ(mOwner.GetHeroModule()->GetCue(0, M::CUE_HEROMASH), kNoResourceHandle);
    // A reaction array running past the record counts as empty.
    ArgRecord farReactions = MashRecord(shape);
    // The count follows the 16-bit offset, hence the 2. Five hundred blocks cannot fit in the
    // record.
    farReactions.Set<uint16_t>(A::kReactions + 2, 500);
    EXPECT_EQ(static_cast<const A*>(farReactions.Args())->GetReactionCount(), 0u);
}

// --- Mashing ---------------------------------------------------------------------------------

TEST_F(ButtonMashTest, KeptPressesLetTheThirdPressFinish)
{
    // With a finish cue the last press leads to the finish state and the alignment waits. Without
    // one there is no animation to wait for, so the alignment and the camera's finish message go
    // out on that same press.
    struct Case {
        bool finishCue;
        uint32_t nextState;
        uint32_t aligns;
    } const cases[] = {{true, M::STATE_FINISHMOVE, 0}, {false, BaseObject::kNoState, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finishCue ? "finish cue" : "no finish cue");
        // Sent counts messages over the whole test, so the first case's must go before the second
        // is counted.
        mWorld.mMessages.clear();
        MashShape shape;
        shape.set.finishCue = c.finishCue;
        Bind(MashRecord(shape));
        uint32_t kept = 7;
        // The count reaches the object before the start, and since the record does not ask for a
        // restart the hero module takes it over.
        mOwner.HandleMessage(Owner::kMsgSetPressCount, &kept);
        mOwner.StartButtonMash(0);
        M& module = Run();
        EXPECT_EQ(module.GetPressCount(), 7u);
        // An update without a press: the module stays idle and the count stays 7.
        FakeHero::Update(module, module.GetCurrentState(0), kFrame);
        Switch(module);
        ScriptedInput::sbPressed = true;
        // This press counts although the module is still idle: 7 becomes 8 and mash is requested.
        // The next update, in mash, makes it 9, one short of the 10 required.
        FakeHero::Update(module, module.GetCurrentState(0), kFrame);
        Switch(module);
        FakeHero::Update(module, module.GetCurrentState(0), kFrame);
        Switch(module);
        EXPECT_FALSE(module.IsFinished());
        EXPECT_EQ(module.GetPressCount(), 9u);
        EXPECT_EQ(module.GetNextState(0), BaseObject::kNoState);
        // The tenth press. Switch is left out on purpose, so the requested state can still be read
        // below; finishing also puts the count back to 0.
        FakeHero::Update(module, module.GetCurrentState(0), kFrame);
        ScriptedInput::sbPressed = false;
        EXPECT_TRUE(module.IsFinished());
        EXPECT_EQ(module.GetPressCount(), 0u);
        EXPECT_EQ(module.GetNextState(0), c.nextState);
        EXPECT_EQ(Sent(M::kMsgEndAlign), c.aligns);
        EXPECT_EQ(Sent(M::kMsgCameraFinish), c.finishCue ? 0u : 1u);
        EXPECT_EQ(ScriptedInput::suiInput, 79u);
        EXPECT_EQ(ScriptedInput::suiMask, 0x80u);
    }
}

TEST_F(ButtonMashTest, PressRatesGiveTheirMashSpeeds)
{
    // Rates 2 to 8 presses a second, speeds 0.5 to 1.5.
    struct Case {
        // A press every 2 frames is 0.25 s apart, or 4 a second: (4 - 2) / (8 - 2) = 1/3 of the
        // way from 0.5 to 1.5, about 0.833. Every 4 frames is 2 a second, the slow end. Every 16
        // is far slower, yet the speed is held at 0.5.
        uint32_t framesPerPress;
        float speed;
    } const cases[] = {{1, 1.5f}, {2, 0.5f + 1.0f / 3.0f}, {4, 0.5f}, {16, 0.5f}};
    for (const Case& c : cases) {
        MashShape shape;
        // Far more than 32 frames can supply, so the encounter cannot finish while the speed is
        // measured.
        shape.required = 1000;
        shape.set.startInMash = 1.0f;
        M& module = Begin(MashRecord(shape));
        ASSERT_EQ(module.GetCurrentState(0), M::STATE_MASH);
        // Drops the speeds set on entering the state; what remains comes from the frames below.
        Speeds().clear();
        for (uint32_t frame = 1; frame <= 32; ++frame)
            Frame(module, frame % c.framesPerPress == 0);
        EXPECT_NEAR(LastSpeed(M::kMashSlot), c.speed, 1e-5f) << c.framesPerPress;
        EXPECT_NEAR(LastSpeed(M::kObjectSlot), c.speed, 1e-5f) << c.framesPerPress;
    }
}

TEST_F(ButtonMashTest, RateRatioTable)
{
    struct Case {
        // Seconds between presses, not a rate: 0.25 means 4 a second, a third of the way from 2 to
        // 8. A negative average counts as a rate of 0, giving (0 - 2) / 6 = -1/3.
        float average;
        float fastest;
        float slowest;
        // Held at 1 from above but allowed below 0: 0.05 s is 20 a second and still gives 1, while
        // 1 s gives (1 - 2) / 6. When the two limits are equal or nearly so there is no range to
        // divide by, and the result is 1 at or above the limit and -1 below it.
        float ratio;
    } const cases[] = {
        {0.25f, 8.0f, 2.0f, 1.0f / 3.0f},  {0.05f, 8.0f, 2.0f, 1.0f},       {1.0f, 8.0f, 2.0f, -1.0f / 6.0f},
        {-1.0f, 8.0f, 2.0f, -1.0f / 3.0f}, {0.25f, 4.0f, 4.0f, 1.0f},       {0.5f, 4.0f, 4.0f, -1.0f},
        {-1.0f, 0.0f, 0.0f, 1.0f},         {0.25f, 4.0000005f, 4.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const float r = M::RateRatio(c.average, c.fastest, c.slowest);
        EXPECT_TRUE(std::isfinite(r));
        EXPECT_NEAR(r, c.ratio, 1e-5f) << c.average << " " << c.fastest << " " << c.slowest;
    }
    // A slowest rate of 2 means 0.5 s between presses, and the limit allows a little more. A rate
    // of zero or less gives a huge interval instead of a division by zero.
    EXPECT_NEAR(M::LongestInterval(2.0f), 0.55f, 1e-6f);
    EXPECT_GT(M::LongestInterval(0.0f), 1e30f);
    EXPECT_GT(M::LongestInterval(-1.0f), 1e30f);
}

TEST_F(ButtonMashTest, EqualRatesNeverHandNaNToTheAnimations)
{
    // Equal limits make the range zero, and the rate 0 adds a zero slowest rate, so both possible
    // divisions by zero are tried.
    for (const float rate : {4.0f, 0.0f}) {
        MashShape shape;
        shape.required = 1000;
        shape.set.startInMash = 1.0f;
        shape.set.fastest = rate;
        shape.set.slowest = rate;
        M& module = Begin(MashRecord(shape));
        Speeds().clear();
        // Presses fall on frames 2, 4, 6, 8 and 10, followed by 14 frames without one, so speeds
        // are checked both at a steady rate and after the presses stop.
        for (uint32_t frame = 1; frame <= 24; ++frame)
            Frame(module, frame % 2 == 0 && frame < 12);
        ASSERT_FALSE(Speeds().empty());
        for (const Speed& s : Speeds()) {
            EXPECT_TRUE(std::isfinite(s.speed)) << rate;
            EXPECT_GE(s.speed, 0.5f);
            EXPECT_LE(s.speed, 1.5f);
        }
    }
}

TEST_F(ButtonMashTest, IdleTurnsToMashOnAPressAndTooSlowTurnsBack)
{
    MashShape shape;
    shape.required = 1000;
    M& module = Begin(MashRecord(shape));
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_IDLE);
    Frame(module, false);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_IDLE);
    Frame(module, true);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_MASH);
    EXPECT_TRUE(Played(M::kMashSlot, SetCue(0, M::CUE_HEROMASH)));
    // Too slow when the mash animation ends: back to idle.
    for (uint32_t i = 0; i < 12; ++i)
        Frame(module, false);
    // Twelve empty frames are 1.5 s, three times the 0.5 s gap of the slowest rate. Losing the
    // flag is what makes the end of the mash animation lead to idle.
    EXPECT_EQ(module.GetFlags() & M::kFlagFastEnough, 0u);
    EndAnim(module, SetCue(0, M::CUE_HEROMASH));
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_IDLE);
}

TEST_F(ButtonMashTest, FirstEntrySnapsOrMovesTheHeroOntoTheObject)
{
    // A timed move needs both an align time and something already playing on the full-body slot.
    // If either is missing the hero is snapped and the generic mash cue is played plainly.
    struct Case {
        float align;
        bool playing;
        uint32_t procPlays;
    } const cases[] = {{0.0f, true, 0}, {0.5f, false, 0}, {0.5f, true, 1}};
    for (const Case& c : cases) {
        mWorld.mPlays.clear();
        // Also removes the entry set by an earlier case, so the second case really has nothing
        // playing.
        mWorld.mPlaying.clear();
        ProcPlays() = 0;
        if (c.playing)
            mWorld.mPlaying[M::kHeroFullBodySlot] = kPlayingBefore;
        MashShape shape;
        shape.set.align = c.align;
        M& module = Begin(MashRecord(shape));
        EXPECT_EQ(ProcPlays(), c.procPlays) << c.align << " " << c.playing;
        EXPECT_EQ(Played(M::kHeroFullBodySlot, M::kGenericMashCue), c.procPlays == 0);
        EXPECT_NE(module.GetFlags() & M::kFlagSnapToObject, 0u);
        // Takes the newest message because they pile up over the cases; both ways of aligning post
        // one.
        EXPECT_EQ(mWorld.Of(M::kMsgPlaceAtObject).back().posted, true);
    }
}

// --- Reactions -------------------------------------------------------------------------------

TEST_F(ButtonMashTest, HitIndexBeyondTheReactionsTakesTheLast)
{
    M& module = Begin(MashRecord(MashShape{}));
    // There are two reactions, so index 5 is brought down to 1, which shows in its cues and in a
    // damage of 11.
    uint32_t reaction = 5;
    EXPECT_EQ(module.HandleMessageWhenActive(M::kMsgHit, &reaction), 1u);
    EXPECT_EQ(module.GetNextState(0), M::STATE_LOCKPOS_HIT);
    EXPECT_TRUE(Played(M::kMashSlot, ReactionCue(1, 2)));
    EXPECT_TRUE(Played(M::kObjectSlot, ReactionCue(1, 5)));
    // The damage is dealt while the message is handled, before any switch to the hit state.
    EXPECT_EQ(mWorld.InflictedDamage(), std::vector<uint32_t>{ReactionDamage(1)});
}

TEST_F(ButtonMashTest, ReactionsWithoutDataDoNothing)
{
    MashShape shape;
    // With a count of 0 there is no last reaction to fall back on, so the limit applied to the
    // index must not turn it into a valid one.
    shape.reactions = 0;
    M& module = Begin(MashRecord(shape));
    uint32_t reaction = 0;
    module.HandleMessageWhenActive(M::kMsgHit, &reaction);
    module.HandleMessageWhenActive(M::kMsgDodge, &reaction);
    EXPECT_EQ(module.GetNextState(0), BaseObject::kNoState);
    EXPECT_TRUE(mWorld.InflictedDamage().empty());
}

TEST_F(ButtonMashTest, DodgeReturnsToMashAndFiresNoDamage)
{
    MashShape shape;
    shape.set.startInMash = 1.0f;
    M& module = Begin(MashRecord(shape));
    uint32_t reaction = 0;
    module.HandleMessageWhenActive(M::kMsgDodge, &reaction);
    Switch(module);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_LOCKPOS_DODGE);
    EXPECT_TRUE(Played(M::kMashSlot, ReactionCue(0, 1)));
    EXPECT_TRUE(mWorld.InflictedDamage().empty());
    // The hero's dodge cue is the one awaited; its end leads back to mash, where the dodge began.
    EndAnim(module, ReactionCue(0, 1));
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_MASH);
}

TEST_F(ButtonMashTest, HitWhileWaitingForWebRushBackReturnsThereAndFinishIgnoresHits)
{
    MashShape shape;
    // One press is enough, so the first frame goes straight from idle to the finish state.
    shape.required = 1;
    shape.webRushBack = 1;
    M& module = Begin(MashRecord(shape));
    Frame(module, true);
    ASSERT_EQ(module.GetCurrentState(0), M::STATE_FINISHMOVE);
    uint32_t reaction = 0;
    module.HandleMessageWhenActive(M::kMsgHit, &reaction);
    // The hit is dropped with no state requested, so the finish animation keeps running to its
    // end.
    EXPECT_EQ(module.GetNextState(0), BaseObject::kNoState);
    EndAnim(module, SetCue(0, M::CUE_HEROFINISH));
    ASSERT_EQ(module.GetCurrentState(0), M::STATE_WAITFORWEBRUSHBACK);
    module.HandleMessageWhenActive(M::kMsgHit, &reaction);
    Switch(module);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_LOCKPOS_HIT);
    EndAnim(module, ReactionCue(0, 2));
    // The hit state goes back to where it was entered from; returning to mash here would reopen an
    // encounter already won.
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_WAITFORWEBRUSHBACK);
}

TEST_F(ButtonMashTest, FinishWithoutWebRushBackAlignsTheHeroAndLeaves)
{
    MashShape shape;
    shape.required = 1;
    M& module = Begin(MashRecord(shape));
    Frame(module, true);
    EndAnim(module, SetCue(0, M::CUE_HEROFINISH));
    const std::vector<FakeHeroWorld::Message> aligns = mWorld.Of(M::kMsgEndAlign);
    ASSERT_EQ(aligns.size(), 1u);
    EXPECT_TRUE(aligns[0].posted);
    // A 4x4 matrix of floats: 16 times 4 bytes.
    EXPECT_EQ(aligns[0].payload.size(), 64u);
    BXMatrix4 frame;
    std::memcpy(static_cast<void*>(&frame), aligns[0].payload.data(), sizeof(frame));
    // The message was posted, so the test delivers it itself, with the same matrix. Handling it is
    // what requests the way out.
    EXPECT_EQ(module.HandleMessageWhenActive(M::kMsgEndAlign, &frame), 1u);
    Switch(module);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_TRANSITIONOUT);
    FakeHero::Update(module, M::STATE_TRANSITIONOUT, kFrame);
    // The transition's update must line up another main module for the hero, or he would be left
    // with none.
    EXPECT_NE(mpHero->NextMain(), nullptr);
}

TEST(EncounterAlign, FacesTheBoneOrItsNegatedUpAndAgreesWithTheSecondBone)
{
    // In the first two cases the bone's forward is level and is used directly, turned round when
    // the second bone points the other way. In the third it is nearly vertical, so the negated up
    // gives the facing.
    struct Case {
        BXVector3 up;
        BXVector3 forward;
        BXVector3 second;
        BXVector3 facing;
    } const cases[] = {
        {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}},
        // Lying on the back: the bone faces up, the hero faces along -up.
        {{0.0f, 0.0f, -1.0f}, {0.0f, 0.98f, 0.2f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        const BXMatrix4 frame = EncounterHelper::ComputeAlign(c.up, c.forward, BXVector3(1.0f, 2.0f, 3.0f), c.second);
        const BXVector3 at = frame.GetRow(2);
        EXPECT_NEAR(at.x, c.facing.x, 1e-4f);
        EXPECT_NEAR(at.z, c.facing.z, 1e-4f);
        // The hero stands upright whatever the bone's tilt, even in the lying case.
        EXPECT_NEAR(frame.GetRow(1).y, 1.0f, 1e-4f);
        // Half a unit back along the bone's up: the first case expects (1, 1.5, 3), the lying one
        // (1, 2, 3.5).
        const BXVector3 expected = BXVector3(1.0f, 2.0f, 3.0f) - c.up * 0.5f;
        EXPECT_NEAR(frame.GetTranslation().y, expected.y, 1e-5f);
        EXPECT_NEAR(frame.GetTranslation().z, expected.z, 1e-5f);
    }
}

// --- Leaving ---------------------------------------------------------------------------------

TEST_F(ButtonMashTest, LeavingKeepsTheHerosEarlierAttachments)
{
    const GameObjHandle body = Make(kHeroBodyName, GAMEOBJ_3DOBJ);
    const GameObjHandle leech = Make(kLeechName, GAMEOBJ_3DOBJ);
    GLAPIGameObj::AddChild(body, nullptr, leech, nullptr);
    // Set before Begin, so the module starts with this body as the hero and with the leech already
    // attached. The prop comes after, and leaving kills just that.
    PlayerData::smPlayerInfo.mhHero = body;
    M& module = Begin(MashRecord(MashShape{}));
    const GameObjHandle prop = Make(kPropName, GAMEOBJ_3DOBJ);
    GLAPIGameObj::AddChild(body, nullptr, prop, nullptr);
    End(module);
    EXPECT_FALSE(GLAPIGameObj::IsKilled(leech, nullptr));
    EXPECT_TRUE(GLAPIGameObj::IsKilled(prop, nullptr));
    PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
}

TEST_F(ButtonMashTest, LeavingHandsBackTheCountAndShowsTheLayer)
{
    MashShape shape;
    shape.required = 100;
    M& module = Begin(MashRecord(shape));
    EXPECT_FALSE(LayerShown(CONTEXTUALLAYER_BUTTONMASH));
    // The first press is made in idle and the other five in mash; all six count, well short of the
    // 100 required.
    for (uint32_t i = 0; i < 6; ++i)
        Frame(module, true);
    End(module);
    EXPECT_TRUE(LayerShown(CONTEXTUALLAYER_BUTTONMASH));
    EXPECT_EQ(mOwner.GetPressCount(), 6u);
    const std::vector<FakeHeroWorld::Message> unregister = mWorld.Of(CameraMsg::kUnregister);
    ASSERT_EQ(unregister.size(), 1u);
    EXPECT_EQ(unregister[0].to, kCameraManager);
}

// --- The object side -------------------------------------------------------------------------

TEST_F(ButtonMashTest, ActionStartsOnlyWhileIdleButTheMessageAlways)
{
    Bind(MashRecord(MashShape{}));
    ActionContext context(mhListener, 0);
    ArgRecord action(Owner::kActionStart, 16);
    // The context points into the action record, which must outlive the calls below.
    context.mpAction = action.Args();
    EXPECT_EQ(mOwner.HandleAction(&context), 1u);
    EXPECT_EQ(Sent(Vantor::kMsgHandModule), 1u);
    // Still answered with 1 although nothing starts, so the return value does not tell whether an
    // encounter began.
    EXPECT_EQ(mOwner.HandleAction(&context), 1u);
    EXPECT_EQ(Sent(Vantor::kMsgHandModule), 1u);
    EXPECT_EQ(mOwner.HandleMessage(Owner::kMsgStart, nullptr), 1u);
    EXPECT_EQ(Sent(Vantor::kMsgHandModule), 2u);
    // The hero module's end makes the object idle again.
    uint8_t finished = 0;
    mOwner.HandleMessage(Owner::kMsgFinished, &finished);
    // The finished message requests the idle state; the object counts as idle once the request is
    // carried out.
    Switch(mOwner);
    EXPECT_TRUE(mOwner.IsIdle());
    mOwner.HandleAction(&context);
    EXPECT_EQ(Sent(Vantor::kMsgHandModule), 3u);
}

TEST_F(ButtonMashTest, ListenerHearsTheEndUntilCleared)
{
    Bind(MashRecord(MashShape{}));
    mOwner.HandleMessage(Owner::kMsgSetListener, &mhListener);
    // This byte is passed on unchanged to the listener.
    uint8_t finished = 1;
    mOwner.HandleMessage(Owner::kMsgFinished, &finished);
    std::vector<FakeHeroWorld::Message> heard = mWorld.Of(Owner::kMsgListenerEnded);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].to, mhListener);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<uint8_t>(heard[0]), 1u);
    mOwner.HandleMessage(Owner::kMsgClearListener, nullptr);
    mOwner.HandleMessage(Owner::kMsgFinished, &finished);
    EXPECT_EQ(mWorld.Of(Owner::kMsgListenerEnded).size(), 1u);
}

TEST_F(ButtonMashTest, SecondAttemptResumesUnlessTheDataRestarts)
{
    for (const uint32_t restart : {0u, 1u}) {
        MashShape shape;
        shape.required = 100;
        shape.restart = restart;
        M& first = Begin(MashRecord(shape));
        for (uint32_t i = 0; i < 6; ++i)
            Frame(first, true);
        End(first);
        // Six in both rounds: the first begins with a fresh object, and in the second the
        // restarting data starts the count from 0.
        EXPECT_EQ(mOwner.GetPressCount(), 6u);
        // Nothing is rebound here, so the only difference between the two results is the restart
        // field.
        mOwner.StartButtonMash(0);
        M& second = Run();
        EXPECT_EQ(second.GetPressCount(), restart != 0 ? 0u : 6u) << restart;
        End(second);
    }
}

TEST_F(ButtonMashTest, CompositeModuleWithoutDataStaysOff)
{
    CompositeObjectBMashable without(nullptr);
    // Without data the inner module is not registered, and a later start makes no hero module and
    // sends nothing.
    without.OnModuleRegistered();
    EXPECT_FALSE(without.GetModule().IsRegisteredWithOwner());
    without.GetModule().StartButtonMash(0);
    EXPECT_EQ(without.GetModule().GetHeroModule(), nullptr);
    EXPECT_EQ(Sent(Vantor::kMsgHandModule), 0u);

    // The nested block is found when it lies inside the record, refused
    // when its offset runs past it.
    ArgRecord block(CompositeObjectBMashable::Args::kTypeId, 16);
    const uint32_t nested = block.Append(92, kRecordType);
    // The offset counts from its own field, not from the start of the record.
    block.Set<uint16_t>(CompositeObjectBMashable::Args::kMashData,
                        static_cast<uint16_t>(nested - CompositeObjectBMashable::Args::kMashData));
    // Taken after the Append, which can move the bytes when the record grows; the Set below
    // changes them in place.
    const auto* args = static_cast<const CompositeObjectBMashable::Args*>(block.Args());
    EXPECT_EQ(static_cast<const void*>(args->GetMashData()), block.Bytes().data() + nested);
    block.Set<uint16_t>(CompositeObjectBMashable::Args::kMashData, 400);
    EXPECT_EQ(args->GetMashData(), nullptr);
}

} // namespace Vantor_ButtonMashTest_cpp

namespace Vantor_ButtonMashTest_cpp {

TEST_F(ButtonMashTest, LevelObjectIsListedAndSwitchesItsModuleOnWithItsOwnRecord)
{
    EXPECT_EQ(GLGetLogicFn("ButtonMashable"), &GLInstanciateButtonMashable);
    const ArgRecord record = MashRecord(MashShape{});
    uint32_t first = 0;
    uint32_t second = 0;
    // Takes the arguments and fills two out values; the caller receives a plain BaseObject and
    // owns it.
    BaseObject* object = GLInstanciateButtonMashable(record.Args(), &first, &second);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(first, 10u);
    EXPECT_EQ(second, 9u);
    auto* mashable = static_cast<ButtonMashable*>(object);
    mashable->PostInit();
    EXPECT_TRUE(mashable->GetModule().IsRegisteredWithOwner());
    // The very same address: the module reads the record in place, so the record has to outlive
    // the object.
    EXPECT_EQ(static_cast<const BaseArgs*>(mashable->GetModule().GetData()), record.Args());
    EXPECT_EQ(mashable->GetNextModule(0), &mashable->GetModule());
    // Destruction and release are separate steps because the memory goes back through the engine's
    // delete function, not through a delete expression.
    mashable->~ButtonMashable();
    gDeleteFn(mashable);
}

} // namespace Vantor_ButtonMashTest_cpp
