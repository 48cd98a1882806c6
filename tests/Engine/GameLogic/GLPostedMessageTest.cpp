/*
 * Checks the path of a posted message from the poster through a phase list to the handler of its
 * target. Tests post through the logic manager, or build GLPostedMessage objects themselves, then
 * flush a phase and look at what the handlers recorded in mReceived. A message counts as pending
 * on its sender from construction until it is delivered or dropped, so most tests end by expecting
 * that count to be zero. The state of the sender's package decides whether a flush delivers a
 * message or keeps it, in order, for a later flush of the same phase.
 */
#include <atomic>
#include <cstdint>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Engine/GameLogic/GLPostedMessageList.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/Package/PKPackageMgr.h"
#include "GLLogicObjFixture.h"
#include "Gamelogic/Common/Base/BaseModule.h"

namespace GLPostedMessageTest_cpp {

namespace {

// Also the index into mPackage, so it must stay below the size of that array.
constexpr uint16_t kPackage = 5;
// A target handle that stands for the posting object itself. Posted from a module, it leads to the
// object that owns the module.
constexpr GameObjHandle kSelf = 0x80000001;

// Adds no behaviour to its base; it is there to have a module instance registered and released.
class PlainModule : public BaseModule {
public:
    PlainModule() : BaseModule(0) {}
};

// What a receiver saw of one message.
struct Received {
    std::string receiver;
    uint32_t id;
    // The address the handler was given, kept for comparison and not read after the handler
    // returns.
    void* payload;
    // GOGameObj::kNoHandle when the message has no sender.
    GameObjHandle sender;
    // The entry below the receiver on the instance stack.
    GLLogicInstance* senderInstance;
};

// Meant to be called inside a handler, where the receiver is the top entry at depth - 1 and the
// sender lies at depth - 2. At depth 2 that is entry 0; at depth 1 there is no sender and the
// result is null.
GLLogicInstance* SenderInstance()
{
    const MTThreadData* data = MTThreadMgr::GetThreadData();
    return data->muiLogicInstanceDepth >= 2 ? data->mpLogicInstances[data->muiLogicInstanceDepth - 2] : nullptr;
}

class GLPostedMessageTest : public GLLogicObjFixture {
protected:
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        mReceived.clear();
    }

    void TearDown() override
    {
        // The packages were constructed with a reference to the manager, so they go first, while
        // it still exists. The global pointer is cleared afterwards so that it does not dangle
        // into the next test.
        for (auto& package : mPackage)
            package.reset();
        mPackages.reset();
        gpPackageMgrPtr = nullptr;
        GLLogicObjFixture::TearDown();
    }

    // A built object whose logic records every message it gets.
    GOGameObj* Receiver(const char* name)
    {
        GOGameObj* object = Built(name);
        // A test that assigns mOnMessage again replaces this recording, and mReceived then stays
        // empty for that object unless the new handler fills it.
        Logic(object)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) {
            mReceived.push_back({logic.mName, id, data, gpAPILogic->GetSender(), SenderInstance()});
            return 1u;
        };
        return object;
    }

    // Package kPackage in the table with the given state, the object in it.
    void PutInPackage(GOGameObj* object, uint32_t state)
    {
        // The manager and the package are made on the first call and reused later, so one test can
        // take a package through several states.
        if (!mPackages) {
            mPackages = std::make_unique<PKPackageMgr>();
            gpPackageMgrPtr = mPackages.get();
            mPackage[kPackage] = std::make_unique<PKPackage>(*mPackages);
            mPackages->EnterPackage(kPackage, mPackage[kPackage].get());
        }
        // Clears the bits of an earlier call, so the package has exactly the given state.
        mPackage[kPackage]->ClearState(~0u);
        mPackage[kPackage]->SetState(state);
        object->packageIndex = kPackage;
    }

    void Destroy(GOGameObj* object)
    {
        // Kill requests are processed at once, so that callers can treat the object as gone on
        // return.
        object->Kill();
        mGameObjMgr->ProcessKillRequests(false);
    }

    // A null sender posts without one. The query and payload come last here so they can be left
    // out, unlike in PostMessage, where the query follows the target. A payload with length 0 is
    // passed by address and not copied.
    void Post(GOGameObj* sender, GameObjHandle target, uint32_t id, EngineStates_e phase, GetObjParams* query = nullptr,
              void* payload = nullptr, uint32_t length = 0)
    {
        mLogicMgr->PostMessage(sender != nullptr ? Instance(sender) : nullptr, target, query, id, payload, length,
                               phase);
    }

