// The object modules run by an owner's slot: the moving object's velocity,
// measured once per physics frame, and the grind and bounce sounds and
// effects of a tumbling body driven by a scripted contact sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PhysicPrimCollisionWithEnv_MsgData.h"
#include "Gamelogic/BaseGameplay/Objects/GrindBounceFXModule.h"
#include "Gamelogic/BaseGameplay/Objects/MovingObjectModule.h"
#include "PlacedObjFixture.h"

namespace ObjectModulesTest_cpp {

namespace {

using GB = GrindBounceFXModule;

constexpr uint32_t kContactFxName = 0xC0F, kGrindFxName = 0x6F0;
constexpr uint32_t kGrindSound = 0x651, kBounceSound = 0xB51;
constexpr uint32_t kBounceRtpc = 0x7B, kGrindRtpc = 0x76;
constexpr float kCooldown = 0.5f;
constexpr float kStep = 0.02f;

class ObjectModulesTest : public PlacedObjFixture {
protected:
    void SetUp() override
    {
        PlacedObjFixture::SetUp();
        mpOwner = Recorder("owner", 0x0E0);
        Logic(mpOwner)->mOnMessage = [](TestLogic&, uint32_t, void*) { return 0u; };
        Resource(CM_RESOURCE_AUDIO_EVENT, kGrindSound);
        Resource(CM_RESOURCE_AUDIO_EVENT, kBounceSound);
    }

    void Run(BaseModule& module)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mpOwner));
        module.RegisterOwner(Logic(mpOwner), nullptr, kSelf);
        GLLogicMgrBC::PopLogicInstance();
        Logic(mpOwner)->SetNextModule(&module, 0);
        Frame(mpOwner, 0.0f);
    }
    // The slot leaves the module, which then leaves its owner.
    void Release(BaseModule& module)
    {
        Logic(mpOwner)->SetNextState(BaseObject::kNoState, 0);
        Frame(mpOwner, 0.0f);
        module.UnregisterOwner(mpOwner->GetHandle());
    }

    void Place(float x)
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), pos(x, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(mpOwner->GetHandle(), nullptr, &up, &at, &pos);
    }

    GOGameObj* Emitter(uint32_t name)
    {
        auto* emitter = new GOGameObj(0, GAMEOBJ_EMITTER);
        emitter->GetHandle();
        emitter->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(emitter);
        Name(emitter, name, "emitter");
        EffectCopies::InPackage(emitter->GetHandle());
        return emitter;
    }

    TriggerArgs Params() const
    {
        TriggerArgs params(40);
        params.U32(GB::kContactEffectOffset, kContactFxName)
            .U32(GB::kGrindEffectOffset, kGrindFxName)
            .F32(GB::kContactEffectDelayOffset, kCooldown)
            .U32(GB::kBounceRtpcOffset, kBounceRtpc)
            .U32(GB::kGrindRtpcOffset, kGrindRtpc)
            .U32(GB::kGrindSoundEventOffset, kGrindSound)
            .U32(GB::kBounceSoundEventOffset, kBounceSound);
        return params;
    }

    void Contact(const BUVector3& linear, const BUVector3& angular, float x = 1.0f)
    {
        mLinear = linear;
        mAngular = angular;
        PhysicPrimCollisionWithEnv_MsgData contact{};
        contact.normal = BUVector3(0.0f, 0.0f, 1.0f);
        contact.contactPos = BUVector3(x, 0.0f, 0.0f);
        Send(mpOwner, PhysicPrimCollisionWithEnv_MsgData::kMsgId, &contact);
        Flush();
    }

    size_t Count(ResourceHandle sound) const
    {
        size_t n = 0;
        for (ResourceHandle s : mSounds)
            n += s == sound;
        return n;
    }

    GOGameObj* mpOwner = nullptr;
};

