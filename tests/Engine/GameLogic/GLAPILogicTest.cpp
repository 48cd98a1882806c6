/*
 * Calls the slots of the gpAPILogic table against real game objects and checks what they leave
 * behind in objects, message lists, the instance stack and the log. Running logic is imitated by
 * pushing an instance with GLLogicMgrBC::PushLogicInstance, calling a slot and emptying the stack
 * with ClearStack. Context queries are sampled from inside a receiver's message handler, since
 * their answers depend on what is on the stack at that moment. Teardown is followed through a
 * logic class that owns a module as a plain member, with pool counts showing that both instances
 * go away.
 */
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLPostedDelayedMessage.h"
#include "GLLogicObjFixture.h"
#include "Gamelogic/Common/Base/BaseModule.h"

namespace GLAPILogicTest_cpp {

namespace {

// Serves as a plain target value: the posting test inspects the lists without flushing them, so no
// object has to answer to this handle.
constexpr GameObjHandle kSelf = 0x80000001;
// Both an input that reaches no object and the answer of GetSender when there is no sender.
constexpr GameObjHandle kNone = 0xFFFFFFFF;

// R and A are deduced from the slot's own pointer type, so each slot is compared with the
// GLAPINotInit instantiation of exactly its signature.
template <class R, class... A>
bool IsStub(R (*slot)(A...))
{
    return slot == &GLAPINotInit<R, A...>;
}

struct SlotFill {
    std::string name;
    bool stub;
};

// A module kept inside its owner's logic object. With no handle to leave
// by, it leaves its owner through BaseModule's destructor; with one, it
// leaves from its own destructor by that handle first.
class MemberModule : public BaseModule {
public:
    MemberModule() : BaseModule(0) {}
    ~MemberModule() override
    {
        // Runs while the object is still a MemberModule, so the virtual OnModuleUnregistered below
        // is reached. Once BaseModule's destructor runs, virtual calls no longer dispatch to this
        // class.
        if (mhLeaveBy != kNone)
            UnregisterOwner(mhLeaveBy);
    }
    void OnModuleUnregistered() override { LogicLog().push_back("Unregistered member"); }

    // Set by the test after Init; left at kNone, the destructor does nothing and leaving falls to
    // BaseModule.
    GameObjHandle mhLeaveBy = kNone;
};

// A logic class that registers its member module under itself.
class ModuleOwnerLogic : public BaseLogic {
public:
    static constexpr const char* kClassName = "ModuleOwnerLogic";

    explicit ModuleOwnerLogic(const BaseArgs* args) : BaseLogic(0, args) {}
    // Registration waits for Init, so a test has to run both Constructor and Init on the instance
    // before the module can be found under it.
    void Init() override { mModule.RegisterOwner(this, nullptr, kSelf); }

    // As a member it is destroyed after the body of the owner's destructor and before ~BaseLogic,
    // so the module leaves while its owner is already partly torn down.
    MemberModule mModule;
};

// Expanded once per entry of APILogic_SLOTS; the trailing comma builds the initialiser list. The
// args parameter goes unused because IsStub deduces the signature.
#define GLAPILOGIC_TEST_SLOT(R, name, args) SlotFill{#name, IsStub(gpAPILogic->name)},

class GLAPILogicTest : public GLLogicObjFixture {
protected:
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        // The table is static and would carry values from one test to the next, which would upset
        // the count of non-zero entries in the multi-value test.
        std::memset(GLAPILogic::suiMultiValueStateTable, 0, sizeof(GLAPILogic::suiMultiValueStateTable));
    }

