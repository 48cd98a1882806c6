// The module bases on the hero in its level: the once-per-frame ground
// cache, the stick relative to the camera, contact surfaces, web ropes
// from animation events, the camera orientation record, and the head
// tracking module.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"

namespace VantorModuleTest_cpp {

namespace {

// Each test gets its own created and activated hero. The ray count, frame number, stick, body and
// posted messages that the tests read or set come from the fixture, so the tests drive the modules
// from outside and check the traces they leave.
class VantorModuleTest : public VantorFixture {
protected:
    void SetUp() override
    {
        VantorFixture::SetUp();
        mpHero = CreateHero();
        ActivateHero();
    }

    Vantor* mpHero = nullptr;
};

// The cached result is shared between modules and is only reused within one frame at full radius.
// A narrower query casts its own ray and must leave the cached result as it was.
TEST_F(VantorModuleTest, GroundDetectionCastsOncePerFrameForTheFullRadius)
{
    PlaceHero(BXVector3(0.0f, 2.0f, 0.0f));
    GroundDetectionResult first, second, narrow, later;
    AsHero([&](Vantor& hero) {
        // Rays are counted from here, so casts made while the hero was set up do not matter.
        const uint32_t before = muiRays;
        hero.GetGroundMove().UpdateGroundDetection(first, 1.0f);
        hero.GetJump().UpdateGroundDetection(second, 1.0f);
        EXPECT_EQ(muiRays - before, 1u);
        EXPECT_NEAR(mLastRay.radius, kfColRadius - 0.04f, 1e-6f);

        // Moving the hero without advancing the frame tells the cache from a new cast: the cached
        // distance must stay 2 although the hero is now at height 3.
        PlaceHero(BXVector3(0.0f, 3.0f, 0.0f));
        hero.GetFall().UpdateGroundDetection(narrow, 0.6f);
        EXPECT_EQ(muiRays - before, 2u);
        // The scale applies to the collision radius before the 0.04 is taken off, not after.
        EXPECT_NEAR(mLastRay.radius, kfColRadius * 0.6f - 0.04f, 1e-6f);
        EXPECT_NEAR(VantorModule::smCachedGroundDetection.mfDistance, first.mfDistance, 1e-6f);

        // The new frame makes the cached result stale, so the same full-radius query casts a third
        // ray and reports 3.
        ++muiFrame;
        hero.GetGroundMove().UpdateGroundDetection(later, 1.0f);
        EXPECT_EQ(muiRays - before, 3u);
    });
    EXPECT_EQ(first.mbWalkable, 1u);
    EXPECT_NEAR(first.mfDistance, 2.0f, 1e-5f);
    EXPECT_NEAR(second.mfDistance, first.mfDistance, 1e-6f);
    EXPECT_NEAR(later.mfDistance, 3.0f, 1e-5f);
    EXPECT_EQ(first.mhGroundObj, kNoGameObjHandle);
}

TEST_F(VantorModuleTest, StickTable)
{
    struct Case {
        float x, y;
        bool releasesReference;
        float magnitude;
    };
    // A stick of 0.0005 counts as no input, and (1, 1), about 1.41 long, is limited to 1. The
    // frozen reference is let go at 0.2 but kept at 0.6.
    const Case cases[] = {
        {0.2f, 0.0f, true, 0.2f},
        {0.0005f, 0.0f, true, 0.0f},
        {1.0f, 1.0f, false, 1.0f},
        {0.6f, 0.0f, false, 0.6f},
    };
    for (const Case& c : cases) {
        uint8_t freeze = 1;
        BXMatrix3 facing;
        facing.FromAtAndWantedUp(BXVector3(0.0f, 0.0f, 1.0f), BXVector3(0.0f, 1.0f, 0.0f));
        mafStick[0] = c.x;
        mafStick[1] = c.y;
        AsHero([&](Vantor& hero) {
            // Freezes the reference again on each pass, because the first two cases release it and
            // the later ones expect it still held.
            hero.HandleMessage(0xE614F4D1, &freeze);
            float magnitude = -1.0f;
            const BXVector3 dir =
                hero.GetGroundMove().GetInputDirectionRelativeToCam(&magnitude, nullptr, &facing, 0.0f, 0.0f);
            EXPECT_NEAR(magnitude, c.magnitude, 1e-5f) << c.x;
            // The direction is not scaled by the stick: at 0.2 a scaled vector would have a
            // squared length of only 0.04 and fail here.
            if (c.magnitude > 0.0f)
                EXPECT_GT(dir.SquaredLength(), 0.5f) << c.x;
            else
                EXPECT_EQ(dir.SquaredLength(), 0.0f) << c.x;
        });
        EXPECT_EQ(mpHero->IsInputReferenceFrozen(), !c.releasesReference) << c.x;
    }
}

TEST_F(VantorModuleTest, TheFirstFlaggedContactGivesTheSurface)
{
    std::vector<PSContactPoint_Info> contacts(4);
    const uint32_t surfaces[] = {3, 5, 7, 9};
    for (uint32_t i = 0; i < 4; ++i) {
        std::memset(contacts[i].material, 0, sizeof(contacts[i].material));
        // The surface number sits in the upper 16 bits of the first material word; bit 0 of the
        // third word is the flag. Contacts 0 and 1 stay unflagged, so surfaces 3 and 5 are passed
        // over and 7 wins over the equally flagged 9.
        contacts[i].material[0] = surfaces[i] << 16;
    }
    contacts[2].material[2] = 0x1;
    contacts[3].material[2] = 0x1;
    mBody.mContacts = contacts;
    PSRedirector_Update_MsgData update;
    alignas(16) uint8_t manifold[16] = {};
    update.manifold = reinterpret_cast<PSManifold*>(manifold);
    AsHero([&](Vantor& hero) { hero.GetGroundMove().HandlePhysicUpdate(&update); });
    EXPECT_EQ(mpHero->GetGroundMove().GetContactSurface(), 7u);
}

// An animation event with a rope-start record {hand, index, has end}.
struct RopeEvent {
    explicit RopeEvent(uint32_t index)
    {
        const uint32_t words[] = {24, 0, 1, 0, index, 0};
        std::vector<uint8_t> bytes(sizeof(words));
        std::memcpy(bytes.data(), words, sizeof(words));
        mBlock.SetParamBlock(reinterpret_cast<const BaseArgs*>(bytes.data()));
        mEvent.muiId = VantorModule::kEventWebRopeStart;
        // The event points into this same object, so it must not be used after the RopeEvent is
        // gone, and a copied RopeEvent would still refer to the source's block.
        mEvent.mpValue = &mBlock;
    }
    GLParamBlock mBlock;
    AnimEvent_MsgData mEvent{};
};

TEST_F(VantorModuleTest, RopesBeyondTheSecondAndRopesDuringCutscenesAreIgnored)
{
    // Index 2 is the first one past the two ropes. The event still returns 1, but no rope is
    // added.
    RopeEvent outOfRange(2);
    AsHero([&](Vantor& hero) { EXPECT_EQ(hero.GetGroundMove().HandlePostAnimEvent(&outOfRange.mEvent), 1u); });
    EXPECT_EQ(mpHero->GetFX().GetWebSlingInCount(), 0u);

    RopeEvent first(0);
    AsHero([&](Vantor& hero) { hero.GetGroundMove().HandlePostAnimEvent(&first.mEvent); });
    EXPECT_EQ(mpHero->GetFX().GetWebSlingInCount(), 1u);

    // After this message the event that added a rope above returns 0, and the existing rope stays
    // counted.
    uint32_t none = Enums::HEROSPAWN_NONE;
    Send(0x1FE209CA, &none);
    AsHero([&](Vantor& hero) { EXPECT_EQ(hero.GetGroundMove().HandlePostAnimEvent(&first.mEvent), 0u); });
    EXPECT_EQ(mpHero->GetFX().GetWebSlingInCount(), 1u);
}

TEST_F(VantorModuleTest, TheCameraOrientationRecordIsClearedWhole)
{
    // Drops messages posted during setup, so the record found below comes from this call.
    mPosted.clear();
    const BXVector3 yaw(1.0f, 0.0f, 0.0f);
    AsHero([&](Vantor& hero) { hero.GetGroundMove().ReOrientHeroCam(nullptr, &yaw, 2.0f, Enums::CAMCONTEXT_DEFAULT); });
    const Posted* posted = FindPosted(VantorModule::kMsgReOrientHeroCam);
    ASSERT_NE(posted, nullptr);
    // The size must hold before the copies below: the last one reads bytes 20 to 23.
    ASSERT_EQ(posted->mBytes.size(), 24u);
    // Starts with all bits set, so a zero can only have come from the record.
    uint32_t base = 0xFFFFFFFFu;
    std::memcpy(&base, posted->mBytes.data() + 20, sizeof(base));
    EXPECT_EQ(base, 0u);
    float pitch = 0.0f;
    std::memcpy(&pitch, posted->mBytes.data() + 8, sizeof(pitch));
    EXPECT_EQ(pitch, -1.0f);
}

TEST_F(VantorModuleTest, HeadTrackingFadesOutOnlyFromActive)
{
    VantorHeadTracking& head = mpHero->GetHeadTracking();
    const uint32_t before = head.GetNextState(0);
    AsHero([&](Vantor&) { head.ClearTarget(); });
    // The starting state is not fixed by this test, so the check that clearing requests nothing
    // applies only when the module is not already active.
    if (head.GetCurrentState(0) != VantorHeadTracking::STATE_ACTIVE) {
        EXPECT_EQ(head.GetNextState(0), before);
    }

    const PositionHelper target(BXVector3(1.0f, 2.0f, 3.0f));
    AsHero([&](Vantor&) { head.SetTarget(target, 0.5f, 0.25f); });
    // SetTarget and ClearTarget only request a state; the current state is checked after the
    // switch has been carried out.
    Switch();
    EXPECT_EQ(head.GetCurrentState(0), VantorHeadTracking::STATE_ACTIVE);
    AsHero([&](Vantor&) { head.ClearTarget(); });
    Switch();
    EXPECT_EQ(head.GetCurrentState(0), VantorHeadTracking::STATE_FADEOUT);

    EXPECT_EQ(head.HandleAction(nullptr), 1u);
    // Both numbers given to SetTarget are still held after the target is cleared and the fade-out
    // has begun.
    EXPECT_EQ(head.GetValue1(), 0.5f);
    EXPECT_EQ(head.GetValue2(), 0.25f);
}

} // namespace

} // namespace VantorModuleTest_cpp