// Two updates in one physics frame: the second only adds its time, so the
// velocity covers the whole time between physics frames.
TEST_F(ObjectModulesTest, MovingObjectMeasuresOncePerPhysicsFrame)
{
    MovingObjectModule module;
    muiPhysicFrame = 0;
    Run(module);
    muiPhysicFrame = 1;
    Place(0.0f);
    Frame(mpOwner, 0.5f);
    // The first measurement after Init is not finite.
    EXPECT_FALSE(std::isfinite(module.GetVelocity().x));
    Place(1.0f);
    Frame(mpOwner, 0.25f);
    EXPECT_EQ(module.GetLastPos().x, 0.0f);
    muiPhysicFrame = 2;
    Place(3.0f);
    Frame(mpOwner, 0.25f);
    EXPECT_FLOAT_EQ(module.GetVelocity().x, 6.0f);
    EXPECT_FLOAT_EQ(module.GetVelocity().y, 0.0f);

    float answer[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(Send(mpOwner, MovingObjectModule::kMsgGetVelocity, answer), 1u);
    EXPECT_FLOAT_EQ(answer[0], 6.0f);
    Release(module);
}

TEST_F(ObjectModulesTest, GrindReferencesFollowTheMass)
{
    struct Case {
        float mass, grind, angular, linear;
    };
    const Case cases[] = {{50.0f, 7.0f, 60.0f, 35.0f},
                          {100.0f, 7.0f, 30.0f, 20.0f},
                          {800.0f, 4.3f, 30.0f, 20.0f},
                          {1500.0f, 1.6f, 30.0f, 20.0f},
                          {2000.0f, 1.6f, 2.0f, 1.0f}};
    const TriggerArgs params = Params();
    for (const Case& c : cases) {
        mfMass = c.mass;
        GrindBounceFXModule module;
        module.SetParams(params.Args());
        Run(module);
        EXPECT_NEAR(module.GetGrindSpeedRef(), c.grind, 1e-5f) << c.mass;
        EXPECT_FLOAT_EQ(module.GetAngularBounceRef(), c.angular) << c.mass;
        EXPECT_FLOAT_EQ(module.GetLinearBounceRef(), c.linear) << c.mass;
        Release(module);
    }
}

TEST_F(ObjectModulesTest, WithoutParamsItStaysOff)
{
    GrindBounceFXModule module;
    Run(module);
    EXPECT_EQ(module.GetCurrentState(0), BaseObject::kNoState);
    EXPECT_FALSE(module.IsContactFxReady());
    Release(module);
}

TEST_F(ObjectModulesTest, ScriptedContactsGrindBounceAndStartEffects)
{
    GOGameObj* contactFx = Emitter(kContactFxName);
    GOGameObj* grindFx = Emitter(kGrindFxName);
    GOGameObj* copy = Emitter(0x6F1);
    mhCopy = copy->GetHandle();
    mfMass = 50.0f;
    const TriggerArgs params = Params();
    GrindBounceFXModule module;
    module.SetParams(params.Args());
    Run(module);
    EXPECT_EQ(mCopied, std::vector<GameObjHandle>{grindFx->GetHandle()});
    EXPECT_FALSE(IsOn(copy));

    // Sliding at 3.5: grinding at half intensity (reference 7), the copy
    // follows the contact; a contact effect at once.
    Contact(BUVector3(3.5f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(module.IsGrinding());
    EXPECT_EQ(Count(kGrindSound), 1u);
    EXPECT_FLOAT_EQ(mRtpcs[kGrindRtpc].back(), 50.0f);
    EXPECT_TRUE(IsOn(copy));
    const std::vector<GameObjHandle> placed = EffectCopies::Of(contactFx->GetHandle());
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_TRUE(GLAPIGameObj::IsActive(placed[0], nullptr));
    EXPECT_FLOAT_EQ(EffectCopies::PlacementOf(placed[0]).mPosition.x, 1.0f);

    // Linear and angular jumps in one contact: one linear bounce, its
    // intensity from the speed before the contact (3.5 of 35).
    Contact(BUVector3(20.0f, 0.0f, 0.0f), BUVector3(0.0f, 5.0f, 0.0f), 2.0f);
    EXPECT_EQ(Count(kBounceSound), 1u);
    EXPECT_FLOAT_EQ(mRtpcs[kBounceRtpc].back(), 10.0f);
    EXPECT_EQ(Count(kGrindSound), 1u);
    // Within the cooldown no contact effect starts.
    EXPECT_EQ(EffectCopies::Of(contactFx->GetHandle()).size(), 1u);
    // An angular change alone bounces angularly (5 of 60).
    Contact(BUVector3(20.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Count(kBounceSound), 2u);
    EXPECT_NEAR(mRtpcs[kBounceRtpc].back(), 100.0f * 5.0f / 60.0f, 1e-4f);

    // Contacts stop: the grinding ends after 0.03 s; the cooldown runs out.
    for (float t = 0.0f; t < kCooldown + 2 * kStep; t += kStep)
        Frame(mpOwner, kStep);
    EXPECT_FALSE(module.IsGrinding());
    EXPECT_FALSE(IsOn(copy));
    EXPECT_EQ(mStopped.size(), 1u);
    EXPECT_TRUE(module.IsContactFxReady());
    Contact(BUVector3(20.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(EffectCopies::Of(contactFx->GetHandle()).size(), 2u);
    EXPECT_EQ(Count(kGrindSound), 2u);
    Release(module);
}

// Above the ground by more than the ray's length: the intensity is set,
// but neither the sound nor the effect starts.
TEST_F(ObjectModulesTest, GrindingNeedsGroundBelow)
{
    Emitter(kGrindFxName);
    GOGameObj* copy = Emitter(0x6F1);
    mhCopy = copy->GetHandle();
    mbRayHits = false;
    const TriggerArgs params = Params();
    GrindBounceFXModule module;
    module.SetParams(params.Args());
    Run(module);
    Contact(BUVector3(7.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(module.IsGrinding());
    EXPECT_EQ(Count(kGrindSound), 0u);
    EXPECT_FALSE(IsOn(copy));
    EXPECT_FLOAT_EQ(mRtpcs[kGrindRtpc].back(), 100.0f);
    ASSERT_FALSE(mRays.empty());
    EXPECT_FLOAT_EQ(mRays.back().rayVector.y, -GB::kfGroundRay);
    Release(module);
}

// Switched off and on again, the module keeps its one copy of the grinding
// effect, and destroying it kills the copy.
TEST_F(ObjectModulesTest, GrindEffectIsCopiedOnceAndKilledWithTheModule)
{
    Emitter(kGrindFxName);
    GOGameObj* copy = Emitter(0x6F1);
    mhCopy = copy->GetHandle();
    const TriggerArgs params = Params();
    {
        GrindBounceFXModule module;
        module.SetParams(params.Args());
        Run(module);
        for (int i = 0; i < 3; ++i) {
            Logic(mpOwner)->SetNextState(BaseObject::kNoState, 0);
            Frame(mpOwner, 0.0f);
            Logic(mpOwner)->SetNextModule(&module, 0);
            Frame(mpOwner, 0.0f);
        }
        EXPECT_EQ(mCopied.size(), 1u);
        EXPECT_EQ(module.GetGrindFx(), copy->GetHandle());
        Release(module);
    }
    EXPECT_TRUE(GLAPIGameObj::IsKilled(copy->GetHandle(), nullptr));
}

} // namespace

} // namespace ObjectModulesTest_cpp