    // A built object whose test logic answers every message with 1 and
    // records the running-context queries it sees.
    GOGameObj* Observer(const char* name)
    {
        GOGameObj* object = Built(name);
        // Tests that expect an answer from a message handler set this flag on the receiver before
        // sending.
        Instance(object)->AddFlags(GLLogicInstance::kFlagInitialised);
        // The queries run during delivery, with the receiver on the stack above its sender; after
        // the send returns they would describe another stack.
        Logic(object)->mOnMessage = [this](TestLogic&, uint32_t, void*) {
            mSeen.push_back(Seen{gpAPILogic->IsInConstructor(), gpAPILogic->IsInitializing(),
                                 gpAPILogic->IsInDestructor(), gpAPILogic->GetSender()});
            // Non-zero, so a delivered message can be told from a dropped one, which answers 0.
            return 1u;
        };
        return object;
    }

    struct Seen {
        bool constructor;
        bool initialising;
        bool destructor;
        GameObjHandle sender;
    };
    // One entry per delivered message, in order of delivery. Tests that send in a loop either
    // clear it each round or index into the whole sequence.
    std::vector<Seen> mSeen;
};

// Slot numbers are positions in APILogic_SLOTS, so adding or moving an entry there shifts the two
// indices expected to be unfilled.
TEST_F(GLAPILogicTest, EverySlotButTwentyTwoAndTwentyFourIsFilled)
{
    const std::vector<SlotFill> slots{APILogic_SLOTS(GLAPILOGIC_TEST_SLOT)};
    // Asserted rather than expected, because the indices 22 and 24 below mean nothing if the list
    // has another length.
    ASSERT_EQ(slots.size(), 48u);
    for (size_t k = 0; k < slots.size(); ++k) {
        const bool unfilled = k == 22 || k == 24;
        EXPECT_EQ(slots[k].stub, unfilled) << "slot " << k << " " << slots[k].name;
    }
    // An unfilled slot is still callable: it holds the GLAPINotInit stub, which answers 0 here.
    EXPECT_EQ(gpAPILogic->Unused22(), 0u);
    EXPECT_EQ(gpAPILogic->Unused24(), 0u);
    // The slots kept for other platforms do nothing.
    EXPECT_FALSE(gpAPILogic->IsLogicMultithreadable(kSelf, nullptr));
    EXPECT_TRUE(gpAPILogic->IsRunningOnMainThread());
}

TEST_F(GLAPILogicTest, ContextQueriesReadTheBottomOfTheStack)
{
    GOGameObj* receiver = Observer("B");
    const GameObjHandle target = receiver->GetHandle();

    // A real constructor that sends.
    TestLogic::sOnConstruct = [target](TestLogic&) { gpAPILogic->SendMessage(target, nullptr, 1, nullptr); };
    GOGameObj* sender = Object("TestLogic");
    // Run directly, so the constructing instance is the bottom entry and the receiver's handler
    // runs above it.
    Instance(sender)->Constructor();
    // The hook is static: left in place, it would fire again for every TestLogic constructed
    // later, and its captured target would be stale.
    TestLogic::sOnConstruct = nullptr;
    ASSERT_EQ(mSeen.size(), 1u);
    // True although the code asking is the receiver's handler, not a constructor: the answer comes
    // from the bottom entry and not from the top one.
    EXPECT_TRUE(mSeen[0].constructor);
    EXPECT_FALSE(mSeen[0].initialising);
    // The sender is read from a different place than the flags, namely the entry just below the
    // receiver.
    EXPECT_EQ(mSeen[0].sender, sender->GetHandle());

    // The other contexts, with the flag on the bottom entry and an ordinary
    // logic running above it.
    struct Case {
        uint32_t bottomFlag;
        bool constructor, initialising, destructor;
    };
    // The post-init row shows that a flagged bottom entry alone is not enough: that flag answers
    // false to all three queries.
    const Case cases[] = {
        {GLLogicInstance::kFlagInInit, false, true, false},
        {GLLogicInstance::kFlagInDestructor, false, false, true},
        {GLLogicInstance::kFlagInPostInit, false, false, false},
    };
    for (const Case& c : cases) {
        mSeen.clear();
        // A fresh instance per case keeps the flag of one round from leaking into the next.
        GLLogicInstance* bottom = NewInstance();
        bottom->AddFlags(c.bottomFlag);
        ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(bottom));
        // During delivery the stack is bottom, sender, receiver. With the unflagged sender in
        // between, a query that read the entry below the top would answer false and fail the case.
        ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(Instance(sender)));
        EXPECT_EQ(gpAPILogic->SendMessage(target, nullptr, 2, nullptr), 1u);
        ClearStack();
        ASSERT_EQ(mSeen.size(), 1u);
        EXPECT_EQ(mSeen[0].constructor, c.constructor) << c.bottomFlag;
        EXPECT_EQ(mSeen[0].initialising, c.initialising) << c.bottomFlag;
        EXPECT_EQ(mSeen[0].destructor, c.destructor) << c.bottomFlag;
    }
    // With the stack emptied there is no bottom entry, and all three queries answer false.
    EXPECT_FALSE(gpAPILogic->IsInConstructor());
    EXPECT_FALSE(gpAPILogic->IsInitializing());
    EXPECT_FALSE(gpAPILogic->IsInDestructor());
}

