/*
 * Checks how a rope is built, drawn, stopped, shaken and respawned, with the soft body and
 * graphics interfaces replaced by stubs that note what the rope asks of them. The fixture points
 * the two global interface pointers at its own tables, and the stubs write into its members, which
 * the tests then read. A rope is made from a data record and hangs either at once or when a set-up
 * message names its end. Stepping it by frames refreshes its line, and further messages stop it,
 * push it or respawn it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/Physic/SBParticleChildParams.h"
#include "Engine/Physic/SBRopeParams.h"
#include "Engine/Physic/SBSpringSystemParams.h"
#include "Gamelogic/BaseGameplay/Objects/Rope.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "PlacedObjFixture.h"

namespace RopeTest_cpp {

constexpr uint32_t kTextureName = 0x40BE0001u;
constexpr uint32_t kEndName = 0x40BE0002u;
// The creating stubs hand out these two handles, which need not refer to anything real because the
// other stubs ignore the handle they receive.
constexpr SoftBodyHandle kBody = 0x5B0D;
constexpr int kWeb = 3;
// This is both the count written into the rope's record and the count the stubs report. The two
// have to agree, and the last particle is therefore index 3.
constexpr uint32_t kParticles = 4;
constexpr uint32_t kShakeType = Rope::kActionShake;

class RopeTest : public PlacedObjFixture {
protected:
    // The stubs capture nothing, so they reach the running test through World(). The cast holds
    // because World() returns the current fixture, which is a RopeTest in these tests.
    static RopeTest& R() { return static_cast<RopeTest&>(*World()); }

    void SetUp() override
    {
        PlacedObjFixture::SetUp();
        // Both pointers are global, so the real tables are kept here before the stubs take their
        // place.
        mpSavedSoftBody = gpAPISoftBody;
        mpSavedGraphics = gpAPIGraphics;
        mSoftBody = StubTable<APISoftBody>();
        mSoftBody.SpringSysCreate = [](SBSpringSystemTypes_e, void* params, unsigned int) -> SoftBodyHandle {
            // The parameters arrive as an untyped pointer, and the system type is ignored, so this
            // assumes a rope. The bytes are copied so that they can be read after the call has
            // returned.
            std::memcpy(&R().mRope, params, sizeof(SBRopeParams));
            ++R().muiCreated;
            return kBody;
        };
        mSoftBody.SpringSysSetParams = [](SoftBodyHandle, const SBSpringSystemParams& p) { R().mSpring = p; };
        mSoftBody.SpringSysDestroy = [](SoftBodyHandle) {};
        mSoftBody.SpringSysAddCollisionObjFlags = [](SoftBodyHandle, unsigned int) {};
        mSoftBody.SpringSysRemoveCollisionObjFlags = [](SoftBodyHandle, unsigned int) {};
        mSoftBody.SpringSysAddCollisionEnvFlags = [](SoftBodyHandle, unsigned int) {};
        mSoftBody.SpringSysRemoveCollisionEnvFlags = [](SoftBodyHandle, unsigned int) {};
        // Flags from all calls are gathered with OR, so comparing the result with kDisableFlag
        // also shows that no other flag was ever disabled.
        mSoftBody.SpringSysAddDisableCollisionFlags = [](SoftBodyHandle, unsigned int f) { R().muiDisable |= f; };
        mSoftBody.SpringSysGetNbParticles = [](SoftBodyHandle) -> unsigned int { return kParticles; };
        // Keyed by particle, so the map's size tells how many different particles were given a
        // mass, even if one is set twice.
        mSoftBody.ParticleSetMass = [](SoftBodyHandle, unsigned int i, float m) { R().mMasses[i] = m; };
        mSoftBody.ParticleAddChild = [](SoftBodyHandle, const SBParticleChildParams&) { ++R().muiChildren; };
        // The particles hang straight down one unit apart, at y 0, -1, -2 and -3.
        mSoftBody.GetParticlePositions = [](SoftBodyHandle, BUVector3* out) -> unsigned int {
            for (uint32_t i = 0; i < kParticles; ++i)
                out[i] = BUVector3(0.0f, -static_cast<float>(i), 0.0f);
            return kParticles;
        };
        mSoftBody.ParticleApplyImpulse = [](SoftBodyHandle, unsigned int i, const BUVector3& v) {
            R().mImpulses.push_back({i, v});
        };
        // The states are kept in order; the tests look at the last one to learn how the body was
        // left.
        mSoftBody.SetActivationState = [](SoftBodyHandle, PSBody::ActivationState s) -> uint32_t {
            R().mBodyStates.push_back(s);
            return 1;
        };
        mSoftBody.ResetDynamicMesh = [](SoftBodyHandle) { ++R().muiResets; };
        gpAPISoftBody = &mSoftBody;
        mGraphics = StubTable<APIGraphics>();
        mGraphics.WebAdd = [](int count, const BUVector3*, float width, ResourceHandle texture) -> int {
            R().mWebAdds.push_back({count, width, texture});
            return kWeb;
        };
        mGraphics.WebRefresh = [](int, int, const BUVector3*) { ++R().muiRefreshes; };
        mGraphics.WebRemove = [](int) { ++R().muiRemoved; };
        mGraphics.WebSetRenderCamMask = [](int, uint32_t mask) { R().muiCamMask = mask; };
        mGraphics.WebSetOpacity = [](int, float opacity) { R().mfOpacity = opacity; };
        gpAPIGraphics = &mGraphics;
        mEnd = Recorder("end", kEndName);
        // The end object sits 10 units along z, so a rope hung at its natural distance must end at
        // z 10.
        SetPosition(mEnd->GetHandle(), BUVector3(0.0f, 0.0f, 10.0f));
    }

    void TearDown() override
    {
        // The globals point into members of this fixture, so they have to be put back before it
        // goes away.
        gpAPISoftBody = mpSavedSoftBody;
        gpAPIGraphics = mpSavedGraphics;
        PlacedObjFixture::TearDown();
    }

    static void SetPosition(GameObjHandle object, const BUVector3& position)
    {
        // These two axes stand for an unrotated object, which leaves the position as the one thing
        // that varies.
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        gpAPIGameObj->SetPos(object, nullptr, &up, &at, &position);
    }

    // With byMessage set, the rope waits for kMsgSetup before it makes a body. A length of 0
    // leaves it reaching to the end object itself, and any other length used here replaces that
    // distance. Without texture, the record still names the texture but no such resource is
    // registered.
    GOGameObj* MakeRope(bool byMessage, float length, bool texture)
    {
        if (texture)
            Resource(CM_RESOURCE_TEXTURE, kTextureName);
        TriggerArgs args(68);
        // Gravity is a vector of three floats, so an offset of 4 bytes reaches its y component.
        args.U32(Rope::kArgTexture, kTextureName)
            .U32(Rope::kArgParticleCount, kParticles)
            .F32(Rope::kArgWidth, 0.25f)
            .F32(Rope::kArgOpacity, 0.75f)
            .F32(Rope::kArgParticleMass, 0.5f)
            .F32(Rope::kArgGravity + 4, -9.0f)
            .F32(Rope::kArgSpringValue1, 0.01f)
            .U32(Rope::kArgSpringValue2, 6)
            .F32(Rope::kArgSpringValue4, 2.0f)
            .U32(Rope::kArgSetupByMessage, byMessage ? 1 : 0)
            .F32(Rope::kArgLength, length)
            .Records(Rope::kArgEndPoint, {{36, {{12, kEndName}, {28, 0xFFFFFFFFu}}, {}}});
        return MakeObject("Rope", args, false, 0x40BE0010u);
    }
    void SetupByMessage(GOGameObj* rope, const PositionHelper& end)
    {
        // Send takes a pointer it may write through, so the message gets a copy and the caller's
        // helper stays const.
        PositionHelper copy(end);
        Send(rope, Rope::kMsgSetup, &copy);
    }
    void Shake(GOGameObj* rope, float strength, const BUVector3& max, const BUVector3& min)
    {
        // The order matters: strength first, then the upper bounds, then the lower bounds, which
        // is the layout the rope reads.
        const float words[] = {strength, max.x, max.y, max.z, min.x, min.y, min.z};
        // The first word is the record's size in bytes: three header words and seven floats make
        // ten words, or 40 bytes. Adding a value means raising it.
        std::vector<uint32_t> record = {40, kShakeType, 1};
        for (float w : words)
            record.push_back(FloatBits(w));
        ActionContext context(kNoGameObjHandle, 0);
        // The context just points at the record, so the vector has to live until Send returns.
        context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
        Send(rope, TriggerUtil::kMsgDoAction, &context);
    }

    struct WebAdd {
        int count;
        float width;
        ResourceHandle texture;
    };
    struct Push {
        unsigned particle;
        BUVector3 impulse;
    };
    APISoftBody* mpSavedSoftBody = nullptr;
    APIGraphics* mpSavedGraphics = nullptr;
    APISoftBody mSoftBody{};
    APIGraphics mGraphics{};
    GOGameObj* mEnd = nullptr;
    SBRopeParams mRope{};
    SBSpringSystemParams mSpring{};
    unsigned muiCreated = 0;
    unsigned muiDisable = 0;
    std::map<unsigned, float> mMasses;
    unsigned muiChildren = 0;
    std::vector<Push> mImpulses;
    std::vector<PSBody::ActivationState> mBodyStates;
    unsigned muiResets = 0;
    std::vector<WebAdd> mWebAdds;
    unsigned muiRefreshes = 0;
    unsigned muiRemoved = 0;
    uint32_t muiCamMask = 0;
    float mfOpacity = 0.0f;
};

TEST_F(RopeTest, HangsFromItsDataAndDrawsItsLine)
{
    GOGameObj* rope = MakeRope(false, 0.0f, true);
    // The body exists before any frame has run, since this rope takes its end from its data.
    ASSERT_EQ(muiCreated, 1u);
    EXPECT_EQ(mRope.mEnd.z, 10.0f);
    EXPECT_EQ(mRope.muiInnerParticles, kParticles);
    EXPECT_EQ(mSpring.mGravity.y, -9.0f);
    EXPECT_EQ(mSpring.mfDamping, 0.01f);
    EXPECT_EQ(mSpring.muiIterations, 6u);
    // MakeRope writes no value for the stiffness or for the first extra, so 1.0 and 0.2 are not
    // taken from the settings above, unlike the second extra, which is spring value 4.
    EXPECT_EQ(mSpring.mfLinkStiffness, 1.0f);
    EXPECT_EQ(mSpring.mafExtra[0], 0.2f);
    EXPECT_EQ(mSpring.mafExtra[1], 2.0f);
    EXPECT_EQ(muiDisable, Rope::kDisableFlag);
    EXPECT_EQ(mMasses.size(), kParticles);
    EXPECT_EQ(mMasses[kParticles - 1], 0.5f);
    EXPECT_EQ(muiChildren, 2u);
    ASSERT_EQ(mWebAdds.size(), 1u);
    EXPECT_EQ(mWebAdds[0].count, static_cast<int>(kParticles));
    EXPECT_EQ(mWebAdds[0].width, 0.25f);
    EXPECT_EQ(mWebAdds[0].texture, kTextureName);
    EXPECT_EQ(muiCamMask, Rope::kRenderCamMask);
    EXPECT_EQ(mfOpacity, 0.75f);
    // Each frame refreshes the line once, so two frames give two refreshes.
    Frame(rope, 0.1f);
    Frame(rope, 0.1f);
    EXPECT_EQ(muiRefreshes, 2u);
    // Stopped, the line is no longer refreshed.
    Send(rope, Rope::kMsgStop, nullptr);
    Frame(rope, 0.1f);
    EXPECT_EQ(muiRefreshes, 2u);
    EXPECT_EQ(mBodyStates.back(), PSBody::kStateOutside);
}

// Hung by message with a length, the rope reaches that far towards its end
// object, whatever their distance.
TEST_F(RopeTest, LengthByMessageHangsThatFar)
{
    GOGameObj* rope = MakeRope(true, 3.0f, true);
    EXPECT_EQ(muiCreated, 0u);
    SetupByMessage(rope, PositionHelper(mEnd->GetHandle(), nullptr, Enums::PositionOffsetType_e{}, nullptr));
    ASSERT_EQ(muiCreated, 1u);
    // The end object is 10 units away along z. Scaling that direction to the length of 3 gives (0,
    // 0, 3).
    EXPECT_FLOAT_EQ(mRope.mEnd.z, 3.0f);
    EXPECT_FLOAT_EQ(mRope.mEnd.x, 0.0f);
}

TEST_F(RopeTest, WithoutEndObjectOrTextureLessIsMade)
{
    GOGameObj* rope = MakeRope(true, 0.0f, false);
    // A helper holding a bare position names no object, and then no body is made. The rope is
    // still able to accept the next set-up message.
    SetupByMessage(rope, PositionHelper(BXVector3(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(muiCreated, 0u);
    SetupByMessage(rope, PositionHelper(mEnd->GetHandle(), nullptr, Enums::PositionOffsetType_e{}, nullptr));
    EXPECT_EQ(muiCreated, 1u);
    // The texture was never registered, so the body is made without a line, and the following
    // frame must not try to refresh one.
    EXPECT_TRUE(mWebAdds.empty());
    Frame(rope, 0.1f);
    EXPECT_EQ(muiRefreshes, 0u);
}

TEST_F(RopeTest, ShakePushesTheFreeEnd)
{
    struct Case {
        const char* name;
        float strength;
        BUVector3 max;
        BUVector3 min;
        BUVector3 exact; // when checked
        bool checkExact;
    };
    // Equal bounds leave a random choice no room, so the first impulse is exactly (1, 2, 3), and
    // strength 0 leaves its length alone. A zero impulse has no direction to scale, and the rope
    // then pushes along z with the full strength, (0, 0, 5). In the last case each component lies
    // between -1 and 1, and the result is scaled to length 5.
    const Case cases[] = {
        {"fixed impulse", 0.0f, BUVector3(1, 2, 3), BUVector3(1, 2, 3), BUVector3(1, 2, 3), true},
        {"zero impulse with strength", 5.0f, BUVector3(0, 0, 0), BUVector3(0, 0, 0), BUVector3(0, 0, 5), true},
        {"random direction with strength", 5.0f, BUVector3(1, 1, 1), BUVector3(-1, -1, -1), {}, false},
    };
    GOGameObj* rope = MakeRope(false, 0.0f, true);
    // A fixed seed makes the random case the same on every run.
    MathUtil::smRandGen.SetSeed(11);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        mImpulses.clear();
        Shake(rope, test.strength, test.max, test.min);
        ASSERT_EQ(mImpulses.size(), 1u);
        // The push goes to particle 3, the last one.
        EXPECT_EQ(mImpulses[0].particle, kParticles - 1);
        EXPECT_EQ(mBodyStates.back(), PSBody::kStateActive);
        const BUVector3& v = mImpulses[0].impulse;
        if (test.checkExact) {
            EXPECT_FLOAT_EQ(v.x, test.exact.x);
            EXPECT_FLOAT_EQ(v.y, test.exact.y);
            EXPECT_FLOAT_EQ(v.z, test.exact.z);
        } else {
            // The direction is random, so just the length can be checked, with room for rounding
            // from the scaling.
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 5.0f, 1e-4f);
        }
    }
}

TEST_F(RopeTest, RespawnResetsPlacedRopesAndRemovesCopiesHungByMessage)
{
    GOGameObj* placed = MakeRope(false, 0.0f, true);
    // A rope placed with a name and hung from its data survives a level respawn; its mesh is reset
    // instead.
    Send(placed, Rope::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(muiResets, 1u);
    EXPECT_FALSE(Killed(placed));
    GOGameObj* copy = MakeRope(true, 0.0f, true);
    // MakeRope always gives a name, so it is overwritten here to turn this rope into an unnamed
    // copy before the respawn message arrives.
    copy->nameCrc = 0xFFFFFFFFu;
    Send(copy, Rope::kMsgLevelRespawn, nullptr);
    EXPECT_TRUE(Killed(copy));
}

} // namespace RopeTest_cpp
