// Moving effect objects: spline runs traced frame by frame against golden
// files (effect position, speed, runs, particle life) in back-and-forth and
// restart modes, the run limit, an object without blocks, a one-bone chain,
// and the world-orientation module of an effect emitter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../FXGolden.h"
#include "../FXMovingFixture.h"
#include "Gamelogic/Common/FX/MovingObject/FXBoneToBoneMoveModule.h"
#include "Gamelogic/Common/FX/MovingObject/FXModuleWorldOrientation.h"
#include "Gamelogic/Common/FX/MovingObject/FXMovingObject.h"
#include "Gamelogic/Common/FX/MovingObject/FXSplineMoveModule.h"

namespace FXMovingObjectTest_cpp {

namespace {

// Time per frame in seconds. The golden traces and the expected frame counts depend on it.
constexpr float kStep = 0.25f;
constexpr uint32_t kEffect = 0xEF;
constexpr uint32_t kModel = 0x3D1;

void ExpectGolden(const std::string& name, const std::string& trace)
{
    fxgolden::Expect("FXMovingObject_" + name, trace);
}

} // namespace

// Builds moving objects around one effect template and one spline. The tests find the moved effect
// as a copy of the template, so mhEffect is the key to its position and to the number of copies.
class FXMovingObjectTest : public FXMovingFixture {
protected:
    void SetUp() override
    {
        FXMovingFixture::SetUp();
        TestLogicClasses::Add("FXMovingObject", &GLInstanciateFXMovingObject);
        // The templates must exist before an object is made, because the blocks refer to them by
        // name.
        mhEffect = EffectCopies::Template(kEffect, GAMEOBJ_EMITTER);
        EffectCopies::Template(kSpline, GAMEOBJ_SPLINE);
    }

    // The two speeds are the bounds of the run speed; equal bounds fix it. A mostRuns of 0 is used
    // by the tests that set no run limit.
    static FXRecord SplineBlock(bool restart, uint32_t mostRuns, float speedMin, float speedMax)
    {
        FXRecord block(FXMovingObject::kBlockSpline, 84);
        block.F(12, speedMin).U(16, kSpline).U(20, 1).U(24, restart).U(28, mostRuns).U(32, 0);
        block.F(36, 0.5f).F(40, 0.5f).F(44, speedMax).U(48, kNoName).U(52, 0).F(56, 0.0f);
        block.U(64, kEffect).U(68, FXSplineMoveModule::ORIENT_ALONG).U(72, 0).U(80, kNoName);
        // Word 60 is left out of the writes above because it refers to the list of particle types
        // added here.
        Words(block, 60, {kParticleType});
        return block;
    }

    // The cast is unchecked, so this is only for objects built from a spline block. The result is
    // null when the object has no module.
    FXSplineMoveModule* Spline(GOGameObj* object)
    {
        return static_cast<FXSplineMoveModule*>(As<FXMovingObject>(object)->GetModule());
    }

    void StepAll(GOGameObj* object, float dt) { Step(object, dt); }

    // One line per frame: effect x, speed, runs, particle life.
    std::string RunSpline(GOGameObj* object, int frames)
    {
        std::string trace;
        for (int frame = 0; frame < frames; ++frame) {
            StepAll(object, kStep);
            const std::vector<GameObjHandle> copies = EffectCopies::Of(mhEffect);
            // An x of -1 in the trace marks a frame without any copy of the effect.
            const float x = copies.empty() ? -1.0f : PosOf(copies[0]).x;
            // Taken from the description of the particle type, not from the copy, so it shows
            // changes the run makes to the type itself.
            const float life = mDescs[kParticleType].lifeMax;
            EXPECT_GT(life, 0.0f) << "frame " << frame;
            char line[96];
            std::snprintf(line, sizeof(line), "%2d x %6.2f speed %5.2f runs %u life %5.2f\n", frame, x,
                          Spline(object) != nullptr ? Spline(object)->GetSpeed() : 0.0f,
                          Spline(object) != nullptr ? Spline(object)->GetRuns() : 0u, life);
            trace += line;
        }
        return trace;
    }