    void Flush(EngineStates_e phase) { mLogicMgr->ProcessPostedMessages(phase); }

    std::vector<uint32_t> ReceivedIds() const
    {
        std::vector<uint32_t> ids;
        for (const Received& r : mReceived)
            ids.push_back(r.id);
        return ids;
    }

    // Number of messages that still name the object as their sender. It is atomic because posts
    // can come from several threads.
    static uint32_t Pending(GOGameObj* object) { return object->pendingPostedMessages.load(); }

    std::vector<Received> mReceived;
    std::unique_ptr<PKPackageMgr> mPackages;
    std::unique_ptr<PKPackage> mPackage[8];
};

TEST_F(GLPostedMessageTest, DeliveryMakesTheSenderCurrentAndReleasesItsPendingCount)
{
    GOGameObj* sender = Receiver("A");
    GOGameObj* target = Receiver("B");
    uint32_t value = 42;
    Post(sender, target->handle, 300, ENGINE_STATE_FLUSH_PHASE_0, nullptr, &value, sizeof(value));
    Post(sender, target->handle, 301, ENGINE_STATE_FLUSH_PHASE_1);
    // The count covers both phases, so flushing phase 0 below brings it down to 1 and not to 0.
    EXPECT_EQ(Pending(sender), 2u);
    value = 7;

    Flush(ENGINE_STATE_FLUSH_PHASE_0);
    ASSERT_EQ(mReceived.size(), 1u);
    EXPECT_EQ(mReceived[0].receiver, "B");
    EXPECT_EQ(mReceived[0].id, 300u);
    // The length was given, so the handler gets a copy at another address.
    EXPECT_NE(mReceived[0].payload, &value);
    EXPECT_EQ(mReceived[0].sender, sender->handle);
    EXPECT_EQ(Pending(sender), 1u);
    // The sender is off the stack again.
    EXPECT_EQ(StackDepth(), 0u);

    Flush(ENGINE_STATE_FLUSH_PHASE_1);
    EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{300, 301}));
    EXPECT_EQ(Pending(sender), 0u);
}

TEST_F(GLPostedMessageTest, PayloadIsCopiedOrPassedAsItIs)
{
    GOGameObj* target = Receiver("B");
    uint32_t copied = 1;
    uint32_t shared = 2;
    Post(nullptr, target->handle, 1, ENGINE_STATE_FLUSH_PHASE_0, nullptr, &copied, sizeof(copied));
    // Length 0 hands over the pointer itself, so the variable has to live until the flush, and the
    // handler sees the later value 20. The first message was copied when posted and still shows 1.
    Post(nullptr, target->handle, 2, ENGINE_STATE_FLUSH_PHASE_0, nullptr, &shared, 0);
    copied = 10;
    shared = 20;
    uint32_t seen[2] = {};
    Logic(target)->mOnMessage = [&](TestLogic&, uint32_t id, void* data) {
        seen[id - 1] = *static_cast<uint32_t*>(data);
        if (id == 2) {
            EXPECT_EQ(data, &shared);
        }
        return 1u;
    };
    Flush(ENGINE_STATE_FLUSH_PHASE_0);
    EXPECT_EQ(seen[0], 1u);
    EXPECT_EQ(seen[1], 20u);
}

TEST_F(GLPostedMessageTest, QueryCopyNamesTheReceiverAsPosted)
{
    GOGameObj* sender = Receiver("A");
    GOGameObj* b = Receiver("B");
    b->groupId = 7;
    GetObjParams query;
    // Group 7 is set on B alone, so the query picks B as the receiver.
    query.muiFlags = 0x1 | GetObjParams::kFlagGroupId;
    query.muiGroupId = 7;
    void* pointers[2] = {this, &query};
    Post(sender, 0x80000002, 9, ENGINE_STATE_FLUSH_PHASE_0, &query, pointers, sizeof(pointers));
    // The caller's record and buffer change after posting.
    query.muiGroupId = 99;
    pointers[0] = nullptr;

    void* seen = nullptr;
    Logic(b)->mOnMessage = [&](TestLogic&, uint32_t, void* data) {
        // The handler reads pointers in place from the copied buffer, so the copy must be aligned
        // for them.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % alignof(void*), 0u);
        seen = static_cast<void**>(data)[0];
        return 1u;
    };
    Flush(ENGINE_STATE_FLUSH_PHASE_0);
    EXPECT_EQ(seen, this);
    // B's handler was replaced above, so an entry here could come only from A having received the
    // message.
    EXPECT_TRUE(mReceived.empty());
    EXPECT_EQ(Pending(sender), 0u);
}

