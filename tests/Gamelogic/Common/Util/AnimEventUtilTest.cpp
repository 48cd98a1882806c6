// Animation events through the game's interpreter, with named objects in a
// manager of the test and the engine tables, audio and effect calls
// recorded: what each event type calls, sends or posts and whether it
// counts as handled, the re-posted events and their second step, the
// time-scale and shake records, and records too short for the fields read.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Helper/PositionHelperFixture.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "EventRecordFixture.h"
#include "FakeEventServices.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Manager/TimeScaleRequestData.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/AnimEventUtil.h"
#include "Gamelogic/Common/Util/CameraShakeByDistance_MsgData.h"
#include "Gamelogic/Common/Util/CameraShake_MsgData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace AnimEventUtilTest_cpp {

namespace {

using Calls = std::vector<std::string>;

// The name under which events in these tests refer to mpNamed.
constexpr uint32_t kNamed = 0x11;
// The object with this name receives what event 0xE3AAABD0 sends, although the event's record
// doesn't mention it.
constexpr uint32_t kReceiverName = 0x174AFF64;
// This handle and the next have no object behind them in the fixture; they serve to recognise the
// receiver of a recorded post.
constexpr GameObjHandle kCameraHolder = 0x9000;
constexpr GameObjHandle kTimeScaleManager = 0x9100;
// In a name field this means that no object is named. What happens then depends on the event: the
// material event takes the running object, the distance shake takes the hero as listener, and the
// activation events do nothing.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kPost = AnimEventUtil::kMsgPostAnimEvent;

// Uses the same notation as the recorded calls, so that expected texts can be put together from
// handles.
std::string H(uint32_t value)
{
    return FakeEventServices::Hex(value);
}

// An event's type and fields, what it calls and what it answers.
struct EventCase {
    uint32_t type;
    // The words of the event's record, in order; an empty list stands for a record without fields.
    std::vector<uint32_t> fields;
    // The complete list in order. An empty one means that the event must call nothing.
    Calls calls;
    // 1 if the event counts as handled. This is independent of the calls: some events send a
    // message and still answer 0.
    uint32_t result;
};

// Copies the payload's bytes into a value of the type, after checking that the sizes agree. The
// cast to void* lets types with constructors of their own through without a compiler warning.
template <class T>
T PayloadAs(const FakeEventServices::Posted& posted)
{
    T value;
    EXPECT_EQ(posted.payload.size(), sizeof(T));
    std::memcpy(static_cast<void*>(&value), posted.payload.data(), sizeof(T));
    return value;
}

// Sets up one running object and two named ones, with the engine services recorded. The running
// object's logic stays on the stack for the whole test, so handle 80000001 in the recorded calls
// means this object.
class AnimEventUtilTest : public PositionHelperFixture {
protected:
    void SetUp() override
    {
        PositionHelperFixture::SetUp();
        mServices.Install();
        PlayerData::smPlayerInfo = {};
        PlayerData::smPlayerInfo.mhCameraHolder = kCameraHolder;
        TimeScaleManager::smhTimeScaleManager = kTimeScaleManager;
        mpSelf = Listed();
        mpNamed = Named(kNamed);
        mpReceiver = Named(kReceiverName);
        // Balanced by the pop in TearDown; in between, the handlers find this logic as the current
        // one.
        GLLogicMgrBC::PushLogicInstance(AddLogic(mpSelf));
        mhSelf = mpSelf->GetHandle();
    }

    void TearDown() override
    {
        // Undoes the set-up in reverse, so the recorded services are still installed while the
        // logic is popped.
        GLLogicMgrBC::PopLogicInstance();
        PlayerData::smPlayerInfo = {};
        TimeScaleManager::smhTimeScaleManager = kNoGameObjHandle;
        mServices.Uninstall();
        PositionHelperFixture::TearDown();
    }