TEST_F(GLAPILogicTest, SenderIsTheEntryBelowTheTop)
{
    GOGameObj* receiver = Observer("B");
    GOGameObj* sender = Built("A");
    const GameObjHandle senderHandle = sender->GetHandle();

    // Fewer than two entries.
    EXPECT_EQ(gpAPILogic->GetSender(), kNone);
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(Instance(sender)));
    // One entry means that logic is running but nobody called it, so there is still no sender.
    EXPECT_EQ(gpAPILogic->GetSender(), kNone);

    // A killed sender whose instance still lives is still the sender.
    sender->flags |= GOGameObj::kFlagKilled;
    // The sender pushed above is still on the stack, so delivery puts the receiver on top of it
    // and makes it the second entry.
    gpAPILogic->SendMessage(receiver->GetHandle(), nullptr, 3, nullptr);
    ClearStack();

    // A sender whose game object is gone: its message is delivered with no
    // sender instance, or with one that has no object.
    GLLogicInstance* orphan = NewInstance();
    // The cast gives both list elements one type; a bare nullptr beside a GLLogicInstance* would
    // leave the loop's initializer_list type undeducible.
    for (GLLogicInstance* entry : {static_cast<GLLogicInstance*>(nullptr), orphan}) {
        ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(entry));
        gpAPILogic->SendMessage(receiver->GetHandle(), nullptr, 4, nullptr);
        ClearStack();
    }
    // One entry for the killed sender, then one each for the null and the orphan entry: a missing
    // sender does not stop delivery.
    ASSERT_EQ(mSeen.size(), 3u);
    EXPECT_EQ(mSeen[0].sender, senderHandle);
    EXPECT_EQ(mSeen[1].sender, kNone);
    EXPECT_EQ(mSeen[2].sender, kNone);
}

// Posted messages: the poster is the sender at the flush while its instance
// lives, even when its object is being killed; once its object is gone there
// is no sender.
TEST_F(GLAPILogicTest, SenderOfAPostedMessageIsThePosterWhileItsObjectExists)
{
    GOGameObj* receiver = Observer("B");
    GOGameObj* killed = Built("A");
    GOGameObj* gone = Built("C");
    const GameObjHandle killedHandle = killed->GetHandle();
    for (GOGameObj* poster : {killed, gone}) {
        // PostMessage takes the sender from the running instance, so each poster is on the stack
        // only while it posts.
        ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(Instance(poster)));
        gpAPILogic->PostMessage(receiver->GetHandle(), nullptr, 6, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_0);
        ClearStack();
    }
    // Only the flag is set here, so this object stays through ProcessKillRequests, whereas the
    // other goes through Kill() and is gone before the flush.
    killed->flags |= GOGameObj::kFlagKilled;
    gone->Kill();
    mGameObjMgr->ProcessKillRequests(false);
    mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);

    // Both messages arrive in posting order; losing the poster costs the second one its sender,
    // not its delivery.
    ASSERT_EQ(mSeen.size(), 2u);
    EXPECT_EQ(mSeen[0].sender, killedHandle);
    EXPECT_EQ(mSeen[1].sender, kNone);
}