TEST_F(GLPostedMessageTest, GoneSenderCancelledMessageAndGoneTarget)
{
    struct Case {
        const char* name;
        bool killSender;
        bool cancel;
        bool killTarget;
        size_t delivered;
    };
    const Case cases[] = {
        {"sender gone: delivered with no sender", true, false, false, 1},
        {"cancelled: only released", false, true, false, 0},
        {"target gone: nothing delivered", false, false, true, 0},
    };
    for (const Case& c : cases) {
        mReceived.clear();
        GOGameObj* sender = Receiver("A");
        GOGameObj* target = Receiver("B");
        // Built directly and not posted, so that each case can change the sender, the target or
        // the message between construction and Send.
        GLPostedMessage* message = new GLPostedMessage(Instance(sender), target->handle, nullptr, 5, nullptr, 0);
        EXPECT_EQ(Pending(sender), 1u) << c.name;
        if (c.killSender)
            Destroy(sender);
        if (c.killTarget)
            Destroy(target);
        if (c.cancel)
            message->Cancel();
        message->Send();
        delete message;
        ASSERT_EQ(mReceived.size(), c.delivered) << c.name;
        // Of the three cases only the one with the killed sender delivers, so a missing sender is
        // the right expectation here.
        if (c.delivered != 0) {
            EXPECT_EQ(mReceived[0].sender, GOGameObj::kNoHandle) << c.name;
            EXPECT_EQ(mReceived[0].senderInstance, nullptr) << c.name;
        }
        // A killed sender must not be touched any more. In the other two cases the count has to
        // drop although nothing was delivered.
        if (!c.killSender) {
            EXPECT_EQ(Pending(sender), 0u) << c.name;
        }
        EXPECT_EQ(StackDepth(), 0u) << c.name;
    }
}

// A module posts to "self" and is unregistered before the flush; the pool
// may then hand its instance's slot to a module of another object. The
// message still goes to the module's own object, from that object, and
// nothing reaches the other one.
TEST_F(GLPostedMessageTest, AReleasedModuleInstanceIsNeverTakenForTheSender)
{
    GOGameObj* owner = Receiver("A");
    GOGameObj* other = Receiver("B");
    PlainModule released;
    PlainModule reusing;
    Instance(owner)->RegisterModule(&released, nullptr, "");
    GLLogicInstance* module = Instance(owner)->GetModuleRecursive(&released);
    ASSERT_NE(module, nullptr);
    // The module's instance has to be the current one while posting, because the API call takes
    // the sender from the stack and not from an argument.
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(module));
    gpAPILogic->PostMessage(kSelf, nullptr, 50, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_0);
    GLLogicMgrBC::PopLogicInstance();

    // The order matters: the first instance must be released before the second is registered, or
    // its slot could not be reused.
    Instance(owner)->UnregisterModule(&released);
    Instance(other)->RegisterModule(&reusing, nullptr, "");
    Flush(ENGINE_STATE_FLUSH_PHASE_0);

    ASSERT_EQ(mReceived.size(), 1u);
    EXPECT_EQ(mReceived[0].receiver, "A");
    EXPECT_EQ(mReceived[0].id, 50u);
    EXPECT_EQ(mReceived[0].sender, owner->handle);
    // The sender is the owner's own instance, not the one of the module that posted.
    EXPECT_EQ(mReceived[0].senderInstance, Instance(owner));
    EXPECT_EQ(Pending(owner), 0u);
    // The module is a local of this test while the other object lives on until TearDown, so it is
    // taken out before it is destroyed.
    Instance(other)->UnregisterModule(&reusing);
}

TEST_F(GLPostedMessageTest, CurrentPhaseFollowsTheFrameAndSamePhasePostsGoOut)
{
    GOGameObj* target = Receiver("B");
    Logic(target)->mOnMessage = [&](TestLogic&, uint32_t id, void*) {
        mReceived.push_back({"B", id, nullptr, 0, nullptr});
        // Posted while flush 0 runs: the same flush delivers it.
        if (id == 1)
            Post(target, target->handle, 2, ENGINE_STATE_CURRENT_PHASE);
        return 1u;
    };
    // The current phase is the next flush to come, or the one that is running. Message 1 goes to
    // flush 0, message 3, posted after that flush, to flush 1, and message 4, posted after flush
    // 2, wraps round to flush 0 of the next frame.
    Post(nullptr, target->handle, 1, ENGINE_STATE_CURRENT_PHASE); // during the logic update
    Flush(ENGINE_STATE_FLUSH_PHASE_0);
    EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{1, 2}));
    Post(nullptr, target->handle, 3, ENGINE_STATE_CURRENT_PHASE); // during the object update
    Flush(ENGINE_STATE_FLUSH_PHASE_1);
    EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{1, 2, 3}));
    Flush(ENGINE_STATE_FLUSH_PHASE_2);
    Post(nullptr, target->handle, 4, ENGINE_STATE_CURRENT_PHASE); // after flush 2
    EXPECT_EQ(mReceived.size(), 3u);
    Flush(ENGINE_STATE_FLUSH_PHASE_0);
    EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Pending(target), 0u);
}

