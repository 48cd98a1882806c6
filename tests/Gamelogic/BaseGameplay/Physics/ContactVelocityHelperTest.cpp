/*
 * Checks how ContactVelocityHelper takes the approach speed out of a body at a contact and how the
 * fraction it retains changes between frames. The velocity passes through mVelocity of the
 * fixture: a test sets it, the helper reads and writes it through the physics table, and the test
 * reads it back. Contacts arrive as a normal given to UpdateContactPoint or as the manifold points
 * in mContacts during Update. The fraction depends on the frame order PreUpdate, contact,
 * PostUpdate.
 */
#include "Gamelogic/BaseGameplay/Physics/ContactVelocityHelper.h"

#include <gtest/gtest.h>

#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "EngineApiRecorder.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace ContactVelocityHelperTest_cpp {

namespace {

class ContactVelocityHelperTest : public EngineApiRecorder {
protected:
    static PSContactPoint_Info Contact(const BUVector3& normal)
    {
        PSContactPoint_Info contact;
        contact.normal = normal;
        return contact;
    }

    ContactVelocityHelper mHelper;
};

TEST_F(ContactVelocityHelperTest, AContactRemovesThePartOfTheApproachNotRetained)
{
    struct Case {
        const char* what;
        float retained;
        BUVector3 velocity;
        float after;
        bool contact;
    };
    // With the normal (0, 1, 0) a velocity of -10 approaches at 10; retaining 0.5 leaves -5. A
    // velocity of +10 or 0 is no approach, so it is left alone and no contact is noted.
    const Case cases[] = {
        {"nothing retained", 0.0f, {0.0f, -10.0f, 0.0f}, 0.0f, true},
        {"half retained", 0.5f, {0.0f, -10.0f, 0.0f}, -5.0f, true},
        {"moving apart", 0.0f, {0.0f, 10.0f, 0.0f}, 10.0f, false},
        {"at rest", 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f, false},
    };
    for (const Case& c : cases) {
        // A new helper for each case keeps the contact flag of one case out of the next.
        ContactVelocityHelper helper;
        helper.SetRetainedFraction(c.retained);
        mVelocity = c.velocity;
        helper.UpdateContactPoint(BXVector3(0.0f, 1.0f, 0.0f));
        EXPECT_FLOAT_EQ(mVelocity.y, c.after) << c.what;
        EXPECT_EQ(helper.HadContact(), c.contact) << c.what;
    }
}

TEST_F(ContactVelocityHelperTest, TheRetainedFractionGrowsBackToOneInHalfASecond)
{
    EXPECT_EQ(mHelper.GetRetainedFraction(), 0.0f);
    // The growth is 2 per second: 0.25 s adds 0.5, and the third step shows the cap at 1.
    mHelper.PreUpdate(0.25f);
    EXPECT_FLOAT_EQ(mHelper.GetRetainedFraction(), 0.5f);
    mHelper.PreUpdate(0.25f);
    EXPECT_FLOAT_EQ(mHelper.GetRetainedFraction(), 1.0f);
    mHelper.PreUpdate(0.25f);
    EXPECT_FLOAT_EQ(mHelper.GetRetainedFraction(), 1.0f);
}

TEST_F(ContactVelocityHelperTest, AfterAContactTheFractionFollowsTheSpeedLeft)
{
    mHelper.SetRetainedFraction(0.8f);
    // A step of 0 seconds opens the frame without growth, so the fraction is still 0.8 at the
    // contact.
    mHelper.PreUpdate(0.0f);
    mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
    mHelper.UpdateContactPoint(BXVector3(0.0f, 1.0f, 0.0f));
    // Something else slows the body further within the frame.
    mVelocity = BUVector3(0.0f, -2.0f, 0.0f);
    mHelper.PostUpdate();
    // The body arrived with speed 10 and has 2 left, so 2 / 10 = 0.2 replaces the 0.8.
    EXPECT_FLOAT_EQ(mHelper.GetRetainedFraction(), 0.2f);

    // Without a contact the fraction stays; at rest it drops to 0.
    mHelper.PreUpdate(0.0f);
    mHelper.PostUpdate();
    EXPECT_FLOAT_EQ(mHelper.GetRetainedFraction(), 0.2f);
    mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
    mHelper.PostUpdate();
    EXPECT_EQ(mHelper.GetRetainedFraction(), 0.0f);
}

TEST_F(ContactVelocityHelperTest, ManifoldNormalsTurnAgainstTheSecondObject)
{
    struct Case {
        const char* what;
        GameObjHandle ownerA;
        GameObjHandle ownerB;
        uint32_t side;
        float after;
    };
    const GameObjHandle other = 0x200;
    // The contact normal points from B towards A: down, onto a body that falls.
    const Case cases[] = {
        {"self second: turned, approaching", other, mhSelf, PSRedirector_Update_MsgData::kSideB, 0.0f},
        {"self first: moving apart", mhSelf, other, PSRedirector_Update_MsgData::kSideA, -10.0f},
        {"the environment", mhSelf, kNoGameObjHandle, PSRedirector_Update_MsgData::kSideA, -10.0f},
    };
    // With self as owner B the normal (0, -1, 0) is turned to (0, 1, 0), so the fall is an
    // approach and is removed. With self as owner A it stays down, along the velocity, and -10
    // remains.
    for (const Case& c : cases) {
        ContactVelocityHelper helper;
        mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
        mContacts = {Contact(BUVector3(0.0f, -1.0f, 0.0f))};
        PSRedirector_Update_MsgData update;
        update.ownerA = c.ownerA;
        update.ownerB = c.ownerB;
        update.side = c.side;
        helper.Update(&update);
        EXPECT_FLOAT_EQ(mVelocity.y, c.after) << c.what;
    }
}

TEST_F(ContactVelocityHelperTest, AnOversizedManifoldIsRefused)
{
    mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
    mContacts.assign(PSRedirector_Update_MsgData::kPointCount + 1, Contact(BUVector3(0.0f, 1.0f, 0.0f)));
    PSRedirector_Update_MsgData update;
    update.ownerA = mhSelf;
    update.ownerB = 0x200;
    mHelper.Update(&update);
    // Looking at the writes instead of the velocity also rules out a write of an unchanged value.
    EXPECT_TRUE(mVelocitySets.empty());
}

} // namespace

} // namespace ContactVelocityHelperTest_cpp