    GameObjHandle mhEffect = kNoGameObjHandle;
};

TEST_F(FXMovingObjectTest, BackAndForthRunsReverseAtEachEndAfterTheWait)
{
    // Bounds of 4 and 6 let the speed vary between runs; 40 frames are 10 seconds.
    GOGameObj* object = MakeObject("FXMovingObject", FXRecord(0xF4, 12), {SplineBlock(false, 0, 4.0f, 6.0f)});
    ExpectGolden("SplineBackAndForth", RunSpline(object, 40));
    // The reversed runs go on with the same copy instead of making a new one.
    EXPECT_EQ(EffectCopies::Of(mhEffect).size(), 1u);
}

TEST_F(FXMovingObjectTest, RestartRunsBeginAgainAtTheStart)
{
    GOGameObj* object = MakeObject("FXMovingObject", FXRecord(0xF4, 12), {SplineBlock(true, 0, 4.0f, 4.0f)});
    ExpectGolden("SplineRestart", RunSpline(object, 24));
}

TEST_F(FXMovingObjectTest, ParticleTypesKeepTheirLivesAtZeroSpeed)
{
    // Set before the object is made, and to two different values, so overwriting either bound
    // would show.
    mDescs[kParticleType].lifeMin = 2.0f;
    mDescs[kParticleType].lifeMax = 3.0f;
    GOGameObj* object = MakeObject("FXMovingObject", FXRecord(0xF4, 12), {SplineBlock(false, 0, 0.0f, 0.0f)});
    StepAll(object, kStep);
    EXPECT_FLOAT_EQ(mDescs[kParticleType].lifeMin, 2.0f);
    EXPECT_FLOAT_EQ(mDescs[kParticleType].lifeMax, 3.0f);
}

TEST_F(FXMovingObjectTest, WithMostRunsTwoTheModuleEndsAfterTheSecondRun)
{
    GOGameObj* object = MakeObject("FXMovingObject", FXRecord(0xF4, 12), {SplineBlock(false, 2, 10.0f, 10.0f)});
    int frames = 0;
    // The limit of 100 keeps a module that never ends from hanging the test; the count below then
    // fails.
    while (GLAPIGameObj::IsActive(object->GetHandle(), nullptr) && frames < 100) {
        StepAll(object, kStep);
        ++frames;
    }
    // Four frames out, three waiting, five back (0 still lies on the
    // spline), and the frame that ends the module.
    EXPECT_EQ(frames, 14);
    // Reaching the run limit only deactivates the object, unlike the missing blocks in the next
    // test, which kill it.
    EXPECT_FALSE(Killed(object));
}

TEST_F(FXMovingObjectTest, AnObjectWithoutParameterBlocksKillsItself)
{
    // The kill is expected right after creation, without a frame being run.
    GOGameObj* object = MakeObject("FXMovingObject", FXRecord(0xF4, 12), {}, kNoName);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(object->GetHandle(), nullptr));
}

TEST_F(FXMovingObjectTest, AOneBoneChainRunsTheEndOfAPassEveryFrame)
{
    EffectCopies::Template(kModel, GAMEOBJ_3DOBJ);
    FXRecord block(FXMovingObject::kBlockBoneToBone, 92);
    block.U(16, 1).U(24, kEffect).U(28, kModel).U(48, 1).F(64, 1.0f).F(68, 1.0f);
    // A single bone record makes the first bone also the last, so each frame reaches the end of a
    // pass.
    Records(block, 84, 1, 20, [&](uint32_t at, uint32_t) { block.U(at + 12, 0xB0E).U(at + 16, 0); });
    GOGameObj* object = MakeObject("FXMovingObject", FXRecord(0xF4, 12), {block});
    StepAll(object, kStep);
    auto* module = static_cast<FXBoneToBoneMoveModule*>(As<FXMovingObject>(object)->GetModule());
    ASSERT_NE(module, nullptr);
    // Taken after the first step, so passes counted while starting do not matter; three more steps
    // must add exactly three.
    const uint32_t passes = module->GetPasses();
    for (int i = 0; i < 3; ++i)
        StepAll(object, kStep);
    EXPECT_EQ(module->GetPasses(), passes + 3);
    EXPECT_EQ(module->GetBoneIndex(), 0u);
    EXPECT_EQ(EffectCopies::Of(mhEffect).size(), 1u);
}

TEST_F(FXMovingObjectTest, WorldOrientationFollowsTheReferenceWithoutItsRotation)
{
    TestLogicClasses::Add("FXEmitter", &GLInstanciateFXEmitter);
    const GameObjHandle reference = EffectCopies::Template(kModel, GAMEOBJ_BASE);
    const BUVector3 refUp(0.0f, 1.0f, 0.0f);
    // The reference faces along x instead of z, so an offset turned with it can be told from one
    // that is not.
    const BUVector3 refAt(1.0f, 0.0f, 0.0f);
    const BUVector3 refPos(5.0f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(reference, nullptr, &refUp, &refAt, &refPos);
    FXRecord block(FXEmitter::kBlockWorldOrientation, 32);
    // The offset is 0, 1, 2 in the reference's own axes: 1 along its up and 2 along its facing
    // direction.
    block.U(12, kModel).U(16, kNoName).F(20, 0.0f).F(24, 1.0f).F(28, 2.0f);
    GOGameObj* emitter = Make(EmitterArgs(0.0f, 10.0f, 0.0f, 0.0f, 1, false, false, 0.0f), {block});
    // Each round steps the emitter, runs a frame of no duration and delivers the posted messages
    // before the position is read.
    for (int i = 0; i < 3; ++i) {
        Step(emitter, kStep);
        Frame(emitter, 0.0f);
        Flush();
    }
    ASSERT_NE(Emitter(emitter)->GetWorldOrientation(), nullptr);
    BUVector3 at;
    BUVector3 pos;
    GLAPIGameObj::GetPos(emitter->GetHandle(), nullptr, nullptr, nullptr, &at, &pos);
    // The offset turns with the reference: 5 + 2 along its facing direction gives x = 7, and 1
    // along its up gives y = 1. Without the turn, the 2 would appear in z.
    EXPECT_FLOAT_EQ(pos.x, 7.0f);
    EXPECT_FLOAT_EQ(pos.y, 1.0f);
    EXPECT_FLOAT_EQ(pos.z, 0.0f);
    // The emitter itself still faces z, although the reference faces x: its position follows the
    // reference, its orientation does not.
    EXPECT_FLOAT_EQ(at.z, 1.0f);
}

} // namespace FXMovingObjectTest_cpp