TEST_F(GLAPILogicTest, SendMessageGoesToEveryDesignatedObjectAndAnswersTheLastResult)
{
    GOGameObj* a = Built("A");
    // A registered object with no logic instance: its handle resolves, but nothing can answer, so
    // the send gives 0.
    GOGameObj* bare = new GOGameObj(0, GAMEOBJ_BASE);
    bare->GetHandle();
    mGameObjMgr->Register(bare);
    // Answers 2 for message 7 and 1 for others, so the expected 2 can only be the handler's own
    // result passed through.
    Logic(a)->mOnMessage = [](TestLogic&, uint32_t id, void*) { return id == 7 ? 2u : 1u; };
    Instance(a)->AddFlags(GLLogicInstance::kFlagInitialised);

    EXPECT_EQ(gpAPILogic->SendMessage(a->GetHandle(), nullptr, 7, nullptr), 2u);
    EXPECT_EQ(gpAPILogic->SendMessage(bare->GetHandle(), nullptr, 7, nullptr), 0u);
    EXPECT_EQ(gpAPILogic->SendMessage(kNone, nullptr, 7, nullptr), 0u);
    a->flags |= GOGameObj::kFlagKilled;
    // A handler reached with message 8 would answer 1. The 0, and the log holding only message 7,
    // show that the killed object was skipped.
    EXPECT_EQ(gpAPILogic->SendMessage(a->GetHandle(), nullptr, 8, nullptr), 0u);
    const std::vector<std::string> expected{"Message A 7"};
    EXPECT_EQ(LogicLog(), expected);
}

// A full instance stack: the message is dropped (0), the handler never
// runs, and the stack is left exactly as it was.
TEST_F(GLAPILogicTest, SendOnAFullInstanceStackIsDropped)
{
    GOGameObj* receiver = Observer("B");
    // One instance may sit on the stack many times, so a single filler is enough to use up every
    // entry.
    GLLogicInstance* filler = NewInstance();
    for (uint32_t i = 0; i < MTThreadData::kLogicInstanceStackSize; ++i)
        ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(filler));
    EXPECT_EQ(gpAPILogic->SendMessage(receiver->GetHandle(), nullptr, 5, nullptr), 0u);
    EXPECT_EQ(StackDepth(), MTThreadData::kLogicInstanceStackSize);
    EXPECT_EQ(GLLogicMgrBC::GetCurrentLogicInstance(), filler);
    EXPECT_TRUE(mSeen.empty());
    ClearStack();
    // The same send now answers 1, which pins the earlier 0 on the full stack and not on the
    // receiver.
    EXPECT_EQ(gpAPILogic->SendMessage(receiver->GetHandle(), nullptr, 5, nullptr), 1u);
}

TEST_F(GLAPILogicTest, RedirectionNeedsATargetWithLogic)
{
    GOGameObj* source = Built("S");
    GOGameObj* target = Built("T");
    Instance(target)->AddFlags(GLLogicInstance::kFlagInitialised);
    GOGameObj* bare = new GOGameObj(0, GAMEOBJ_BASE);
    bare->GetHandle();
    mGameObjMgr->Register(bare);
    GOGameObj::RedirectedMessage seen{};
    uint32_t seenId = 0;
    Logic(target)->mOnMessage = [&](TestLogic&, uint32_t id, void* data) {
        seenId = id;
        // Copied by value, so the fields can be checked after SendMessage has returned.
        seen = *static_cast<GOGameObj::RedirectedMessage*>(data);
        return 1u;
    };

    gpAPILogic->RedirectMessageHandler(source->GetHandle(), nullptr, target->GetHandle(), nullptr);
    EXPECT_EQ(source->redirectTarget, target->GetHandle());
    int payload = 0;
    // The sender gets the target's answer. The target sees kMsgRedirected instead of 33, with the
    // source's handle, the id 33 and the payload pointer wrapped in a RedirectedMessage.
    EXPECT_EQ(gpAPILogic->SendMessage(source->GetHandle(), nullptr, 33, &payload), 1u);
    EXPECT_EQ(seenId, GOGameObj::kMsgRedirected);
    EXPECT_EQ(seen.handle, source->GetHandle());
    EXPECT_EQ(seen.id, 33u);
    EXPECT_EQ(seen.payload, &payload);

    // A target without logic, or none at all, ends the redirection.
    for (GameObjHandle to : {bare->GetHandle(), kNone}) {
        // Set up afresh each round, so the kNone checked below comes from the second call and not
        // from the round before.
        gpAPILogic->RedirectMessageHandler(source->GetHandle(), nullptr, target->GetHandle(), nullptr);
        gpAPILogic->RedirectMessageHandler(source->GetHandle(), nullptr, to, nullptr);
        EXPECT_EQ(source->redirectTarget, kNone) << to;
    }
}

