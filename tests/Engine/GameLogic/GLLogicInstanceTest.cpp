/*
 * Drives logic instances through construction, initialisation, messages, modules and teardown.
 * Logic objects and scripted modules append to one shared log, so comparing the log checks both
 * which calls ran and in what order. A message goes to the instance's logic first and then,
 * depending on the answer, to its modules; the thread's instance stack tells the code being run
 * who is running. Hooks on the test logic let a test look at that state from inside a constructor
 * or a handler. Modules must be unregistered before they are destroyed, since the tests own them
 * and the instances only refer to them.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackageMgr.h"
#include "GLLogicObjFixture.h"
#include "Gamelogic/Common/Base/BaseModule.h"

namespace GLLogicInstanceTest_cpp {

namespace {

// A module whose answer to every message is scripted; it logs what it sees.
class ScriptedModule : public BaseModule {
public:
    explicit ScriptedModule(std::string name, uint32_t result = 0)
        : BaseModule(0), mName(std::move(name)), muiResult(result)
    {}

    // Logs before it runs the hook, so whatever the hook causes appears after this entry. A hook,
    // when set, replaces the fixed result.
    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        LogicLog().push_back("Module " + mName);
        return mOnMessage ? mOnMessage(id, data) : muiResult;
    }
    // Both callbacks note the current instance, which lets a test check that they run under the
    // module's own instance and not under its parent's.
    void OnModuleRegistered() override { mpRegisteredUnder = GLLogicMgrBC::GetCurrentLogicInstance(); }
    void OnModuleUnregistered() override
    {
        LogicLog().push_back("Unregistered " + mName);
        mpUnregisteredUnder = GLLogicMgrBC::GetCurrentLogicInstance();
    }

    std::string mName;
    uint32_t muiResult;
    std::function<uint32_t(uint32_t, void*)> mOnMessage;
    GLLogicInstance* mpRegisteredUnder = nullptr;
    GLLogicInstance* mpUnregisteredUnder = nullptr;
};

class GLLogicInstanceTest : public GLLogicObjFixture {};

TEST_F(GLLogicInstanceTest, ConstructsTheClassNamedByItsCodeResourceWithTheInstanceCurrent)
{
    GLLogicInstance* during = nullptr;
    bool inConstructor = false;
    // The hook captures locals by reference, so it must not run after this test has returned.
    TestLogic::sOnConstruct = [&](TestLogic&) {
        during = GLLogicMgrBC::GetCurrentLogicInstance();
        inConstructor = gpAPILogic->IsInConstructor();
    };
    GOGameObj* object = Object("TestLogic");
    GLLogicInstance* instance = Instance(object);
    instance->Constructor();

    ASSERT_NE(instance->GetLogic(), nullptr);
    EXPECT_EQ(during, instance);
    EXPECT_TRUE(inConstructor);
    EXPECT_TRUE(instance->HasFlags(GLLogicInstance::kFlagConstructed | GLLogicInstance::kFlagCodeIsReference));
    EXPECT_FALSE(instance->HasFlags(GLLogicInstance::kFlagInConstructor));
    // Construction turned the stored code handle into a counted reference, and this instance is
    // its one holder.
    EXPECT_EQ(instance->GetLogicCode()->GetRefCount(), 1);
    EXPECT_EQ(StackDepth(), 0u);
    EXPECT_FALSE(gpAPILogic->IsInConstructor());
}

// The two failures end differently. An unknown class still counts as constructed but has no logic,
// so messages return 0 and Init leaves no mark. A stale handle leaves the instance unconstructed,
// although its code is already marked as a reference.
TEST_F(GLLogicInstanceTest, UnknownClassOrStaleHandleLeavesTheInstanceWithoutLogic)
{
    GOGameObj* unknown = Object("NoSuchClass");
    Instance(unknown)->Constructor();
    EXPECT_EQ(Instance(unknown)->GetLogic(), nullptr);
    EXPECT_TRUE(Instance(unknown)->HasFlags(GLLogicInstance::kFlagConstructed));
    EXPECT_EQ(Instance(unknown)->SendMessageFromGL(5, nullptr), 0u);
    Instance(unknown)->Init();
    EXPECT_FALSE(Instance(unknown)->HasFlags(GLLogicInstance::kFlagInitialised));

    GOGameObj* stale = Object("TestLogic");
    const ResourceHandle handle = Instance(stale)->mhCode;
    // Frees the handle between creating the object and constructing its logic, so Constructor has
    // nothing to resolve. mCodes.back() belongs to the object just made, so no other code may be
    // created in between.
    RZResourceMgrBC::FreeHandle(handle, mCodes.back().get());
    Instance(stale)->Constructor();
    EXPECT_EQ(Instance(stale)->GetLogic(), nullptr);
    EXPECT_FALSE(Instance(stale)->HasFlags(GLLogicInstance::kFlagConstructed));
    EXPECT_TRUE(Instance(stale)->HasFlags(GLLogicInstance::kFlagCodeIsReference));
    EXPECT_TRUE(LogicLog().empty());
}

TEST_F(GLLogicInstanceTest, LifeCallsRunOnceWithTheirContextFlagsOnTheBottomOfTheStack)
{
    GOGameObj* object = Built("A");
    GLLogicInstance* instance = Instance(object);
    bool initialising = false;
    bool destroying = false;
    Logic(object)->mOnMessage = [&](TestLogic&, uint32_t, void*) {
        initialising = gpAPILogic->IsInitializing();
        return 1u;
    };
    TestLogic::sOnConstruct = nullptr;

    instance->Init();
    // The repeated calls must add nothing: the log at the end holds one entry for each step of A's
    // life.
    instance->Init();
    instance->PostInit();
    instance->PostInit();
    EXPECT_TRUE(instance->HasFlags(GLLogicInstance::kFlagInitialised | GLLogicInstance::kFlagPostInitialised));

    // A message sent from inside Init still sees the initialisation.
    GOGameObj* other = Built("B");
    Logic(other)->mOnMessage = [&](TestLogic&, uint32_t, void*) {
        initialising = gpAPILogic->IsInitializing();
        destroying = gpAPILogic->IsInDestructor();
        return 1u;
    };
    // Marked by hand so that the message below doesn't put an "Init B" into the log.
    Instance(other)->AddFlags(GLLogicInstance::kFlagInitialised);
    // The instance being initialised lies at the bottom with A's instance above it. B's handler
    // must still see the initialisation, so the query can't look at the top entry alone.
    GLLogicInstance* outer = NewInstance();
    outer->AddFlags(GLLogicInstance::kFlagInInit);
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(outer));
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(Instance(object)));
    Instance(other)->SendMessageFromGL(9, nullptr);
    // The two entries were pushed by hand and need removing by hand; otherwise Terminate would run
    // on top of them and the final depth would not be 0.
    ClearStack();
    EXPECT_TRUE(initialising);
    EXPECT_FALSE(destroying);

    instance->Terminate();
    instance->Terminate();
    EXPECT_EQ(instance->GetLogic(), nullptr);
    const std::vector<std::string> expected{"Init A", "PostInit A", "Message B 9", "Destroy A"};
    EXPECT_EQ(LogicLog(), expected);
    EXPECT_EQ(StackDepth(), 0u);
}

// One routing scenario: what the logic and each module answer, and which modules are expected to
// be asked.
struct RoutingCase {
    const char* name;
    uint32_t logicResult;
    // In list order (most recently registered first): result, receives
    // the owner's messages.
    std::vector<std::pair<uint32_t, bool>> modules;
    uint32_t expected;
    // Names of the modules asked, in order; the logic's own entry is left out.
    std::vector<std::string> log;
};

TEST_F(GLLogicInstanceTest, MessagesGoToTheLogicThenToTheModulesThatReceiveThem)
{
    // A 1 from the logic ends delivery, while 0 or 2 passes the message on. Among modules a 1
    // stops the walk unless an earlier module answered 2; from then on the rest are still asked
    // and the result stays 2. A 2 from the logic doesn't stick this way: in the first case Module
    // 1's answer of 1 replaces it and Module 2 is never asked.
    const std::vector<RoutingCase> cases{
        {"pass on, first receiver answers 1", 2, {{1, false}, {1, true}, {1, true}}, 1, {"Module 1"}},
        {"0 then 2: both receive", 0, {{0, true}, {2, true}}, 2, {"Module 0", "Module 1"}},
        {"handled: no module", 1, {{2, true}}, 1, {}},
        {"2 then 0 keeps 2", 0, {{2, true}, {0, true}}, 2, {"Module 0", "Module 1"}},
        {"after a 2 a 1 does not stop", 0, {{2, true}, {1, true}, {0, true}}, 2, {"Module 0", "Module 1", "Module 2"}},
        {"pass on without modules", 2, {}, 2, {}},
        {"nobody", 0, {{0, true}}, 0, {"Module 0"}},
    };
    for (const RoutingCase& test : cases) {
        SCOPED_TRACE(test.name);
        GOGameObj* object = Built("L");
        GLLogicInstance* instance = Instance(object);
        const uint32_t logicResult = test.logicResult;
        Logic(object)->mOnMessage = [logicResult](TestLogic&, uint32_t, void*) { return logicResult; };
        std::vector<std::unique_ptr<ScriptedModule>> modules;
        // Registering puts a module at the head of the list, so they are added from last to first.
        // Three modules go in as 2, 1, 0 and are walked as 0, 1, 2, which makes each name match
        // its place in the case.
        for (size_t i = test.modules.size(); i-- > 0;) {
            modules.push_back(std::make_unique<ScriptedModule>(std::to_string(i), test.modules[i].first));
            instance->RegisterModule(modules.back().get(), nullptr, "");
            if (test.modules[i].second)
                instance->EnableModuleMessage(modules.back().get());
        }
        instance->Init();
        LogicLog().clear();
        EXPECT_EQ(instance->SendMessageFromGL(42, nullptr), test.expected);
        // Skips the logic's own entry, which comes first. The copy is taken before the modules are
        // unregistered, because that writes to the log as well.
        std::vector<std::string> log(LogicLog().begin() + 1, LogicLog().end());
        EXPECT_EQ(log, test.log);
        // The modules are destroyed at the end of this round, so the instance must let go of them
        // first.
        for (auto& module : modules)
            instance->UnregisterModule(module.get());
    }
}

TEST_F(GLLogicInstanceTest, AMessageFromAConstructorBuildsTheReceiverFirst)
{
    GOGameObj* receiver = Object("TestLogic");
    GOGameObj* sender = Object("TestLogic");
    const GameObjHandle receiverHandle = receiver->GetHandle();
    bool seenInConstructor = false;
    GameObjHandle seenSender = 0;
    int constructions = 0;
    TestLogic::sOnConstruct = [&](TestLogic& logic) {
        // The sender is constructed first and sees 0. Its message then builds the receiver, which
        // enters this hook again while the first call is still running and sees 1. The count has
        // to rise before the send, or the receiver would send as well.
        if (constructions++ > 0) {
            // The receiver, built on demand: it records what it sees.
            logic.mOnMessage = [&](TestLogic&, uint32_t, void*) {
                seenInConstructor = gpAPILogic->IsInConstructor();
                seenSender = gpAPILogic->GetSender();
                return 1u;
            };
            return;
        }
        EXPECT_EQ(gpAPILogic->SendMessage(receiverHandle, nullptr, 77, nullptr), 1u);
    };
    Instance(sender)->Constructor();

    EXPECT_EQ(constructions, 2);
    EXPECT_NE(Instance(receiver)->GetLogic(), nullptr);
    EXPECT_TRUE(Instance(receiver)->HasFlags(GLLogicInstance::kFlagConstructed));
    // A message sent from a constructor builds the receiver but doesn't initialise it, unlike a
    // message sent at run time.
    EXPECT_FALSE(Instance(receiver)->HasFlags(GLLogicInstance::kFlagInitialised));
    // True inside the receiver's handler, because the sender's constructor is still waiting for
    // the answer.
    EXPECT_TRUE(seenInConstructor);
    EXPECT_EQ(seenSender, sender->GetHandle());
}

TEST_F(GLLogicInstanceTest, ARunTimeMessageInitialisesTheReceiverThroughItsObjectFirst)
{
    GOGameObj* receiver = Built("B");
    LogicLog().clear();
    EXPECT_EQ(gpAPILogic->SendMessage(receiver->GetHandle(), nullptr, 5, nullptr), 0u);
    const std::vector<std::string> expected{"Init B", "Message B 5"};
    EXPECT_EQ(LogicLog(), expected);
    // The object carries its own initialised flag, so this shows that Init went through the object
    // and not just through its logic instance.
    EXPECT_TRUE(receiver->flags & GOGameObj::kFlagInitialised);
}

TEST_F(GLLogicInstanceTest, MessagesAcrossPackagesAreDroppedWhileOneLoads)
{
    auto packages = std::make_unique<PKPackageMgr>();
    // Delivery finds the package states through this global, so it has to be set before the first
    // message.
    gpPackageMgrPtr = packages.get();
    // 3 and 4 loaded, 5 loading.
    std::unique_ptr<PKPackage> package[6];
    // The array has six places so that a package's index is also its place; 0 to 2 stay empty.
    for (uint16_t index : {3, 4, 5}) {
        package[index] = std::make_unique<PKPackage>(*packages);
        packages->EnterPackage(index, package[index].get());
    }
    package[5]->SetState(PKPackage::kStateQueued);

    struct Case {
        const char* name;
        bool fromLogic;
        uint16_t senderPackage;
        uint16_t receiverPackage;
        bool delivered;
    };
    // A message is dropped when a running logic sends it, the two packages differ and either one
    // is loading. From 3 to 5 it is lost, but from 5 to 5 it arrives although 5 is loading.
    // Without a running logic there is no sender to compare, and a receiver without a package is
    // not held back.
    const Case cases[] = {
        {"same package, loading", true, 5, 5, true},
        {"different packages, both loaded", true, 3, 4, true},
        {"receiver's package loading", true, 3, 5, false},
        {"sender's package loading", true, 5, 4, false},
        {"no running logic", false, 3, 5, true},
        {"receiver without package", true, 5, GOGameObj::kNoPackage, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GOGameObj* sender = Built("S");
        GOGameObj* receiver = Built("R");
        // Marked initialised, so the message goes straight to the handler. The handler answers 1,
        // which makes a 0 below mean that the message was dropped.
        Instance(receiver)->AddFlags(GLLogicInstance::kFlagInitialised);
        Logic(receiver)->mOnMessage = [](TestLogic&, uint32_t, void*) { return 1u; };
        sender->packageIndex = test.senderPackage;
        receiver->packageIndex = test.receiverPackage;
        if (test.fromLogic)
            GLLogicMgrBC::PushLogicInstance(Instance(sender));
        EXPECT_EQ(Instance(receiver)->SendMessageFromGL(5, nullptr), test.delivered ? 1u : 0u);
        ClearStack();
    }
    // The packages go while their manager and the global pointer to it still stand.
    for (auto& entry : package)
        entry.reset();
    gpPackageMgrPtr = nullptr;
}

TEST_F(GLLogicInstanceTest, KilledInstancesGetNoMessages)
{
    GOGameObj* object = Built("A");
    Instance(object)->AddFlags(GLLogicInstance::kFlagKilled);
    LogicLog().clear();
    EXPECT_EQ(Instance(object)->SendMessageFromGL(5, nullptr), 0u);
    // The return value alone wouldn't prove it, since a logic may answer 0 itself; the empty log
    // shows that it was never called.
    EXPECT_TRUE(LogicLog().empty());
}

TEST_F(GLLogicInstanceTest, UnregisteringAModuleDestroysTheModulesUnderIt)
{
    GOGameObj* object = Built("L");
    GLLogicInstance* instance = Instance(object);
    ScriptedModule a("A");
    ScriptedModule b("B");
    ScriptedModule c("C");
    instance->RegisterModule(&a, nullptr, "");
    // A null parent places a module directly under the object's instance, while &a nests B's
    // instance under A's.
    instance->RegisterModule(&b, &a, "");
    GLLogicInstance* aInstance = instance->GetModuleRecursive(&a);
    ASSERT_NE(aInstance, nullptr);
    EXPECT_EQ(a.mpRegisteredUnder, aInstance);
    EXPECT_EQ(aInstance->GetFlags(), GLLogicInstance::kModuleInstanceFlags);
    EXPECT_EQ(aInstance->GetOwner(), object);
    EXPECT_EQ(instance->GetModuleRecursive(&b)->mpParent, aInstance);

    // Twice, or under a parent outside the tree: nothing happens.
    instance->RegisterModule(&b, nullptr, "");
    // C names itself as parent but is not in the tree, so the call is refused and C stays
    // unregistered.
    instance->RegisterModule(&c, &c, "");
    EXPECT_EQ(instance->GetModuleRecursive(&c), nullptr);
    EXPECT_FALSE(c.HasFlags(BaseObject::kFlagRegistered));
    EXPECT_EQ(instance->mpFirstChild, aInstance);
    EXPECT_EQ(aInstance->mpNext, nullptr);

    // Set by hand so that the last check can show that unregistering clears the active flag too,
    // even for a module that goes because its parent does.
    b.AddFlags(BaseObject::kFlagActive);
    instance->UnregisterModule(&a);
    // The callback still ran under A's instance. The pointer is only compared, not followed,
    // because that instance has left the tree by now.
    EXPECT_EQ(a.mpUnregisteredUnder, aInstance);
    EXPECT_EQ(instance->mpFirstChild, nullptr);
    EXPECT_EQ(instance->GetModuleRecursive(&b), nullptr);
    EXPECT_FALSE(a.HasFlags(BaseObject::kFlagRegistered));
    EXPECT_FALSE(b.HasFlags(BaseObject::kFlagRegistered | BaseObject::kFlagActive));
}

TEST_F(GLLogicInstanceTest, AModuleMayUnregisterItselfWhileHandlingAMessage)
{
    GOGameObj* object = Built("L");
    GLLogicInstance* instance = Instance(object);
    ScriptedModule last("last", 0);
    ScriptedModule quitter("quitter", 0);
    ScriptedModule first("first", 0);
    // Registered in reverse, so the message visits first, quitter and then last.
    for (ScriptedModule* module : {&last, &quitter, &first}) {
        instance->RegisterModule(module, nullptr, "");
        instance->EnableModuleMessage(module);
    }
    instance->Init();
    // While the message is at quitter, the module before it and quitter itself leave the list. The
    // walk must still find its way to last, so it can't depend on quitter's instance after the
    // handler returns. Answering 0 keeps the delivery going.
    quitter.mOnMessage = [&](uint32_t, void*) {
        // The neighbour the delivery is past goes, then the module itself.
        gpAPILogic->UnregisterObjectModule(0x80000001, nullptr, &first);
        gpAPILogic->UnregisterObjectModule(0x80000001, nullptr, &quitter);
        return 0u;
    };
    LogicLog().clear();
    EXPECT_EQ(instance->SendMessageFromGL(42, nullptr), 0u);
    // Both "Unregistered" entries come before "Module last", so the modules are taken out at once
    // and not after the delivery.
    const std::vector<std::string> expected{"Message L 42",       "Module first",         "Module quitter",
                                            "Unregistered first", "Unregistered quitter", "Module last"};
    EXPECT_EQ(LogicLog(), expected);
    EXPECT_EQ(instance->mpFirstChild, instance->GetModuleRecursive(&last));
    EXPECT_EQ(instance->mpFirstChild->mpNext, nullptr);
    EXPECT_EQ(StackDepth(), 0u);
    // The module lives on this stack: it leaves before the object is torn down.
    instance->UnregisterModule(&last);
}

TEST_F(GLLogicInstanceTest, ParentStateAndSlotRecordComeFromTheLogicObject)
{
    // Set before the object is built, so that its logic has states 0 to 2 when the hook gives
    // state 2 the parent 1.
    TestLogic::suiStateCount = 3;
    TestLogic::sOnConstruct = [](TestLogic& logic) {
        logic.SetStateFn(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    };
    GOGameObj* object = Built("L");
    GLLogicInstance* instance = Instance(object);
    // State 2 reports its parent. State 0 has none, state 3 lies past the last state, and the new
    // instance further down has no logic; these three give 0xFFFF.
    EXPECT_EQ(instance->GetParentState(2), 1u);
    EXPECT_EQ(instance->GetParentState(0), 0xFFFFu);
    EXPECT_EQ(instance->GetParentState(3), 0xFFFFu);
    EXPECT_EQ(instance->GetStateInfo(7), Logic(object)->GetStateInfo(0));
    EXPECT_EQ(NewInstance()->GetParentState(0), 0xFFFFu);
}

TEST_F(GLLogicInstanceTest, ANewCodeHandleReleasesTheHeldReference)
{
    GLLogicInstance* instance = NewInstance();
    RZLogicCode* first = Code("TestLogic");
    RZLogicCode* second = Code("TestLogic");
    // Before construction the instance keeps only the handle, so the count stays 0. Constructor
    // takes the reference.
    instance->SetLogicCodeHandle(first->GetHandle());
    EXPECT_EQ(first->GetRefCount(), 0);
    instance->Constructor();
    EXPECT_EQ(first->GetRefCount(), 1);
    // The instance now holds a counted reference, so the new handle is resolved at once: the first
    // code drops to 0 and the second rises to 1.
    instance->SetLogicCodeHandle(second->GetHandle());
    EXPECT_EQ(first->GetRefCount(), 0);
    EXPECT_EQ(second->GetRefCount(), 1);

    // A copy takes the source's resource, by its handle.
    GLLogicInstance* copy = NewInstance();
    // With the flag set before the copy, the instance takes a counted reference of its own and the
    // count becomes 2. Without it, as with plain below, only the handle is copied and the count
    // doesn't change.
    copy->AddFlags(GLLogicInstance::kFlagCodeIsReference);
    copy->Copy(*instance, nullptr);
    EXPECT_EQ(copy->GetLogicCode(), second);
    EXPECT_EQ(second->GetRefCount(), 2);
    GLLogicInstance* plain = NewInstance();
    plain->Copy(*instance, nullptr);
    EXPECT_EQ(plain->mhCode, second->GetHandle());

    delete copy;
    // TearDown deletes what is left in mInstances, so the entry must go or the copy would be
    // deleted twice. Deleting it gave back one reference, which leaves the original instance's.
    mInstances.erase(std::find(mInstances.begin(), mInstances.end(), copy));
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST_F(GLLogicInstanceTest, AChunkThatIsNotABlockLeavesNoReleasedBlockBehind)
{
    GLLogicInstance* instance = NewInstance();
    const BaseArgs args{BaseArgs::kHeaderSize, 0x1234, 1};
    // Gives the instance a block to hold, so that the read below has something to release.
    gpParamBlockMgrPtr->Create(&args, instance->mpParamBlock);
    ASSERT_NE(instance->GetInitArgs(), nullptr);

    // A chunk of another type, with an empty payload.
    uint32_t bytes[3] = {1234, 0, 0};
    BUMemStream stream(bytes, sizeof(bytes), BUStream::kAccRead);
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(stream));
    // The held block is given up although this chunk brings no replacement, so the pointer has to
    // end as null. Left behind, it would be released again when TearDown deletes the instance.
    instance->ReadParamBlock(chunk, stream);
    EXPECT_EQ(instance->mpParamBlock, nullptr);
    // The destruction at the end of the test releases nothing more.
}

} // namespace

} // namespace GLLogicInstanceTest_cpp