TEST_F(GLPostedMessageTest, MessagesOfALoadedInactivePackageStallInOrderUntilItIsActive)
{
    GOGameObj* sender = Receiver("A");
    GOGameObj* target = Receiver("B");
    // Loaded and joined but not active. In this state a message with a query stalls, while one
    // with a target that resolves goes out, so message 2 overtakes 1 and 3.
    PutInPackage(sender, PKPackage::kStateLoaded | PKPackage::kStateJoined);
    GetObjParams query;
    Post(sender, target->handle, 1, ENGINE_STATE_FLUSH_PHASE_0, &query); // A
    Post(sender, target->handle, 2, ENGINE_STATE_FLUSH_PHASE_0);         // B
    Post(sender, target->handle, 3, ENGINE_STATE_FLUSH_PHASE_0, &query);
    Flush(ENGINE_STATE_FLUSH_PHASE_0);
    EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(mLogicMgr->GetPhaseList(0).GetCount(), 2u);
    EXPECT_EQ(Pending(sender), 2u);

    mPackage[kPackage]->SetState(PKPackage::kStateActive);
    // The package is active now, but a stalled message belongs to the phase it was posted for, so
    // these two flushes must not deliver it.
    Flush(ENGINE_STATE_FLUSH_PHASE_1);
    Flush(ENGINE_STATE_FLUSH_PHASE_2);
    EXPECT_EQ(mReceived.size(), 1u);
    Flush(ENGINE_STATE_FLUSH_PHASE_0);
    // Message 2 went out in the first flush; the stalled ones follow in the order they were
    // posted.
    EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{2, 1, 3}));
    EXPECT_EQ(Pending(sender), 0u);
}

TEST_F(GLPostedMessageTest, StallDependsOnTheSendersPackage)
{
    constexpr uint32_t kLoaded = PKPackage::kStateLoaded | PKPackage::kStateJoined;
    struct Case {
        const char* name;
        bool inPackage;
        uint32_t state;
        bool withQuery;
        bool targetExists;
        bool stalls;
    };
    // While the package is inactive, a message goes out only if the load is complete (both bits of
    // kLoaded), it carries no query and its target resolves. The cases break these conditions one
    // at a time; having no package or an active one lets even a query through.
    const Case cases[] = {
        {"no package", false, 0, true, true, false},
        {"active", true, kLoaded | PKPackage::kStateActive, true, true, false},
        {"inactive, query copy", true, kLoaded, true, true, true},
        {"inactive, load not complete", true, PKPackage::kStateLoaded, false, true, true},
        {"inactive, target resolves", true, kLoaded, false, true, false},
        {"inactive, target resolves to nothing", true, kLoaded, false, false, true},
    };
    GOGameObj* sender = Receiver("A");
    GOGameObj* target = Receiver("B");
    GetObjParams query;
    for (const Case& c : cases) {
        if (c.inPackage)
            PutInPackage(sender, c.state);
        else
            sender->packageIndex = GOGameObj::kNoPackage;
        // The fallback is a handle that belongs to no object of this test.
        const GameObjHandle to = c.targetExists ? target->handle : 0x7FFF0001u;
        GLPostedMessage message(Instance(sender), to, c.withQuery ? &query : nullptr, 1, nullptr, 0);
        EXPECT_EQ(message.ShouldStall(), c.stalls) << c.name;
        // Asking the question may use the instance stack but has to leave it as it was.
        EXPECT_EQ(StackDepth(), 0u) << c.name;
        // The message is not sent, so its count on the sender is given back by hand.
        message.FreeSender();
    }
    EXPECT_EQ(Pending(sender), 0u);
}

