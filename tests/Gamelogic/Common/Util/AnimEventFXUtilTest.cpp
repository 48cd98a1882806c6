// Effects started from animation events and gameplay code: thread-safe
// starts carried out at the next flush, placements with and without a
// target or a parent, weighted spawns, removal of parented effects, and
// animation events reaching these operations.
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "EffectPlacementWorld.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Util/AnimEventUtil.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/RandGen.h"

namespace AnimEventFXUtilTest_cpp {

namespace {

using FX = AnimEventFXUtil;
using Params = AnimEventFXUtil::FXUtilStartFXParams;
using SpawnArgs = ParamDescBlocks::FXSpawnObjArgs;
using KillArgs = ParamDescBlocks::FXKillParentedObjArgs;
using Lines = std::vector<std::string>;

// Marks a record field that names nothing; a spawn without a reference is then placed at the
// caller.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kTemplateA = 0x7A;
constexpr uint32_t kTemplateB = 0x7B;
// Neither a handle the tests expect nor kNoGameObjHandle, so "not written yet" can be told from
// "written, but no object".
constexpr GameObjHandle kUntouched = 0x1234;

// Provides a runner object, whose logic passes its messages on to the effect code, and two
// template objects to copy. A start posted to the current logic thus comes back to the effect code
// when the messages are flushed.
class AnimEventFXUtilTest : public EffectPlacementWorld {
protected:
    void SetUp() override
    {
        EffectPlacementWorld::SetUp();
        mRunner = Built("Runner");
        // The answer is turned into 1 or 0, as a logic tells whether it handled a message.
        Logic(mRunner)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            return FX::CheckAnimEventForFxAndSound(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, id, data) ? 1 : 0;
        };
        mhA = Plain(kTemplateA, BXVector3())->GetHandle();
        mhB = Plain(kTemplateB, BXVector3())->GetHandle();
    }

    void TearDown() override
    {
        // The blocks hold the test's words: they must not free them.
        for (GLParamBlock& block : mBlocks)
            block.mpData = nullptr;
        EffectPlacementWorld::TearDown();
    }

    // Runs the three flush phases in order, so that a test need not know in which of them a
    // message was queued.
    void Flush()
    {
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    }

    // Runs fn as the runner's logic.
    template <class Fn>
    void AsRunner(Fn fn)
    {
        // Posts addressed to the current logic need an instance on the stack; the pop restores
        // whatever was current before.
        GLLogicMgrBC::PushLogicInstance(Instance(mRunner));
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }

    GOGameObj* mRunner = nullptr;
    GameObjHandle mhA = kNoGameObjHandle;
    GameObjHandle mhB = kNoGameObjHandle;
    // A deque, because events keep pointers to its blocks and adding at the end leaves the
    // existing elements where they are.
    std::deque<GLParamBlock> mBlocks;
};

TEST_F(AnimEventFXUtilTest, AThreadSafeStartIsCarriedOutAtTheNextFlush)
{
    GameObjHandle out = kUntouched;
    Params params;
    // The address travels with the posted start and is written during Flush, so the variable has
    // to live until then.
    params.mphResult = &out;
    params.mOffset = BXVector3(1.0f, 2.0f, 3.0f);
    // The effect is still at its default of -1 here, so the request is dropped before it is
    // posted.
    AsRunner([&] { FX::StartFxEventThreadSafe(params); });
    EXPECT_TRUE(mMessages.empty()) << "template -1: nothing posted";

    params.muiEffect = mhA;
    AsRunner([&] { FX::StartFxEventThreadSafe(params); });
    ASSERT_EQ(mMessages.size(), 1u);
    EXPECT_EQ(mMessages[0].id, FX::kMsgStartFx);
    EXPECT_EQ(mMessages[0].to, GOGameObjMgrBC::kHandleCurrentLogic);
    EXPECT_EQ(out, kUntouched) << "written only when carried out";
    Flush();
    ASSERT_NE(out, kUntouched);
    ASSERT_NE(out, kNoGameObjHandle);
    // The result is a new copy; its source is the template that was asked for.
    EXPECT_EQ(GLAPIGameObj::GetSourceGameObj(out, nullptr), mhA);
    EXPECT_TRUE(Near(PosOf(out), BXVector3(1.0f, 2.0f, 3.0f)));
}

TEST_F(AnimEventFXUtilTest, WithoutATargetTheOffsetIsTheWorldPositionAndNoReferenceIsSent)
{
    Params params;
    params.muiEffect = mhA;
    // Axes other than the defaults, so that the check on the copy's up axis shows that these
    // values were used.
    params.mUp = BXVector3(1.0f, 0.0f, 0.0f);
    params.mFront = BXVector3(0.0f, 1.0f, 0.0f);
    params.mOffset = BXVector3(4.0f, 5.0f, 6.0f);
    const GameObjHandle copy = FX::StartFxEvent(params);
    ASSERT_NE(copy, kNoGameObjHandle);
    EXPECT_TRUE(Near(PosOf(copy), BXVector3(4.0f, 5.0f, 6.0f)));
    EXPECT_TRUE(Near(UpOf(copy), BXVector3(1.0f, 0.0f, 0.0f)));
    // A single message. A start on a target gets 94D9120C ahead of this one, as the parented test
    // below shows.
    EXPECT_EQ(MessagesTo(copy), Lines{"s ACD3BB77"});
    EXPECT_TRUE(GLAPIGameObj::IsActive(copy, nullptr));

    // With no usable template the start fails, yet the result is still written, so a caller
    // doesn't go on with an old handle.
    params.muiEffect = 0;
    GameObjHandle out = kUntouched;
    params.mphResult = &out;
    EXPECT_EQ(FX::StartFxEvent(params), kNoGameObjHandle);
    EXPECT_EQ(out, kNoGameObjHandle);
}

TEST_F(AnimEventFXUtilTest, AParentedStartKeepsItsAxesAndOffsetAndAnUnparentedOneTakesTheTargets)
{
    // Position, axes and package all differ from the defaults, so that each value taken over from
    // the target can be recognised.
    GOGameObj* target = Plain(0x7A7, BXVector3(5.0f, 0.0f, 0.0f), BXVector3(0.0f, 1.0f, 0.0f),
                              BXVector3(1.0f, 0.0f, 0.0f), GAMEOBJ_BASE, kOtherPackage);
    Params params;
    params.muiEffect = mhA;
    params.muiObject = target->GetHandle();
    params.mUp = BXVector3(0.0f, 0.0f, 1.0f);
    params.mFront = BXVector3(0.0f, 1.0f, 0.0f);
    params.mOffset = BXVector3(0.0f, 2.0f, 0.0f);
    // This byte decides between the two placements: 1 makes the effect a child of the target, 0
    // places it in the world.
    params.mucFirst = 1;
    const GameObjHandle parented = FX::StartFxEvent(params);
    EXPECT_EQ(GLAPIGameObj::GetParent(parented, nullptr), target->GetHandle());
    EXPECT_EQ(GLAPIGameObj::GetPackage(parented, nullptr), kOtherPackage);
    BXVector3 localUp;
    BXVector3 localPos;
    // Read in the parent's space, where the offset and axes of the request must appear unchanged.
    GLAPIGameObj::GetLocalPos(parented, nullptr, nullptr, &localUp, nullptr, &localPos);
    EXPECT_TRUE(Near(localPos, BXVector3(0.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(Near(localUp, BXVector3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(MessagesTo(parented), (Lines{"s 94D9120C", "s ACD3BB77"}));
    FX::FXSetRefObject_MsgData ref{};
    // Looks for the reference message to the copy. The copied size is capped at the structure's,
    // and ref starts zeroed, so a shorter payload leaves zeros behind.
    for (const Message& m : mMessages) {
        if (m.to == parented && m.id == FX::kMsgSetRefObject)
            std::memcpy(&ref, m.payload.data(), std::min(m.payload.size(), sizeof(ref)));
    }

    EXPECT_EQ(ref.mhObject, target->GetHandle());
    EXPECT_EQ(ref.mfDistance, FX::kNoRefDistance);

    // Nothing but this byte changes, so the differences below come from the missing parent.
    params.mucFirst = 0;
    const GameObjHandle placed = FX::StartFxEvent(params);
    EXPECT_EQ(GLAPIGameObj::GetParent(placed, nullptr), kNoGameObjHandle);
    // The target's (5, 0, 0) plus the offset (0, 2, 0) gives (5, 2, 0). The axes are now the
    // target's: up is (0, 1, 0) and not the requested (0, 0, 1).
    EXPECT_TRUE(Near(PosOf(placed), BXVector3(5.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(Near(UpOf(placed), BXVector3(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(Near(AtOf(placed), BXVector3(1.0f, 0.0f, 0.0f)));
}

// This probe answers its own direction on a miss, where the placement
// code's answers the opposite one.
TEST_F(AnimEventFXUtilTest, TheNormalProbeAnswersItsDirectionOnAMiss)
{
    // At x = 0 the ray meets a surface whose normal points up; at x = 50 it meets nothing. There
    // this probe answers (0, -1, 0) and VFXUtil's answers (0, 1, 0), the same as on level ground.
    const BXVector3 down(0.0f, -1.0f, 0.0f);
    EXPECT_TRUE(Near(FX::FindNormalOrientation(mhA, BXVector3(0.0f, 3.0f, 0.0f), down), BXVector3(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(Near(FX::FindNormalOrientation(mhA, BXVector3(50.0f, 3.0f, 0.0f), down), down));
    EXPECT_TRUE(Near(VFXUtil::FindNormalOrientation(mhA, BXVector3(50.0f, 3.0f, 0.0f), down), -down));
    // The object handed in is left out of the ray test, so that an effect's own object can't be
    // hit.
    EXPECT_EQ(mRays.back().ignoredObject, mhA);
}

// Builds the arguments of a spawn one unit above its reference. The source is a template named
// directly, the weights a list to draw from. The result has to stay alive while a pointer from
// As() is in use, because that pointer leads into the record.
EffectRecord SpawnRecord(uint32_t source, const std::vector<std::pair<uint32_t, float>>& weights)
{
    EffectRecord r(0x5A, 72);
    r.U(SpawnArgs::kReference, kNone).U(SpawnArgs::kTemplate, source).U(SpawnArgs::kBone, kNone);
    r.V(SpawnArgs::kOffset, BXVector3(0.0f, 1.0f, 0.0f));
    std::vector<EffectRecord> entries;
    for (const auto& [name, weight] : weights)
        entries.push_back(EffectRecord(0xE2, SpawnArgs::kEntrySize)
                              .U(SpawnArgs::kEntryTemplate, name)
                              .F(SpawnArgs::kEntryWeight, weight));
    // An empty list is not written at all, which leaves the directly named template as the only
    // choice.
    if (!entries.empty())
        r.Records(SpawnArgs::kTemplates, entries);
    return r;
}

TEST_F(AnimEventFXUtilTest, SpawnsPickTheirTemplateByARollInPercent)
{
    const GameObjHandle caller = Plain(0, BXVector3(1.0f, 2.0f, 3.0f))->GetHandle();
    // The weights add up along the list: a roll up to 30 picks A, and one above it, up to 100,
    // picks B.
    const EffectRecord full = SpawnRecord(kNone, {{kTemplateA, 30.0f}, {kTemplateB, 70.0f}});
    // These weights end at 30 + 20 = 50, so a roll of 60 lies past the last entry and nothing is
    // spawned.
    const EffectRecord partial = SpawnRecord(0x404, {{kTemplateA, 30.0f}, {kTemplateB, 20.0f}});
    for (uint32_t seed = 1; seed < 30; ++seed) {
        SCOPED_TRACE(seed);
        // A second generator with the same seed gives the number that the spawn will draw, so the
        // test can work out the expected template.
        RandGen probe(seed);
        const float roll = static_cast<float>(probe.Rand()) * RandGen::DrawScale() * 100.0f;
        // Seeded again before each spawn, because a spawn draws from the shared generator and
        // would otherwise shift the next roll.
        MathUtil::smRandGen.SetSeed(seed);
        const GameObjHandle copy = FX::SpawnGameObject(full.As<SpawnArgs>(), caller, 0, kNoResourceHandle);
        ASSERT_NE(copy, kNoGameObjHandle);
        EXPECT_EQ(GLAPIGameObj::GetSourceGameObj(copy, nullptr), roll <= 30.0f ? mhA : mhB);
        // The caller's (1, 2, 3) plus the record's offset (0, 1, 0).
        EXPECT_TRUE(Near(PosOf(copy), BXVector3(1.0f, 3.0f, 3.0f)));
        EXPECT_EQ(MessagesTo(copy), Lines{"p 705598E1"});

        MathUtil::smRandGen.SetSeed(seed);
        const GameObjHandle partialCopy = FX::SpawnGameObject(partial.As<SpawnArgs>(), caller, 0, kNoResourceHandle);
        if (roll > 50.0f)
            EXPECT_EQ(partialCopy, kNoGameObjHandle);
        else
            EXPECT_NE(partialCopy, kNoGameObjHandle);
    }
    // Without a list no roll decides: the named template is copied, into the package given by the
    // caller.
    const EffectRecord named = SpawnRecord(kTemplateB, {});
    const GameObjHandle copy = FX::SpawnGameObject(named.As<SpawnArgs>(), caller, kOtherPackage, kNoResourceHandle);
    EXPECT_EQ(GLAPIGameObj::GetSourceGameObj(copy, nullptr), mhB);
    EXPECT_EQ(GLAPIGameObj::GetPackage(copy, nullptr), kOtherPackage);
    // Neither a template nor a list gives no object. The temporary record lives until the end of
    // the whole expression, so the pointer holds during the call.
    EXPECT_EQ(FX::SpawnGameObject(SpawnRecord(kNone, {}).As<SpawnArgs>(), caller, 0, kNoResourceHandle),
              kNoGameObjHandle);
}

TEST_F(AnimEventFXUtilTest, TheFirstChildsTypePicksTheRuleForAllChildren)
{
    // If the first child is an emitter, the children are killed only when the flag asks for it; if
    // it is another object, they are killed even without the flag.
    const struct {
        GameObjectTypes_e first;
        bool killEmitters;
        bool killed;
    } cases[] = {
        {GAMEOBJ_EMITTER, false, false},
        {GAMEOBJ_EMITTER, true, true},
        {GAMEOBJ_BASE, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.first) * 10 + c.killEmitters);
        const GameObjHandle parent = Plain(0, BXVector3())->GetHandle();
        // The second child gets the other type, so its fate shows that the first child's type
        // decided for it as well.
        const GameObjectTypes_e second = c.first == GAMEOBJ_EMITTER ? GAMEOBJ_BASE : GAMEOBJ_EMITTER;
        const GameObjHandle children[] = {
            Plain(0, BXVector3(), BXVector3(0, 1, 0), BXVector3(0, 0, 1), c.first)->GetHandle(),
            Plain(0, BXVector3(), BXVector3(0, 1, 0), BXVector3(0, 0, 1), second)->GetHandle()};
        GLAPIGameObj::AddChild(parent, nullptr, children[1], nullptr);
        GLAPIGameObj::AddChild(parent, nullptr, children[0], nullptr);
        // Makes the test independent of which end AddChild adds to. If it appends, the order is
        // now 1, 0; taking child 1 out and adding it again gives 0, 1.
        if (GLAPIGameObj::GetChild(parent, nullptr) != children[0]) {
            GLAPIGameObj::LeaveParent(children[1], nullptr);
            GLAPIGameObj::AddChild(parent, nullptr, children[1], nullptr);
        }
        ASSERT_EQ(GLAPIGameObj::GetChild(parent, nullptr), children[0]);
        EffectRecord args(0x4D, 32);
        // With no parent named in the record, the object passed to the call is the one whose
        // children are treated.
        args.U(KillArgs::kBone, kNone).U(KillArgs::kParent, kNone).U(KillArgs::kGeometry, kNone);
        args.U(KillArgs::kKillEmitters, c.killEmitters).U(KillArgs::kSource, kNone);
        // Forgets the messages from building the family, so that what remains comes from the call
        // below.
        mMessages.clear();
        FX::KillParentedObj(args.As<KillArgs>(), parent);
        for (GameObjHandle child : children) {
            EXPECT_EQ(GLAPIGameObj::IsKilled(child, nullptr), c.killed);
            // A killed child gets no message; a spared one is told to stop by message instead.
            EXPECT_EQ(MessagesTo(child), c.killed ? Lines{} : Lines{"s F5A9CE6C"});
        }
    }
}

// An animation event of the spawn type reaches the spawn through the
// framework's deferred event handling, with the running object as caller.
TEST_F(AnimEventFXUtilTest, ASpawnEventSpawnsAtTheRunningObject)
{
    // Moved away from the origin, where the templates sit, so that the copy's position shows who
    // the caller was.
    const BXVector3 at(2.0f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(mRunner->GetHandle(), nullptr, nullptr, nullptr, &at);
    const EffectRecord record = SpawnRecord(kTemplateA, {});
    mBlocks.emplace_back();
    // The block merely borrows the record's words, which is why TearDown clears the pointer before
    // the block is destroyed.
    mBlocks.back().mpData = const_cast<BaseArgs*>(record.As());
    AnimEvent_MsgData event{0x30001, 0xADD880ED, 0, &mBlocks.back(), 0.0f};
    uint32_t handled = 0;
    AsRunner([&] {
        // Sent as the already re-posted message, so the event acts at once instead of being posted
        // again.
        handled = AnimEventUtil::CheckAnimEventForFxAndSound(mRunner->GetHandle(), nullptr,
                                                             AnimEventUtil::kMsgPostAnimEvent, &event);
    });
    EXPECT_EQ(handled, 1u);
    GameObjHandle copy = kNoGameObjHandle;
    // Keeps the receiver of the last activation message, which is the new copy; its handle isn't
    // returned through the event.
    for (const Message& m : mMessages)
        copy = m.id == FX::kMsgActivate ? m.to : copy;
    ASSERT_NE(copy, kNoGameObjHandle);
    EXPECT_EQ(GLAPIGameObj::GetSourceGameObj(copy, nullptr), mhA);
    // The runner's (2, 0, 0) plus the record's offset (0, 1, 0).
    EXPECT_TRUE(Near(PosOf(copy), BXVector3(2.0f, 1.0f, 0.0f)));
}

} // namespace

} // namespace AnimEventFXUtilTest_cpp
