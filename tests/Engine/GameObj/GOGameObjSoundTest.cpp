// Audio objects on game objects: they follow the object (or a bone of a 3D
// object) and raise their change bits only on real changes; stopping the
// sounds stops and detaches them.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADAudioObjectByBone.h"
#include "GOGameObjTestFixture.h"
#include "support/audio/SoundEngineRecorder.h"

namespace GOGameObjSoundTest_cpp {

namespace {

class GOGameObjSoundTest : public GOGameObjTestFixture {
protected:
    static constexpr uint16_t kMoved = ADAudioObject::kPositionChanged;
    static constexpr uint16_t kTurned = ADAudioObject::kOrientationChanged;

    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        SoundEngineRecorder::Reset();
        mAudio = std::make_unique<ADAudio2Mgr>();
        gpAudio2MgrPtr = mAudio.get();
    }

    void TearDown() override
    {
        // The global still points at the manager while it is destroyed and is cleared right after.
        // The fixture's teardown then runs with no audio manager set.
        mAudio.reset();
        gpAudio2MgrPtr = nullptr;
        SoundEngineRecorder::Reset();
        GOGameObjTestFixture::TearDown();
    }

    // The constructor attaches the audio object to the game object, so no further call is needed.
    // Without a bone it follows the object as a whole.
    static ADAudioObject* Emitter(GOGameObj* object, uint32_t bone = ADAudioObjectByBone::kWholeObject)
    {
        return new ADAudioObject(object, bone, true);
    }

    // Upper case without leading zeros, as the recorder writes handles in its trace. Eight digits
    // and the terminator fit well within the buffer.
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%X", value);
        return text;
    }

    std::unique_ptr<ADAudio2Mgr> mAudio;
};

TEST_F(GOGameObjSoundTest, EmitterTakesPositionAndThirdAxisOnlyWhenTheyChange)
{
    GOGameObj* object = Listed();
    Place(object, 1.0f, 2.0f, 3.0f);
    ADAudioObject* emitter = Emitter(object);
    EXPECT_EQ(emitter->GetOwnerHandle(), object->GetHandle());
    EXPECT_EQ(emitter->GetPosition(), BUVector3(1.0f, 2.0f, 3.0f));
    // A new emitter starts with its previous position equal to the current one, so it shows no
    // movement from the origin, while both change bits are already raised.
    EXPECT_EQ(emitter->GetPreviousPosition(), BUVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(emitter->GetOrientation(), BUVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(emitter->GetFlags() & (kMoved | kTurned), kMoved | kTurned);

    // Cleared by hand so that the bits read afterwards come from the update alone. The first
    // update finds nothing moved and must raise none.
    emitter->ClearFlags(kMoved | kTurned);
    object->Update2SoundPos(false);
    EXPECT_EQ(emitter->GetFlags() & (kMoved | kTurned), 0u);

    Place(object, 4.0f, 2.0f, 3.0f);
    object->Update2SoundPos(false);
    // Only x went from 1 to 4, so the turn bit stays down, and the previous position is the one
    // held before this update.
    EXPECT_EQ(emitter->GetFlags() & (kMoved | kTurned), kMoved);
    EXPECT_EQ(emitter->GetPosition(), BUVector3(4.0f, 2.0f, 3.0f));
    EXPECT_EQ(emitter->GetPreviousPosition(), BUVector3(1.0f, 2.0f, 3.0f));
}

TEST_F(GOGameObjSoundTest, ChildrenEmittersFollowAndBoneEmittersFollowTheirBone)
{
    UseResources();
    BUMatrix bone;
    bone.SetIdentity();
    bone.SetRow(3, BUVector3(0.0f, 7.0f, 0.0f));
    GOGameObj* parent = Boned({bone});
    ADAudioObject* atBone = Emitter(parent, 0);
    ADAudioObject* missingBone = Emitter(parent, 3);
    GOGameObj* child = Listed();
    parent->AddChild(child);
    ADAudioObject* childEmitter = Emitter(child);
    Place(parent, 5.0f, 0.0f, 0.0f);

    parent->Update2SoundPos(false);
    // The bone's offset is added to the object's position: (0, 7, 0) + (5, 0, 0). Bone 3 does not
    // exist on an object with one bone, so that emitter falls back to the object's own position.
    EXPECT_EQ(atBone->GetPosition(), BUVector3(5.0f, 7.0f, 0.0f));
    EXPECT_EQ(missingBone->GetPosition(), BUVector3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(childEmitter->GetPosition(), BUVector3(5.0f, 0.0f, 0.0f));
    // The child's emitter is counted on the child, although the parent's update moves it too.
    EXPECT_EQ(parent->soundEmitterCount, 2u);
}

TEST_F(GOGameObjSoundTest, StopAllSoundsStopsAndDetachesEveryAudioObject)
{
    GOGameObj* object = Listed();
    ADAudioObject* first = Emitter(object);
    ADAudioObject* second = Emitter(object, 2);
    // Drops the calls recorded while the emitters were made, so that the trace taken next holds
    // only what stopping causes.
    SoundEngineRecorder::TakeTrace();
    object->StopAllSounds();
    const std::vector<std::string> trace = SoundEngineRecorder::TakeTrace();
    ASSERT_EQ(trace.size(), 2u);
    // The sounds are stopped in the order in which the emitters were attached.
    EXPECT_EQ(trace[0], "f0 StopAll obj=0x" + Hex(first->GetHandle()));
    EXPECT_EQ(trace[1], "f0 StopAll obj=0x" + Hex(second->GetHandle()));
    EXPECT_EQ(object->soundEmittersHead, nullptr);
    EXPECT_EQ(object->soundEmittersTail, nullptr);
    EXPECT_EQ(object->soundEmitterCount, 0u);
    // The audio objects outlive the detaching and can still be asked for their owner, which must
    // now read as none.
    EXPECT_EQ(first->GetOwner(), nullptr);
    EXPECT_EQ(second->GetOwnerHandle(), kNoGameObjHandle);
}

TEST_F(GOGameObjSoundTest, DestroyingTheObjectStopsItsSoundsAndDetachesThem)
{
    GOGameObj* object = new GOGameObj(0, GAMEOBJ_BASE);
    ADAudioObject* emitter = Emitter(object);
    SoundEngineRecorder::TakeTrace();
    // The emitter remains after its owner is gone, so the destructor has to stop it and clear its
    // owner, or it would keep a pointer to freed memory.
    delete object;
    const std::vector<std::string> trace = SoundEngineRecorder::TakeTrace();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0], "f0 StopAll obj=0x" + Hex(emitter->GetHandle()));
    EXPECT_EQ(emitter->GetOwner(), nullptr);
}

TEST_F(GOGameObjSoundTest, ObjectUpdateMovesItsEmitters)
{
    GOGameObj* object = Listed();
    ADAudioObject* emitter = Emitter(object);
    Place(object, 0.0f, 0.0f, 9.0f);
    // The position arrives through the ordinary update; the test makes no call to Update2SoundPos
    // itself.
    object->Update(0.1f);
    EXPECT_EQ(emitter->GetPosition(), BUVector3(0.0f, 0.0f, 9.0f));
}

} // namespace

} // namespace GOGameObjSoundTest_cpp