TEST_F(GLAPILogicTest, MultiValueTableIsBoundedToSixtyFourEntries)
{
    gpAPILogic->SetMultiValueState(5, 9);
    // Index 63 is the last valid entry and 64, below, the first one refused.
    gpAPILogic->SetMultiValueState(63, 11);
    EXPECT_EQ(gpAPILogic->GetMultiValueState(5), 9u);
    EXPECT_EQ(gpAPILogic->GetMultiValueState(63), 11u);
    // Writes out of range are ignored and reads answer 0. The large values also catch an index cut
    // to 16 bits, where 0x10000 would become 0.
    for (uint32_t index : {64u, 65u, 0x10000u, 0xFFFFFFFFu}) {
        gpAPILogic->SetMultiValueState(index, 77);
        EXPECT_EQ(gpAPILogic->GetMultiValueState(index), 0u) << index;
    }
    // Scans for writes that landed on another entry: 65 wrapped at 64, for example, would set
    // entry 1 and make the count 3 instead of 2.
    uint32_t nonZero = 0;
    for (uint32_t i = 0; i < GLAPILogic::kMultiValueStateCount; ++i)
        nonZero += gpAPILogic->GetMultiValueState(i) != 0;
    EXPECT_EQ(nonZero, 2u);
}

TEST_F(GLAPILogicTest, CriticalSectionsIgnoreHandlesThatDoNotNameALiveSection)
{
    const CriticalSectionHandle stale = gpAPILogic->CriticalSectionCreate();
    ASSERT_NE(stale, 0u);
    gpAPILogic->CriticalSectionDestroy(stale);
    const CriticalSectionHandle live = gpAPILogic->CriticalSectionCreate();
    ASSERT_NE(live, 0u);
    // A destroyed handle must not be handed out again at once, or the stale handle below would
    // name the live section.
    ASSERT_NE(live, stale);

    // None of these may take the live section (nor crash).
    for (CriticalSectionHandle handle : {0u, stale, 0x800000u | (live & 0xFFFF), 0xFFFFFFFFu}) {
        gpAPILogic->CriticalSectionEnter(handle);
        gpAPILogic->CriticalSectionLeave(handle);
        // Ends one enter ahead of the leaves: had a handle reached the live section, it would
        // still be held when the other thread tries it.
        gpAPILogic->CriticalSectionEnter(handle);
    }
    GLCriticalSection* section = GLLogicMgrBC::GetCriticalSection(live);
    ASSERT_NE(section, nullptr);
    bool freeElsewhere = false;
    // Has to be another thread. The section is re-entrant, so TryEnter on this one would succeed
    // even if the section were held.
    std::thread([&] {
        freeElsewhere = section->TryEnter();
        if (freeElsewhere)
            section->Leave();
    }).join();
    EXPECT_TRUE(freeElsewhere);

    // A live handle is re-entrant and held until left as often as entered.
    gpAPILogic->CriticalSectionEnter(live);
    gpAPILogic->CriticalSectionEnter(live);
    // Two enters and one leave keep a hold of one, so the thread below must fail; the next leave
    // brings it to zero and the last thread succeeds.
    gpAPILogic->CriticalSectionLeave(live);
    // Starts as true, so the false expected below has to come from the thread's TryEnter.
    bool takenElsewhere = true;
    std::thread([&] { takenElsewhere = section->TryEnter(); }).join();
    EXPECT_FALSE(takenElsewhere);
    gpAPILogic->CriticalSectionLeave(live);
    std::thread([&] {
        takenElsewhere = section->TryEnter();
        if (takenElsewhere)
            section->Leave();
    }).join();
    EXPECT_TRUE(takenElsewhere);
    gpAPILogic->CriticalSectionDestroy(live);
}