    // Stores the name in the object and also in the manager's table under the object's type.
    // Events find their object through the manager, so the name on the object alone would not do.
    GOGameObj* Named(uint32_t name, GameObjectTypes_e type = GAMEOBJ_BASE, bool active = true)
    {
        GOGameObj* object = Listed(type, active);
        object->registeredNameCrc = name;
        mManager->SetObjectHandle(object->type, name, object->handle);
        return object;
    }

    // Takes the event by value, so that a test can pass a temporary and the handler still gets a
    // pointer it may write through.
    uint32_t Handle(AnimEvent_MsgData event) { return AnimEventUtil::HandleAnimEvent(mhSelf, nullptr, &event); }
    uint32_t HandlePost(AnimEvent_MsgData event) { return AnimEventUtil::HandlePostAnimEvent(mhSelf, nullptr, &event); }

    // The event as it arrives, or as its re-posted copy arrives.
    void Expect(const EventCase& c, bool reposted)
    {
        // Cleared for each case, so that the comparison sees the calls of this event alone.
        mServices.Clear();
        const AnimEvent_MsgData event = mRecords.Event(c.type, c.fields);
        EXPECT_EQ(reposted ? HandlePost(event) : Handle(event), c.result) << H(c.type);
        EXPECT_EQ(mServices.mCalls, c.calls) << H(c.type);
    }

