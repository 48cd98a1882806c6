/*
 * Checks the requests for the tingle effect and the object that shows it. ActivateFX and
 * DeactivateFX, or the start and end actions, change a static table of requests and pick the
 * current one at once; the object follows in its updates, where it spawns or ends the effect and
 * slows the world. Tests therefore read the request state directly after a call but need frames to
 * see an effect. The fixture plays the hero, records sends and posts, and clears the static state
 * so that handles start at 1 in each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../../Common/Util/EffectCopies.h"
#include "../Streaming/StreamingObjFixture.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Manager/TimeScaleRequestData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"

namespace ArkelSenseTingleTest_cpp {

namespace {

using Enums::ArkelSenseTingleType_e;

constexpr uint32_t kTingleName = 0x71A6;
constexpr uint32_t kHeroName = 0x71A7;
constexpr uint32_t kTimeScaleName = 0x71A8;
constexpr uint32_t kTemplateNames[2] = {0x71B0, 0x71B1};
// A quarter of a second is exact in binary, so summed frame times meet the on and off times
// without rounding, and one second is four digits of a trace.
constexpr float kFrame = 0.25f;
constexpr uint32_t kTemplateRecordType = 0x5B;
constexpr uint8_t kHeroBone = 9;

// The tingle object with a hero that may refuse tingles or hold the
// effect back, a time-scale manager that records what is posted to it, and
// the effect templates with the messages sent to their copies.
class ArkelSenseTingleTest : public StreamingObjFixture {
protected:
    // Order matters here: the handles of hero and time-scale manager must be in place before a
    // test builds the tingle or asks for an effect.
    void SetUp() override
    {
        StreamingObjFixture::SetUp();
        mpHero = Recorder("hero", kHeroName);
        // Each question is answered by writing the current fixture flag through data, so a test
        // can change the hero's mind between two requests.
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == ArkelSenseTingle::kMsgHeroRefusesTingle)
                *static_cast<uint32_t*>(data) = muiHeroRefuses;
            if (id == ArkelSenseTingle::kMsgHeroHoldsEffect)
                *static_cast<uint32_t*>(data) = muiHeroHolds;
            return 1;
        };
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        PlayerData::smPlayerInfo.mauiBoneIndices[ArkelSenseTingle::kHeroBoneEntry] = kHeroBone;
        // The manager handle is static, so the old one is kept for TearDown.
        mhPreviousTimeScale = TimeScaleManager::smhTimeScaleManager;
        TimeScaleManager::smhTimeScaleManager = Recorder("timescale", kTimeScaleName)->GetHandle();
        for (uint32_t i = 0; i < 2; ++i) {
            auto* emitter = new GOGameObj(kTemplateNames[i], GAMEOBJ_EMITTER);
            mahTemplates[i] = emitter->GetHandle();
            emitter->flags |= GOGameObj::kFlagsFullyActive;
            mGameObjMgr->Register(emitter);
            // Each template is entered under its name as well, because the record made in Tingle
            // refers to the templates by name and not by handle.
            mGameObjMgr->SetObjectHandle(GAMEOBJ_EMITTER, kTemplateNames[i], mahTemplates[i]);
            EffectCopies::InPackage(mahTemplates[i]);
        }
        mEffectCopies.Install();
        // The former function is saved before it is replaced; the wrapper calls it so that
        // messages still arrive, and would otherwise have nothing to pass them on to.
        mLoggedSend = mLogic.SendMessage;
        // A plain function pointer cannot hold a capturing lambda, so the wrapper finds the
        // fixture through Current(). It notes target and id before passing the message on.
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            static_cast<ArkelSenseTingleTest*>(Current())->mSends.push_back({target, id});
            return static_cast<ArkelSenseTingleTest*>(Current())->mLoggedSend(target, params, id, data);
        };
        ArkelSenseTingle::smuiLastHandle = 0;
        ArkelSenseTingle::ClearRequests();
    }

    void TearDown() override
    {
        mEffectCopies.Uninstall();
        StreamingObjFixture::TearDown();
        TimeScaleManager::smhTimeScaleManager = mhPreviousTimeScale;
        // Requests, handles and effect templates are static in ArkelSenseTingle and would
        // otherwise leak into the next test, shifting the handle numbers it expects.
        ArkelSenseTingle::ClearRequests();
        ArkelSenseTingle::smbForceDisableTingleFX = false;
        ArkelSenseTingle::smuiLastHandle = 0;
        ArkelSenseTingle::smuiTingleFX = kNoGameObjHandle;
        ArkelSenseTingle::smuiBaseTingleFX = kNoGameObjHandle;
        ArkelSenseTingle::mhTingleVFX[0] = kNoGameObjHandle;
        ArkelSenseTingle::mhTingleVFX[1] = kNoGameObjHandle;
        ArkelSenseTingle::smhMyHandle = kNoGameObjHandle;
    }

    // The effects spawned from the template, oldest first.
    std::vector<GameObjHandle> Spawned(uint32_t templateIndex) const
    {
        return EffectCopies::Of(mahTemplates[templateIndex]);
    }

    // What a copy was told spawned it, and on which bone.
    VFXUtil::SpawnedBy_MsgData SpawnedBy(GameObjHandle copy) const
    {
        // Starts from the values for no spawner and no bone, which come back when no matching post
        // is queued. If there are several, the last one wins, and the size is checked before the
        // bytes are copied.
        VFXUtil::SpawnedBy_MsgData told{kNoGameObjHandle, VFXUtil::kNoBone};
        for (const Delivery& post : mQueue)
            if (post.target == copy && post.id == VFXUtil::kMsgSpawnedBy && post.payload.size() == sizeof(told))
                std::memcpy(&told, post.payload.data(), sizeof(told));
        return told;
    }

    size_t SendsToCopies(uint32_t templateIndex, uint32_t id) const
    {
        // The list of copies is taken once, and a send counts when both its id and its target
        // match. Sends to the hero or to copies of the other template are left out.
        const std::vector<GameObjHandle> copies = Spawned(templateIndex);
        size_t count = 0;
        for (const auto& [target, sent] : mSends)
            count += sent == id && std::find(copies.begin(), copies.end(), target) != copies.end();
        return count;
    }

    GOGameObj* Tingle()
    {
        // Index 0 and 1 of this array are what the colours select: ARKELSENSETINGLECOLOR_1 spawns
        // from the second template.
        ArgsRecord record(0x7160, 16);
        record.Array(ArkelSenseTingle::kArgTemplates, {{16, kTemplateRecordType, 1, kTemplateNames[0]},
                                                       {16, kTemplateRecordType, 1, kTemplateNames[1]}});
        // The record moves into a member so that it outlives this call. A further call could make
        // the vector move its records, so tests build one tingle each.
        mRecords.push_back(record);
        GOGameObj* tingle = Make("ArkelSenseTingle", mRecords.back(), kTingleName, "tingle");
        Instance(tingle)->PostInit();
        return tingle;
    }

    static uint32_t Act(GOGameObj* tingle, uint32_t action, uint32_t force = 0, uint32_t colour = 0)
    {
        // Record and context live on the stack, which is enough because the action is handled
        // before Send returns. A start can carry a force flag and a colour; an end leaves both at
        // 0.
        uint32_t record[5] = {20, action, 1, force, colour};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        return Send(tingle, BaseLogic::kMsgDoAction, &context);
    }

    // One digit per frame: 1 while the effect exists.
    static std::string Run(GOGameObj* tingle, int frames)
    {
        std::string trace;
        for (int i = 0; i < frames; ++i) {
            // The effect handle is read after the frame, so the first digit already shows what the
            // first update did.
            Frame(tingle, kFrame);
            trace += ArkelSenseTingle::smuiTingleFX != kNoGameObjHandle ? '1' : '0';
        }
        return trace;
    }

    static uint32_t SlotOf(uint32_t handle)
    {
        for (uint32_t i = 0; i < ArkelSenseTingle::kSlotCount; ++i)
            if (ArkelSenseTingle::smuiHandles[i] == handle)
                return i;
        // The slot count is not a valid index and so serves as the answer for a handle without a
        // slot.
        return ArkelSenseTingle::kSlotCount;
    }

    GOGameObj* mpHero = nullptr;
    GameObjHandle mahTemplates[2] = {};
    GameObjHandle mhPreviousTimeScale = kNoGameObjHandle;
    uint32_t muiHeroRefuses = 0;
    uint32_t muiHeroHolds = 0;
    EffectCopies mEffectCopies;
    decltype(APILogic::SendMessage) mLoggedSend = nullptr;
    std::vector<std::pair<GameObjHandle, uint32_t>> mSends;
    std::vector<ArgsRecord> mRecords;
};

TEST_F(ArkelSenseTingleTest, NineSteadyRequestsTheNinthHasNoSlot)
{
    GOGameObj* tingle = Tingle();
    for (uint32_t i = 1; i <= 9; ++i)
        EXPECT_EQ(ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_0),
                  i);
    // Slots count from 0, so handle 8 sits in slot 7, the last one. The ninth request still gets a
    // handle but is not stored, and the first one stays current because equal requests do not
    // displace it.
    EXPECT_EQ(SlotOf(8), 7u);
    EXPECT_EQ(SlotOf(9), ArkelSenseTingle::kSlotCount);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentHandle, 1u);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_STEADY);
    // A once-request while one shows is dropped (its handle is used up).
    EXPECT_EQ(ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_ONCE, false, Enums::ARKELSENSETINGLECOLOR_0),
              ArkelSenseTingle::kDropped);
    EXPECT_EQ(ArkelSenseTingle::smuiLastHandle, 10u);
    // The next stored request takes over within the call, with no frame in between.
    ArkelSenseTingle::DeactivateFX(1);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentHandle, 2u);
    // Requests alone do not move the object: it has no state until its first update finds
    // something to show.
    EXPECT_EQ(CurrentState(tingle), ArkelSenseTingle::kNoState);
    Frame(tingle, kFrame);
    EXPECT_EQ(CurrentState(tingle), ArkelSenseTingle::STATE_ACTIVE);
}

TEST_F(ArkelSenseTingleTest, MoreImportantRequestShowsWithoutASlot)
{
    Tingle();
    // Eight blinks take handles 1 to 8 and fill the table, so the steady request gets handle 9 and
    // no slot. It still becomes current, because being shown does not depend on being stored.
    for (uint32_t i = 0; i < ArkelSenseTingle::kSlotCount; ++i)
        ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_BLINK, false, Enums::ARKELSENSETINGLECOLOR_0);
    const uint32_t steady =
        ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_0);
    EXPECT_EQ(SlotOf(steady), ArkelSenseTingle::kSlotCount);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentHandle, steady);
    // Removing it falls back to the first of the remaining blinks.
    ArkelSenseTingle::DeactivateFX(steady);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentHandle, 1u);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_BLINK);
}

TEST_F(ArkelSenseTingleTest, HandlesWrapPastMinusTwoToOne)
{
    Tingle();
    // Starting one below the last handle gives that handle first and then 1. The counter thus
    // skips the refusal value -1 as well as 0.
    ArkelSenseTingle::smuiLastHandle = ArkelSenseTingle::kLastHandleBeforeWrap - 1;
    EXPECT_EQ(ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, true, Enums::ARKELSENSETINGLECOLOR_0),
              ArkelSenseTingle::kLastHandleBeforeWrap);
    EXPECT_EQ(ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, true, Enums::ARKELSENSETINGLECOLOR_0), 1u);
}

// Blink: shown 2 s, hidden 0.5 s, until released; the world is slowed once
// and released once; the effect sits on the hero's bone and ignores the
// engine's time scale.
TEST_F(ArkelSenseTingleTest, BlinkTraceAndTimeScale)
{
    GOGameObj* tingle = Tingle();
    const uint32_t handle =
        ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_BLINK, false, Enums::ARKELSENSETINGLECOLOR_1);
    // Eight frames of 0.25 s make the 2 s shown and two frames the 0.5 s hidden. 22 frames cover
    // two full rounds and the start of a third.
    EXPECT_EQ(Run(tingle, 22), "1111111100111111110011");
    const std::vector<GameObjHandle> spawned = Spawned(1);
    // Each time the blink comes back a new copy is spawned, so three shown stretches give three
    // copies. The request's colour puts them all on the second template.
    ASSERT_EQ(spawned.size(), 3u);
    EXPECT_TRUE(Spawned(0).empty());
    for (const GameObjHandle effect : spawned) {
        const VFXUtil::SpawnedBy_MsgData told = SpawnedBy(effect);
        EXPECT_EQ(told.mhSpawner, mpHero->GetHandle());
        EXPECT_EQ(told.muiBone, kHeroBone);
        EXPECT_FLOAT_EQ(EffectCopies::PlacementOf(effect).mAt.x, 1.0f);
        EXPECT_FALSE(GLAPIGameObj::GetScaleWithEngine(effect, nullptr));
    }
    // Two of the three copies have been told to end; the third is still showing.
    EXPECT_EQ(SendsToCopies(1, ArkelSenseTingle::kMsgEndEffect), 2u);

    // The object notices the release in its next update and leaves Active
    // (ending the effect) in the frame after.
    ArkelSenseTingle::DeactivateFX(handle);
    // The effect outlasts the first frame after the release and is gone from the second on.
    EXPECT_EQ(Run(tingle, 3), "100");
    EXPECT_EQ(CurrentState(tingle), ArkelSenseTingle::STATE_IDLE);
    // The posts are counted over the whole run, so one of each means that the hidden stretches
    // neither released the world nor slowed it again.
    EXPECT_EQ(Count("Post timescale " + Hex(TimeScaleManager::kMsgSetTimeScale)), 1u);
    EXPECT_EQ(Count("Post timescale " + Hex(TimeScaleManager::kMsgStopTimeScale)), 1u);
    // The first request to the time-scale manager.
    const auto start = std::find_if(mQueue.begin(), mQueue.end(), [](const Delivery& post) {
        return post.target == TimeScaleManager::smhTimeScaleManager;
    });
    // Without this check a missing post would make the lines below dereference the end of the
    // queue.
    ASSERT_NE(start, mQueue.end());
    ASSERT_EQ(start->id, TimeScaleManager::kMsgSetTimeScale);
    TimeScaleRequestData request;
    // The payload is raw bytes, so it is copied into a proper object rather than read through a
    // cast pointer.
    std::memcpy(&request, start->payload.data(), sizeof(request));
    EXPECT_FLOAT_EQ(request.mfScale, ArkelSenseTingle::kWorldTimeScale);
    EXPECT_EQ(request.mhKey, tingle->GetHandle());
    EXPECT_EQ(request.muiPriority, 0u);
}

// Once: shown for the on time, then dropped; the object goes idle.
TEST_F(ArkelSenseTingleTest, OnceShowsForTheOnTimeThenEnds)
{
    GOGameObj* tingle = Tingle();
    // On time 1.0 s is four frames, which gives the four ones. The off time of 0.5 s would bring
    // the effect back within the trace if the request repeated.
    ArkelSenseTingle::Times_MsgData times{1.0f, 0.5f};
    Send(tingle, ArkelSenseTingle::kMsgSetTimes, &times);
    ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_ONCE, false, Enums::ARKELSENSETINGLECOLOR_0);
    EXPECT_EQ(Run(tingle, 7), "1111000");
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_NONE);
    EXPECT_EQ(CurrentState(tingle), ArkelSenseTingle::STATE_IDLE);
}

TEST_F(ArkelSenseTingleTest, HeroHoldingTheEffectBackSpawnsNothing)
{
    GOGameObj* tingle = Tingle();
    muiHeroHolds = 1;
    ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_0);
    // The request stays current and the object goes to Active as usual; only the spawning is held
    // back.
    EXPECT_EQ(Run(tingle, 3), "000");
    EXPECT_TRUE(Spawned(0).empty());
    EXPECT_TRUE(Spawned(1).empty());
    EXPECT_EQ(CurrentState(tingle), ArkelSenseTingle::STATE_ACTIVE);
}

// Disabled or refused: -1; a refused data start blocks further starts
// until the end action.
TEST_F(ArkelSenseTingleTest, RefusalsAndTheDataRequest)
{
    GOGameObj* tingle = Tingle();
    muiHeroRefuses = 1;
    // The hero's refusal stops an unforced request and uses up no handle, so the forced one that
    // follows gets 1.
    EXPECT_EQ(ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_0),
              ArkelSenseTingle::kRefused);
    EXPECT_EQ(ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, true, Enums::ARKELSENSETINGLECOLOR_0), 1u);
    ArkelSenseTingle::DeactivateFX(1);
    muiHeroRefuses = 0;

    // The disable flag is stronger than force: the same forced request that got past the hero is
    // now refused.
    ArkelSenseTingle::smbForceDisableTingleFX = true;
    EXPECT_EQ(ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, true, Enums::ARKELSENSETINGLECOLOR_0),
              ArkelSenseTingle::kRefused);
    Act(tingle, ArkelSenseTingle::kActionStart, 1);
    EXPECT_EQ(ArkelSenseTingle::smuiActionHandle, ArkelSenseTingle::kRefused);
    ArkelSenseTingle::smbForceDisableTingleFX = false;
    Act(tingle, ArkelSenseTingle::kActionStart, 1);
    // The refusal is remembered as the action's handle. As that is not kFreeHandle, this start
    // does nothing although the effect is enabled again.
    EXPECT_EQ(ArkelSenseTingle::smuiActionHandle, ArkelSenseTingle::kRefused);
    Act(tingle, ArkelSenseTingle::kActionEnd);
    EXPECT_EQ(ArkelSenseTingle::smuiActionHandle, ArkelSenseTingle::kFreeHandle);
    Act(tingle, ArkelSenseTingle::kActionStart, 0, 1);
    // The refused attempts took no numbers, so the first start after the end action gets 2, right
    // after the handle 1 from above.
    EXPECT_EQ(ArkelSenseTingle::smuiActionHandle, 2u);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_STEADY);
    // The colour of the action also replaces the base effect, here with the second template.
    EXPECT_EQ(ArkelSenseTingle::smuiBaseTingleFX, mahTemplates[1]);
    Act(tingle, ArkelSenseTingle::kActionEnd);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_NONE);
}

TEST_F(ArkelSenseTingleTest, LevelRespawnClearsAndResetRestoresTheBaseEffect)
{
    GOGameObj* tingle = Tingle();
    // Membership in this group is what lets the object receive the respawn message; the test sends
    // it directly below.
    EXPECT_NE(GLAPIGameObj::GetGroupMask(tingle->GetHandle(), nullptr) & GlobalLevelController::kGroupLevelRespawn, 0u);
    // One request comes from code and one from an action, so the respawn has to clear the table
    // and the action handle alike.
    ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_1);
    Act(tingle, ArkelSenseTingle::kActionStart, 0, 1);
    Send(tingle, GlobalLevelController::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_NONE);
    EXPECT_EQ(ArkelSenseTingle::smuiActionHandle, ArkelSenseTingle::kFreeHandle);
    for (uint32_t i = 0; i < ArkelSenseTingle::kSlotCount; ++i)
        EXPECT_EQ(ArkelSenseTingle::smuiHandles[i], ArkelSenseTingle::kFreeHandle);
    // The respawn drops the requests but keeps the chosen colour; it takes the separate reset
    // message to bring back the first template.
    EXPECT_EQ(ArkelSenseTingle::smuiBaseTingleFX, mahTemplates[1]);
    Send(tingle, ArkelSenseTingle::kMsgResetBaseEffect, nullptr);
    EXPECT_EQ(ArkelSenseTingle::smuiBaseTingleFX, mahTemplates[0]);
}

} // namespace

} // namespace ArkelSenseTingleTest_cpp