TEST_F(GLAPILogicTest, SleepingAndUpdateFrequencyActOnEveryDesignatedObject)
{
    GOGameObj* a = Built("A");
    GOGameObj* b = Built("B");
    GLLogicInstance* second = new GLLogicInstance;
    // Gives the object two logic instances; both must take the sleep values, while object B, which
    // is not addressed, keeps 0.
    a->AddLogicInstance(second);

    gpAPILogic->Sleep(a->GetHandle(), nullptr, -1.0f);
    // Seconds and frames are kept side by side: setting 4 frames leaves the sleep time at -1.
    gpAPILogic->SleepFrames(a->GetHandle(), nullptr, 4);
    EXPECT_EQ(Instance(a)->mfSleepTime, -1.0f);
    EXPECT_EQ(second->mfSleepTime, -1.0f);
    EXPECT_EQ(Instance(a)->muiSleepFrames, 4u);
    EXPECT_EQ(second->muiSleepFrames, 4u);
    EXPECT_EQ(Instance(b)->mfSleepTime, 0.0f);

    UpdateFrequencyParams params;
    params.curves[0].nearDelay = 0.25f;
    params.curves[1].farDistance = 40.0f;
    gpAPILogic->SetUpdateFrequency(a->GetHandle(), nullptr, params);
    // A fresh struct, so the two values checked below can only have come from the object.
    UpdateFrequencyParams read;
    gpAPILogic->GetUpdateFrequency(a->GetHandle(), nullptr, read);
    EXPECT_EQ(read.curves[0].nearDelay, 0.25f);
    EXPECT_EQ(read.curves[1].farDistance, 40.0f);

    // A bit set beforehand shows that the slot adds its two flags to the state instead of
    // overwriting it.
    b->updateFrequencyState = 0x2;
    gpAPILogic->SetUpdateFrequencyInitDelays(b->GetHandle(), nullptr, 0.2f, 0.8f, 30.0f);
    EXPECT_EQ(b->updateFrequency.mfDelayA, 0.2f);
    EXPECT_EQ(b->updateFrequency.mfDelayB, 0.8f);
    EXPECT_EQ(b->updateFrequency.mfLastDistance, 30.0f);
    EXPECT_EQ(b->updateFrequencyState,
              0x2u | GLAPILogic::kUpdateFrequencyStarted | GLAPILogic::kUpdateFrequencyInitialDelays);
}