    FakeEventServices mServices;
    // Owns the words of the records. An event holds just a pointer to them, so they must outlive
    // the handler's call.
    EventRecords mRecords;
    GOGameObj* mpSelf = nullptr;
    GOGameObj* mpNamed = nullptr;
    GOGameObj* mpReceiver = nullptr;
    GameObjHandle mhSelf = kNoGameObjHandle;
};

TEST_F(AnimEventUtilTest, EachEventTypeDoesItsPartAndTellsWhetherItHandledTheMessage)
{
    const std::string self = H(mhSelf);
    const std::string holder = H(kCameraHolder);
    // The whole event structure is posted back to the running object, not merely its type.
    const std::string repost = "post " + H(kPost) + " to 80000001 size " + std::to_string(sizeof(AnimEvent_MsgData));
    const std::string startSize = std::to_string(sizeof(AnimEventFXUtil::FXUtilStartFXParams));
    // Covers the events that finish in their first step. Trail numbers count from 1 in the record
    // and from 0 in the calls, so field 2 gives "enable 1" and 98 gives "enable 97". An unknown
    // type such as 0x12345678 calls nothing and answers 0, while a known one with nothing to do
    // can still answer 1.
    const EventCase cases[] = {
        {0x23C36E44, {1, 2, 3, 4}, {"post 1d0534a4 to " + holder + " size 20"}, 1},
        {0x83B2A5CC, {kNone, kNone}, {}, 1},
        {0x118D028D, {7}, {"audio 5ec0 on " + self}, 1},
        {0x98273C87, {7}, {"voice 5ec0 on " + self}, 1},
        {0x176B1708, {}, {}, 1},
        {0x176B1708, {0, 0, 0, 0, kNamed}, {"post 4066acd7 to 80000001 size " + startSize}, 1},
        {0xDFD7A295, {2, 0, 1, 0, 0, 1}, {"enable 1 of " + self, "pause 1 of " + self}, 1},
        // Trail numbers run from 1 to 98: 0 and 99 change nothing.
        {0xDFD7A295, {0, 99, 1, 98, 0, 0}, {"enable 97 of " + self, "unpause 97 of " + self}, 1},
        {0x96FB1278, {}, {"halo get 80000001", "halo set 80000001 on 0"}, 1},
        {0x0A6C01AA, {kNamed}, {"post 76130a5a to " + H(mpNamed->handle) + " size 4"}, 1},
        {0x6A9EDF39,
         {0x51, 0x52, 0xE0},
         {"environment e0", "env material 51 of 1e0", "env material 52 of 1e0", "swap 52 53 in 1e0"},
         1},
        {0xE3AAABD0, {}, {"send b306d09 to " + H(mpReceiver->handle)}, 0},
        {0x8F205D8C, {}, {}, 1},
        {0x05498071, {}, {}, 1},
        {0x25FBA1F7, {}, {}, 0},
        {0x12345678, {}, {}, 0},
    };
    for (const EventCase& c : cases)
        Expect(c, false);
    // These types do nothing themselves in the first step: even with an empty record they are
    // posted again and count as handled.
    for (uint32_t type :
         {0x085B7A25u, 0x1FB4931Au, 0x422D17D2u, 0x4D54446Bu, 0x4DA9008Cu, 0x671722F4u, 0x803A4246u, 0x88AA8F99u,
          0x8DDA419Du, 0x9B2C96FEu, 0xAA2F5206u, 0xADD880EDu, 0xDFA40BEEu, 0xF416F12Cu, 0xF580BBB7u}) {
        mServices.Clear();
        EXPECT_EQ(Handle(mRecords.Event(type, {})), 1u) << H(type);
        EXPECT_EQ(mServices.mCalls, Calls{repost}) << "re-posted: " << H(type);
    }
}

TEST_F(AnimEventUtilTest, ARepostedEventArrivesWholeAndActsAtItsSecondStep)
{
    // Time and animation get values of their own, so that a field lost on the way would be
    // noticed.
    AnimEvent_MsgData event = mRecords.Event(0x88AA8F99, {kNamed}, 0.4f, 0x30007);
    // Goes through the general entry point, where the message id decides between the first and the
    // second step.
    EXPECT_EQ(AnimEventUtil::CheckAnimEventForFxAndSound(mhSelf, nullptr, AnimEventUtil::kMsgAnimEvent, &event), 1u);
    ASSERT_EQ(mServices.mPosts.size(), 1u);
    const FakeEventServices::Posted& posted = mServices.mPosts[0];
    EXPECT_EQ(posted.to, 0x80000001u);
    EXPECT_EQ(posted.phase, ENGINE_STATE_CURRENT_PHASE);
    AnimEvent_MsgData copy = PayloadAs<AnimEvent_MsgData>(posted);
    EXPECT_EQ(copy.muiAnim, 0x30007u);
    EXPECT_EQ(copy.muiId, 0x88AA8F99u);
    EXPECT_EQ(copy.mpValue, event.mpValue) << "the record's pointer survives the copy";
    EXPECT_EQ(copy.mfTime, 0.4f);

    mServices.Clear();
    // The same event under the other message id now acts on the named object instead of being
    // posted once more.
    EXPECT_EQ(AnimEventUtil::CheckAnimEventForFxAndSound(mhSelf, nullptr, kPost, &copy), 1u);
    EXPECT_EQ(mServices.mCalls, Calls{"send acd3bb77 to " + H(mpNamed->handle)});

    mServices.Clear();
    EXPECT_EQ(AnimEventUtil::CheckAnimEventForFxAndSound(mhSelf, nullptr, 0x4242, &copy), 0u);
    EXPECT_TRUE(mServices.mCalls.empty()) << "other messages go to the effects' check, which knows none of them";
}

TEST_F(AnimEventUtilTest, RepostedEventsActOnTheirObjects)
{
    const std::string self = H(mhSelf);
    const std::string named = H(mpNamed->handle);
    const std::string holder = H(kCameraHolder);
    // The second step of the re-posted types. In the material event, field 1 names the object: -1
    // takes the running one, 0x11 the named one. Field 2 comes back as the play flags. Several
    // events answer 0 here, although the first step reported them as handled.
    const EventCase cases[] = {
        {0x1FB4931A,
         {0x61, kNone, 1, 0x62},
         {"material 61 of " + self, "material anim 62 of " + self + " material 62",
          "material play " + self + " 62 64 flags 1 with ffffffff"},
         1},
        {0x1FB4931A,
         {0x61, kNamed, 0, 0x62},
         {"material 61 of " + named, "material anim 62 of " + named + " material 62",
          "material play " + named + " 62 64 flags 0 with ffffffff"},
         1},
        {0x803A4246, {5, 6, 7}, {"send eacedc1c to " + holder, "post 1d0534a4 to " + holder + " size 20"}, 0},
        {0x422D17D2, {}, {}, 1},
        {0xADD880ED, {}, {}, 1},
        {0x9B2C96FE, {0, kNone}, {}, 0},
        {0xAA2F5206, {1, kNone}, {}, 0},
        {0xF416F12C, {}, {}, 1},
        {0x4DA9008C, {}, {}, 1},
        {0x671722F4, {}, {}, 1},
        {0xF580BBB7, {}, {}, 1},
        {0x4D54446B, {}, {}, 0},
        {0x8DDA419D, {}, {}, 0},
    };
    for (const EventCase& c : cases)
        Expect(c, true);
    EXPECT_EQ(mManager->GetActivationRequestCount(), 0u) << "no name, no activation";

    mServices.Clear();
    // Run again because the table compares the calls alone, and now the values inside the messages
    // matter.
    HandlePost(mRecords.Event(0x803A4246, {5, 6, 7}));
    // Field 1 of the record goes out with the direct send; fields 0 and 2 travel in the post as
    // its second and fourth values.
    EXPECT_EQ(mServices.mSentWords.at(0), 6u);
    const auto shake = PayloadAs<CameraShake_MsgData>(mServices.mPosts.at(0));
    EXPECT_EQ(shake.muiFirst, 9u);
    EXPECT_EQ(shake.muiSecond, 5u);
    EXPECT_EQ(shake.muiThird, 0u);
    EXPECT_EQ(shake.mfStep, 0.01f);
    EXPECT_EQ(shake.muiFourth, 7u);
}

TEST_F(AnimEventUtilTest, ActivationEventsSwitchNamedObjectsAndEmitters)
{
    // Starts switched off, so that the event has something to change.
    GOGameObj* idle = Named(0x21, GAMEOBJ_BASE, false);
    // The same leading 1 switches on with 0xAA2F5206 and off with 0x9B2C96FE.
    HandlePost(mRecords.Event(0xAA2F5206, {1, 0x21}));
    HandlePost(mRecords.Event(0x9B2C96FE, {1, kNamed}));
    EXPECT_TRUE(idle->IsActive());
    EXPECT_FALSE(mpNamed->IsActive()) << "field 1 switches off";

    GOGameObj* running = Named(0x31, GAMEOBJ_EMITTER, true);
    GOGameObj* stopped = Named(0x32, GAMEOBJ_EMITTER, false);
    struct Case {
        std::vector<uint32_t> fields;
        Calls calls;
    };
    // A running emitter gets 20ce505d whatever the flag is, with the flag as its data. A stopped
    // one gets 705598e1 for flag 0, and for flag 1 there is nothing left to do.
    const Case cases[] = {
        {{1, 0x31}, {"send 20ce505d to " + H(running->handle)}},
        {{0, 0x31}, {"send 20ce505d to " + H(running->handle)}},
        {{0, 0x32}, {"send 705598e1 to " + H(stopped->handle)}},
        {{1, 0x32}, {}},
    };
    for (const Case& c : cases) {
        mServices.Clear();
        EXPECT_EQ(HandlePost(mRecords.Event(0x9B2C96FE, c.fields)), 0u);
        EXPECT_EQ(mServices.mCalls, c.calls) << c.fields[0] << " " << H(c.fields[1]);
        // The first test keeps calls[0] from being read for the case without calls; rfind from
        // position 0 checks that the text begins with this message.
        if (!c.calls.empty() && c.calls[0].rfind("send 20ce505d", 0) == 0) {
            EXPECT_EQ(mServices.mSentWords.at(0), c.fields[0]) << "the off flag goes along";
        }
    }
    EXPECT_EQ(mManager->GetActivationRequestCount(), 0u) << "emitters are told, not switched";
}

TEST_F(AnimEventUtilTest, TheKillEventDeactivatesChildrenThenTheObjectOrKillsThemAll)
{
    // The children have no names, so they can be reached only through their parent.
    GOGameObj* first = Listed();
    GOGameObj* second = Listed();
    mpNamed->AddChild(first);
    mpNamed->AddChild(second);
    // Field 1 = 0 asks for the gentle way: the children and the object are each sent a message,
    // and none is killed.
    EXPECT_EQ(HandlePost(mRecords.Event(0x085B7A25, {kNamed, 0})), 1u);
    // Asserted, because the following lines index three calls.
    ASSERT_EQ(mServices.mCalls.size(), 3u);
    const Calls children = {mServices.mCalls[0], mServices.mCalls[1]};
    // Either order of the children is accepted; what counts is that both come before their parent.
    EXPECT_TRUE(children == (Calls{"send f5a9ce6c to " + H(first->handle), "send f5a9ce6c to " + H(second->handle)}) ||
                children == (Calls{"send f5a9ce6c to " + H(second->handle), "send f5a9ce6c to " + H(first->handle)}));
    EXPECT_EQ(mServices.mCalls[2], "send f5a9ce6c to " + H(mpNamed->handle)) << "the object last";

    mServices.Clear();
    // Field 1 = 1 kills instead: no message goes out, and the flag is set on the parent and on
    // both children.
    EXPECT_EQ(HandlePost(mRecords.Event(0x085B7A25, {kNamed, 1})), 1u);
    EXPECT_TRUE(mServices.mCalls.empty());
    for (GOGameObj* object : {mpNamed, first, second})
        EXPECT_NE(object->flags & GOGameObj::kFlagKilled, 0u);
}

TEST_F(AnimEventUtilTest, TheActionListEventFiresTheListAtField1)
{
    // Field 1: a block array of one action at +4, targeting the running
    // object, whose own record follows it.
    const std::vector<uint32_t> fields = {0x10004, 20, 0xAC, 1, 0x80000001, 4, 12, 0xAC7, 1};
    EXPECT_EQ(Handle(mRecords.Event(0xC17643D0, fields)), 1u);
    EXPECT_EQ(mServices.mCalls, Calls{"send " + H(TriggerUtil::kMsgDoAction) + " to " + H(mhSelf)});
    mServices.Clear();
    // Offset 0x40 is 64 bytes, but the record holds a single word of 4. The array is taken as
    // empty, so nothing is sent, and the event still counts as handled.
    EXPECT_EQ(Handle(mRecords.Event(0xC17643D0, {0x10040})), 1u) << "an array past the record's end";
    EXPECT_TRUE(mServices.mCalls.empty());
}

TEST_F(AnimEventUtilTest, TimeScaleRequestsAreKeptWithinTheirLimits)
{
    // Handles one request, checks its receiver and message id and returns the posted data. Reading
    // with at(0) makes a missing post fail with an exception instead of an invalid access.
    auto request = [&](std::vector<uint32_t> fields) {
        mServices.Clear();
        EXPECT_EQ(HandlePost(mRecords.Event(0xDFA40BEE, fields)), 1u);
        EXPECT_EQ(mServices.mPosts.at(0).to, kTimeScaleManager);
        EXPECT_EQ(mServices.mPosts.at(0).id, 0x99C58BFFu);
        return PayloadAs<TimeScaleRequestData>(mServices.mPosts.at(0));
    };
    using F = EventRecords;
    // The blend times are given in frames and come out in seconds at 30 frames each: 15 becomes
    // 0.5 and 30 becomes 1.0. The scale 0.5 and the hold time 2.0 pass through unchanged.
    TimeScaleRequestData r = request({1, 15, F::F(0.5f), F::F(2.0f), 30});
    EXPECT_EQ(r.mhKey, mhSelf);
    EXPECT_EQ(r.mhManager, kTimeScaleManager);
    EXPECT_EQ(r.mfScale, 0.5f);
    EXPECT_EQ(r.muiPriority, 0u);
    EXPECT_FLOAT_EQ(r.mfBlendIn, 0.5f);
    EXPECT_EQ(r.mfHold, 2.0f);
    EXPECT_FLOAT_EQ(r.mfBlendOut, 1.0f);
    // Set because field 0 is 1 and the scale lies below 1; the request further down with 1.5 has
    // the same field 0 and gets no flag.
    EXPECT_EQ(r.muiFlags, 8u);
    EXPECT_EQ(r.mhNotify, kNone);
    EXPECT_EQ(r.mfHeroScale, 1.0f);
    EXPECT_EQ(r.mfElapsed, 0.0f);
    EXPECT_EQ(r.mucHeroOwnScale, 0u);
    EXPECT_EQ(r.mucHeroChildren, 0u);
    EXPECT_EQ(r.mucThird, 3u);

    // Zeros are raised to small positive minimums, so neither the scale nor a blend time can be 0,
    // and the hold time of 1e12 is cut to its upper limit.
    r = request({0, 0, F::F(0.0f), F::F(1e12f), 0});
    EXPECT_EQ(r.mfScale, 0.0001f);
    EXPECT_EQ(r.mfBlendIn, 0.000001f);
    EXPECT_EQ(r.mfBlendOut, 0.000001f);
    EXPECT_EQ(r.mfHold, 315360000.0f);
    EXPECT_EQ(r.muiFlags, 0u);
    EXPECT_EQ(request({1, 0, F::F(1.5f), 0, 0}).muiFlags, 0u) << "speeding up is never slow";

    // A record too short for the fields read asks with the defaults.
    r = request({});
    // The missing scale reads as 0 and is then raised to the same minimum as an explicit 0.
    EXPECT_EQ(r.mfScale, 0.0001f);
    EXPECT_EQ(r.mfHold, 0.0f);
    EXPECT_EQ(r.muiFlags, 0u);
}

TEST_F(AnimEventUtilTest, TheShakeByDistanceRecordPlacesListenerAndSource)
{
    GOGameObj* hero = Named(0x41);
    // Needed because the listener is left unnamed below, which makes the hero the listener.
    PlayerData::smPlayerInfo.mhHero = hero->handle;
    using F = EventRecords;
    // The first two fields name the listener and the source.
    std::vector<uint32_t> fields = {kNone, kNamed};
    // The value 3.0 goes into the third field and so on up to 9.0 in the ninth, so each value
    // tells which field it was read from, counting from one.
    for (int k = 3; k <= 9; ++k)
        fields.push_back(F::F(float(k)));
    // The tenth field leaves the listener without a bone, the eleventh names the source's bone,
    // and the twelfth holds 12.0.
    fields.insert(fields.end(), {kNone, 0x1207, F::F(12.0f)});
    EXPECT_EQ(Handle(mRecords.Event(0xB3896BE0, fields)), 1u);
    ASSERT_EQ(mServices.mPosts.size(), 1u);
    EXPECT_EQ(mServices.mPosts[0].to, kCameraHolder);
    EXPECT_EQ(mServices.mPosts[0].id, 0x8806A757u);
    EXPECT_EQ(mServices.mCalls.at(0), "bone 1207 of " + H(mpNamed->handle)) << "only the source names a bone";
    const auto& bytes = mServices.mPosts[0].payload;
    // Asserted before the bytes are read through the structure's type.
    ASSERT_EQ(bytes.size(), sizeof(CameraShakeByDistance_MsgData));
    const auto* shake = reinterpret_cast<const CameraShakeByDistance_MsgData*>(bytes.data());
    EXPECT_EQ(shake->muiZero, 0u);
    EXPECT_EQ(shake->mfField12, 12.0f);
    EXPECT_EQ(shake->mfField8, 8.0f);
    EXPECT_EQ(shake->mfStep, 0.01f);
    EXPECT_EQ(shake->mfField9, 9.0f);
    EXPECT_EQ(shake->mfField7, 7.0f);
    EXPECT_EQ(shake->mfField6, 6.0f);
    EXPECT_EQ(shake->mfField4, 4.0f);
    EXPECT_EQ(shake->mfField3, 3.0f);
    EXPECT_EQ(shake->mfField5, 5.0f);
    EXPECT_EQ(shake->mfLast, 0.0f);
    EXPECT_EQ(shake->mListener.GetObjHandle(), hero->handle) << "-1: the hero";
    // 255 stands for no bone.
    EXPECT_EQ(shake->mListener.GetBone(), 255u);
    EXPECT_EQ(shake->mSource.GetObjHandle(), mpNamed->handle);
    // The number that the recorded bone lookup answered for 1207, not the name from the record.
    EXPECT_EQ(shake->mSource.GetBone(), 7u);
    EXPECT_EQ(shake->mSource.GetOffsetType(), Enums::POSITIONOFFSET_BONE);

    // Without fields the source is the running object and nothing names a bone.
    mServices.Clear();
    // Clear() has dropped the earlier post, so from here on the pointer from the first part must
    // not be used.
    Handle(mRecords.Event(0xB3896BE0, {}));
    const auto* bare = reinterpret_cast<const CameraShakeByDistance_MsgData*>(mServices.mPosts.at(0).payload.data());
    EXPECT_EQ(bare->mSource.GetObjHandle(), mhSelf);
    EXPECT_EQ(bare->mSource.GetBone(), 255u);
    EXPECT_EQ(bare->mfField3, 0.0f);
    // The post is the only call: without a bone name no lookup is made.
    EXPECT_TRUE(mServices.mCalls == Calls{"post 8806a757 to " + H(kCameraHolder) + " size " +
                                          std::to_string(sizeof(CameraShakeByDistance_MsgData))});
}

TEST_F(AnimEventUtilTest, ShortRecordsAndMissingRecordsReadDefaults)
{
    // The shake event reads four fields; a record of one gives zeros.
    Handle(mRecords.Event(0x23C36E44, {1}));
    // The one field present is read as usual; the others come out as 0 and not as memory behind
    // the record.
    const auto shake = PayloadAs<CameraShake_MsgData>(mServices.mPosts.at(0));
    EXPECT_EQ(shake.muiFirst, 1u);
    EXPECT_EQ(shake.muiSecond, 0u);
    EXPECT_EQ(shake.muiFourth, 0u);
    mServices.Clear();
    // An event without any record at all. The object's name then falls back to -1, and the post
    // goes out to the handle that means no object.
    AnimEvent_MsgData bare{0x30001, 0x0A6C01AA, 0, nullptr, 0.0f};
    EXPECT_EQ(Handle(bare), 1u);
    EXPECT_EQ(mServices.mCalls, Calls{"post 76130a5a to ffffffff size 4"}) << "no record names no object";
    mServices.Clear();
    bare.muiId = 0xE3AAABD0;
    Handle(bare);
    // The message is still sent to its receiver, but with a null data pointer.
    EXPECT_EQ(mServices.mSentData.at(0), nullptr) << "no array, no elements";
    // Both steps accept a null event and report it as not handled.
    EXPECT_EQ(AnimEventUtil::HandleAnimEvent(mhSelf, nullptr, nullptr), 0u);
    EXPECT_EQ(AnimEventUtil::HandlePostAnimEvent(mhSelf, nullptr, nullptr), 0u);
}

TEST_F(AnimEventUtilTest, AnEffectStartsFromItsDefaults)
{
    // A const object without an initialiser compiles only because the type sets its own defaults,
    // and these are what is checked here.
    const AnimEventFXUtil::FXUtilStartFXParams p;
    // -1 means no template, so a start with untouched defaults creates nothing.
    EXPECT_EQ(p.muiEffect, kNone);
    EXPECT_EQ(p.muiObject, kNone);
    EXPECT_EQ(p.mphResult, nullptr);
    EXPECT_EQ(p.muiBone, 255u);
    // The three bytes can't be negative, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(p.mucFirst + p.mucSecond + p.mucFlags, 0);
    EXPECT_TRUE(Near(p.mUp, BXVector3(0, 1, 0)));
    EXPECT_TRUE(Near(p.mFront, BXVector3(0, 0, 1)));
    EXPECT_TRUE(Near(p.mOffset, BXVector3(0, 0, 0)));
}

} // namespace

} // namespace AnimEventUtilTest_cpp