// A handler that waits for a thread which posts to the list being flushed
// must not deadlock; the message it posted goes out in the same flush.
TEST_F(GLPostedMessageTest, FlushDeliversWithoutHoldingTheLock)
{
    GOGameObj* target = Receiver("B");
    GLPostedMessageList list;
    GLPostedMessageList stall;
    BUCriticalSection lock;
    bool posted = false;
    Logic(target)->mOnMessage = [&](TestLogic&, uint32_t id, void*) {
        mReceived.push_back({"B", id, nullptr, 0, nullptr});
        if (id != 1)
            return 1u;
        // A separate thread is needed: a re-entrant lock would let the flushing thread in again
        // and hide that it is held.
        std::thread poster([&] {
            // Trying instead of waiting makes a held lock show up as posted staying false, not as
            // a test that hangs in the join below.
            if (!lock.TryEnter())
                return;
            // Appended while the flush is working on this same list, which must still pick it up
            // before it ends.
            list.Append(new GLPostedMessage(nullptr, target->handle, nullptr, 2, nullptr, 0));
            posted = true;
            lock.Leave();
        });
        poster.join();
        return 1u;
    };
    list.Append(new GLPostedMessage(nullptr, target->handle, nullptr, 1, nullptr, 0));
    GLPostedMessage::FlushList(list, stall, lock);
    EXPECT_TRUE(posted);
    EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(GLPostedMessageTest, FlushKeepsStalledMessagesInOrderForTheSamePhase)
{
    GOGameObj* sender = Receiver("A");
    GOGameObj* target = Receiver("B");
    // The joined bit is missing, so the load is not complete and messages stall even without a
    // query.
    PutInPackage(sender, PKPackage::kStateLoaded);
    GLPostedMessageList list;
    GLPostedMessageList stall;
    BUCriticalSection lock;
    for (uint32_t id : {1u, 2u, 3u})
        list.Append(new GLPostedMessage(Instance(sender), target->handle, nullptr, id, nullptr, 0));
    // Has no sender and so no package to wait for; it must get past the three stalled messages in
    // front of it.
    list.Append(new GLPostedMessage(nullptr, target->handle, nullptr, 4, nullptr, 0));
    GLPostedMessage::FlushList(list, stall, lock);
    EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{4}));
    // The stall list holds messages only during the flush. Afterwards they are back in the phase
    // list, in their old order.
    EXPECT_EQ(stall.GetCount(), 0u);
    std::vector<uint32_t> left;
    for (GLPostedMessage* it = list.GetHead(); it != nullptr; it = it->mpNext)
        left.push_back(it->muiId);
    EXPECT_EQ(left, (std::vector<uint32_t>{1, 2, 3}));
    mPackage[kPackage]->SetState(PKPackage::kStateActive);
    GLPostedMessage::FlushList(list, stall, lock);
    EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{4, 1, 2, 3}));
    EXPECT_EQ(Pending(sender), 0u);
}

TEST_F(GLPostedMessageTest, PostsFromFourThreadsWhileTheMainThreadFlushes)
{
    constexpr int kThreads = 4;
    constexpr uint32_t kEach = 250;
    GOGameObj* target = Built("B");
    // Plain counters are enough, because handlers run on the flushing thread and the posting
    // threads do not touch them.
    uint32_t delivered = 0;
    uint64_t sum = 0;
    Logic(target)->mOnMessage = [&](TestLogic&, uint32_t, void* data) {
        ++delivered;
        sum += *static_cast<uint32_t*>(data);
        return 1u;
    };
    std::vector<GOGameObj*> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.push_back(Built("S"));
    const GameObjHandle to = target->handle;
    // One more than the posting threads, since the main thread takes part so that posting and
    // flushing start together.
    std::latch start(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Looked up on the main thread and captured by value, as the variable ends with this loop
        // pass while the thread goes on.
        GLLogicInstance* sender = Instance(senders[t]);
        threads.emplace_back([&, sender] {
            start.arrive_and_wait();
            for (uint32_t i = 1; i <= kEach; ++i)
                mLogicMgr->PostMessage(sender, to, nullptr, 77, &i, sizeof(i), ENGINE_STATE_FLUSH_PHASE_0);
        });
    }
    start.arrive_and_wait();
    // Flushes over and over, because messages may arrive after a flush has found the list empty.
    while (delivered < kThreads * kEach)
        Flush(ENGINE_STATE_FLUSH_PHASE_0);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(delivered, kThreads * kEach);
    // Each thread sends 1 to 250, which adds up to 250 * 251 / 2 = 31375, so four threads give
    // 125500. With the count alone, a message delivered twice could make up for a lost one.
    EXPECT_EQ(sum, uint64_t{kThreads} * kEach * (kEach + 1) / 2);
    for (GOGameObj* sender : senders)
        EXPECT_EQ(Pending(sender), 0u);
}

} // namespace

} // namespace GLPostedMessageTest_cpp
