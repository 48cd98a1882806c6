// Sound emitters on game objects: they follow the object (or a bone of a
// 3D object) and raise their change bits only on real changes; stopping
// the sounds detaches and deletes them.
#include "Engine/Audio2/ADAudioObjectByBoneStandIn.h"
#include "GOGameObjTestFixture.h"

namespace {

class GOGameObjSoundTest : public GOGameObjTestFixture {
protected:
    static ADAudioObjectByBone* Emitter(GOGameObj* object, uint8_t bone = ADAudioObjectByBone::kNoBone)
    {
        ADAudioObjectByBone* emitter = new ADAudioObjectByBone;
        emitter->boneIndex = bone;
        emitter->AttachTo(*object);
        return emitter;
    }
};

TEST_F(GOGameObjSoundTest, EmitterTakesPositionAndThirdAxisOnlyWhenTheyChange)
{
    GOGameObj* object = Listed();
    ADAudioObjectByBone* emitter = Emitter(object);
    Place(object, 1.0f, 2.0f, 3.0f);

    object->Update2SoundPos(true);
    EXPECT_EQ(emitter->position, BUVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(emitter->previousPosition, BUVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(emitter->orientation, BUVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(emitter->changeFlags, ADAudioObjectByBone::kChangedPosition | ADAudioObjectByBone::kChangedOrientation);

    emitter->changeFlags = 0;
    object->Update2SoundPos(false);
    EXPECT_EQ(emitter->changeFlags, 0u);

    Place(object, 4.0f, 2.0f, 3.0f);
    object->Update2SoundPos(false);
    EXPECT_EQ(emitter->changeFlags, ADAudioObjectByBone::kChangedPosition);
    EXPECT_EQ(emitter->position, BUVector3(4.0f, 2.0f, 3.0f));
    EXPECT_EQ(emitter->previousPosition, BUVector3(1.0f, 2.0f, 3.0f));
}

TEST_F(GOGameObjSoundTest, ChildrenEmittersFollowAndBoneEmittersFollowTheirBone)
{
    UseResources();
    BUMatrix bone;
    bone.SetIdentity();
    bone.SetRow(3, BUVector3(0.0f, 7.0f, 0.0f));
    GOGameObj* parent = Boned({bone});
    ADAudioObjectByBone* atBone = Emitter(parent, 0);
    ADAudioObjectByBone* missingBone = Emitter(parent, 3);
    GOGameObj* child = Listed();
    parent->AddChild(child);
    ADAudioObjectByBone* childEmitter = Emitter(child);
    Place(parent, 5.0f, 0.0f, 0.0f);

    parent->Update2SoundPos(false);
    EXPECT_EQ(atBone->position, BUVector3(5.0f, 7.0f, 0.0f));
    EXPECT_EQ(missingBone->position, BUVector3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(childEmitter->position, BUVector3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(parent->soundEmitterCount, 2u);
}

TEST_F(GOGameObjSoundTest, StopAllSoundsStopsDetachesAndDeletesEveryEmitter)
{
    GOGameObj* object = Listed();
    Emitter(object);
    Emitter(object);
    const unsigned stopsBefore = ADAudioObjectByBone::GetStopCount();
    object->StopAllSounds();
    EXPECT_EQ(ADAudioObjectByBone::GetStopCount(), stopsBefore + 2);
    EXPECT_EQ(object->soundEmittersHead, nullptr);
    EXPECT_EQ(object->soundEmittersTail, nullptr);
    EXPECT_EQ(object->soundEmitterCount, 0u);
}

TEST_F(GOGameObjSoundTest, DestroyingTheObjectStopsItsSounds)
{
    GOGameObj* object = new GOGameObj(0, GAMEOBJ_BASE);
    Emitter(object);
    const unsigned stopsBefore = ADAudioObjectByBone::GetStopCount();
    delete object;
    EXPECT_EQ(ADAudioObjectByBone::GetStopCount(), stopsBefore + 1);
}

TEST_F(GOGameObjSoundTest, ObjectUpdateMovesItsEmitters)
{
    GOGameObj* object = Listed();
    ADAudioObjectByBone* emitter = Emitter(object);
    Place(object, 0.0f, 0.0f, 9.0f);
    object->Update(0.1f);
    EXPECT_EQ(emitter->position, BUVector3(0.0f, 0.0f, 9.0f));
}

} // namespace