TEST_F(GLAPILogicTest, StateAndClassQueriesReadTheFirstObject)
{
    // Static, and set before the object is built; with four states the valid indices are 0 to 3.
    TestLogic::suiStateCount = 4;
    GOGameObj* object = Built("A");
    TestLogic* logic = Logic(object);
    // The last argument is the parent: state 2 gets parent 1, which GetParentState reads back
    // below.
    logic->SetStateFn(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    logic->GetStateInfo(0)->muiCurrentState = 2;
    const GameObjHandle handle = object->GetHandle();

    EXPECT_EQ(gpAPILogic->GetCurrentState(handle, nullptr), 2u);
    // A concurrent index of 0xFFFFFFFF answers the same state as GetCurrentState.
    EXPECT_EQ(gpAPILogic->GetCurrentConcurrentState(handle, nullptr, 0xFFFFFFFF), 2u);
    EXPECT_EQ(gpAPILogic->GetParentState(handle, nullptr, 2), 1u);
    // State 4 is one past the last, and 0xFFFF is the answer for no state.
    EXPECT_EQ(gpAPILogic->GetParentState(handle, nullptr, 4), 0xFFFFu);
    EXPECT_STREQ(gpAPILogic->GetClassName(handle, nullptr), "TestLogic");
    EXPECT_EQ(gpAPILogic->GetClassCRC(handle, nullptr), BUCRCGenerate("TestLogic", 60));
    EXPECT_EQ(gpAPILogic->GetLogicInitArgs(handle, nullptr), nullptr);

    // An object whose class was not found, one without logic, and no object.
    GOGameObj* unknown = Object("NoSuchClass");
    // Construction finds no class of that name, so the instance ends up without logic, though its
    // class name can still be asked for.
    Instance(unknown)->Constructor();
    GOGameObj* bare = new GOGameObj(0, GAMEOBJ_BASE);
    bare->GetHandle();
    mGameObjMgr->Register(bare);
    for (GameObjHandle none : {unknown->GetHandle(), bare->GetHandle(), kNone}) {
        EXPECT_EQ(gpAPILogic->GetCurrentState(none, nullptr), 0xFFFFu);
        EXPECT_EQ(gpAPILogic->GetCurrentConcurrentState(none, nullptr, 0), 0xFFFFu);
        EXPECT_EQ(gpAPILogic->GetParentState(none, nullptr, 0), 0xFFFFu);
        EXPECT_EQ(gpAPILogic->GetLogicInitArgs(none, nullptr), nullptr);
    }
    EXPECT_STREQ(gpAPILogic->GetClassName(unknown->GetHandle(), nullptr), "NoSuchClass");
    EXPECT_EQ(gpAPILogic->GetClassName(bare->GetHandle(), nullptr), nullptr);
    EXPECT_EQ(gpAPILogic->GetClassCRC(kNone, nullptr), 0xFFFFFFFFu);
}

TEST_F(GLAPILogicTest, ForcedTransitionMarksTheExecutingSlotOfTheRunningObject)
{
    TestLogic::suiStateCount = 2;
    GOGameObj* object = Built("A");
    Instance(object)->AddFlags(GLLogicInstance::kFlagInitialised);
    // Nothing is on the stack, so there is no running object to mark and the call changes nothing.
    gpAPILogic->ForceStateTransition();
    EXPECT_FALSE(Instance(object)->HasFlags(GLLogicInstance::kFlagStateChangePending));

    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(Instance(object)));
    gpAPILogic->ForceStateTransition();
    ClearStack();
    // A forced transition leaves two marks: the pending flag on the instance and the re-enter flag
    // on its state slot, here slot 0.
    EXPECT_TRUE(Instance(object)->HasFlags(GLLogicInstance::kFlagStateChangePending));
    EXPECT_TRUE(Logic(object)->GetStateInfo(0)->muiFlags & BaseObjectStateInfo::kFlagReEnter);
}

TEST_F(GLAPILogicTest, PostingRecordsTheRunningInstanceAsSender)
{
    GOGameObj* object = Built("A");
    uint32_t payload[2] = {7, 8};
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(Instance(object)));
    gpAPILogic->PostMessage(kSelf, nullptr, 11, payload, sizeof(payload), ENGINE_STATE_FLUSH_PHASE_1);
    gpAPILogic->PostMessageLight(kSelf, nullptr, 12, payload, ENGINE_STATE_FLUSH_PHASE_2);
    gpAPILogic->PostDelayedMessage(kSelf, nullptr, 13, payload, sizeof(payload), 3, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f,
                                   0x4);
    ClearStack();
    // Changed after posting to tell the two kinds apart: the copied message still holds 7, while
    // the light one points at this very array.
    payload[0] = 99;

    const GLPostedMessage* copied = mLogicMgr->GetPhaseList(1).GetHead();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->muiId, 11u);
    EXPECT_EQ(copied->mpSender, Instance(object));
    EXPECT_EQ(static_cast<const uint32_t*>(copied->mpPayload)[0], 7u);
    const GLPostedMessage* light = mLogicMgr->GetPhaseList(2).GetHead();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->mpPayload, payload);
    // A light message carries only the caller's pointer, with length 0, so its payload has to stay
    // alive until the message is delivered.
    EXPECT_EQ(light->muiLength, 0u);

    const auto* delayed = static_cast<const GLPostedDelayedMessage*>(mLogicMgr->GetDelayedList().GetHead());
    ASSERT_NE(delayed, nullptr);
    EXPECT_EQ(delayed->muiId, 13u);
    EXPECT_EQ(delayed->mpSender, Instance(object));
    EXPECT_EQ(delayed->muiDueFrame - delayed->muiPostFrame, 3u);
    // The argument is a mask against the flags given at posting, here 0x4: 0x3 shares no bit and
    // spares the message, 0x6 shares 0x4 and cancels it.
    gpAPILogic->CancelPostedDelayedMessages(0x3);
    EXPECT_FALSE(delayed->IsCancelled());
    gpAPILogic->CancelPostedDelayedMessages(0x6);
    // Cancelling marks the message and leaves it in memory, which is why the pointer can still be
    // read.
    EXPECT_TRUE(delayed->IsCancelled());
}

// The owner's object goes away with its logic: the member module leaves
// the object's logic instance from inside the logic's destructor, so no
// module instance outlives the module.
TEST_F(GLAPILogicTest, AMemberModuleLeavesItsOwnerWhenTheOwnersObjectGoesAway)
{
    // Makes the class known by name, so that Constructor can create a ModuleOwnerLogic for the
    // objects below.
    TestLogicClasses::Add(ModuleOwnerLogic::kClassName, &GLInstanciate<ModuleOwnerLogic>);
    struct Case {
        const char* name;
        bool killed; // killed and deleted by the manager, else deleted at once
        bool leaveByHandle;
    };
    const Case cases[] = {
        {"deleted, leaves as the running object", false, false},
        {"deleted, leaves by its object's handle", false, true},
        {"killed, leaves as the running object", true, false},
        {"killed, leaves by its object's handle", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the object exists, so the counts below are relative to what the fixture
        // already holds.
        const unsigned liveBefore = GLLogicInstance::sPool.GetLive();
        GOGameObj* object =
            c.killed ? Object(ModuleOwnerLogic::kClassName) : UnlistedObject(ModuleOwnerLogic::kClassName);
        GLLogicInstance* instance = Instance(object);
        instance->Constructor();
        instance->Init();
        auto* logic = static_cast<ModuleOwnerLogic*>(instance->GetLogic());
        ASSERT_NE(logic, nullptr);
        ASSERT_NE(instance->GetModuleRecursive(&logic->mModule), nullptr);
        // One instance for the object's logic and one for the module registered under it.
        ASSERT_EQ(GLLogicInstance::sPool.GetLive(), liveBefore + 2);
        if (c.leaveByHandle)
            logic->mModule.mhLeaveBy = object->GetHandle();
        // Drops what set-up logged, leaving only entries from the teardown.
        LogicLog().clear();

        if (c.killed) {
            object->Kill();
            mGameObjMgr->ProcessKillRequests(false);
        } else {
            delete object;
        }

        EXPECT_EQ(GLLogicInstance::sPool.GetLive(), liveBefore);
        const std::vector<std::string> left{"Unregistered member"};
        // Only leaving by handle logs, since it happens in ~MemberModule. Left to BaseModule's
        // destructor, the override can no longer be reached, although the instance is released all
        // the same.
        EXPECT_EQ(LogicLog(), c.leaveByHandle ? left : std::vector<std::string>{});
        // Whatever the teardown pushed to make the object the running one has been popped again.
        EXPECT_EQ(StackDepth(), 0u);
    }
}

} // namespace

} // namespace GLAPILogicTest_cpp
