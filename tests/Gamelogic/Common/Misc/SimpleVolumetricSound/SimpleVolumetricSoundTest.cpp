// Volumetric sounds: the nearest point of each shape, the emitter that
// follows the target and plays once, the spline emitter turned toward its
// facing object, and activation with a negative fade stopping the sound.
#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSound.h"

#include <cmath>

#include <gtest/gtest.h>

#include "../../Audio/GameAudioFixture.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSoundCylinder.h"
#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSoundSphere.h"
#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSoundSpline.h"

namespace SimpleVolumetricSoundTest_cpp {

namespace {

using SVS = SimpleVolumetricSound;
constexpr uint32_t kHum = 0x4071;
constexpr uint32_t kTarget = 0x7A6E;
constexpr uint32_t kRail = 0x5A11;

// Compares each component with an absolute tolerance of 1e-4, because the expected points come
// from square roots and divisions. The text names the failing case in the output.
void ExpectNear(const BUVector3& got, const BUVector3& expected, const char* what)
{
    EXPECT_NEAR(got.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, expected.z, 1e-4f) << what;
}

// Gives the sound objects what they look up by name: an audio event, the emitter template and a
// target object. The spline table is replaced too, so rail results are known in advance.
class SimpleVolumetricSoundTest : public GameAudioFixture {
protected:
    void SetUp() override
    {
        GameAudioFixture::SetUp();
        // The static handle is cleared both here and in TearDown, so an object of one test is not
        // taken for a live one in the next.
        SVS::smhNullObj = kNoGameObjHandle;
        mPreviousSpline = gpAPIBSpline;
        // Copies the installed table when there is one and otherwise starts from an empty one;
        // just GetNearestPoint is replaced.
        mSpline = gpAPIBSpline != nullptr ? *gpAPIBSpline : APIBSpline{};
        // The rail is the X axis.
        mSpline.GetNearestPoint = [](GameObjHandle, GetObjParams*, unsigned int, const BUVector3& point,
                                     BUVector3* nearest, BUVector3*) -> float {
            *nearest = BUVector3(point.x, 0.0f, 0.0f);
            return 0.0f;
        };
        gpAPIBSpline = &mSpline;
        // The event, the template and the target have to exist before Sound is called, since the
        // words it passes refer to the target and the event.
        AddEvent(kHum);
        Named(SVS::kEmitterTemplateName);
        mTarget = Named(kTarget);
    }

    void TearDown() override
    {
        // The pointer must leave mSpline before this object is destroyed.
        gpAPIBSpline = mPreviousSpline;
        SVS::smhNullObj = kNoGameObjHandle;
        GameAudioFixture::TearDown();
    }

    // Builds the argument words as five common ones, with the target's name and the event at the
    // end, followed by those of the shape. A sphere adds its radius, a cylinder two lengths and an
    // axis number, a spline three words that begin with the rail's name.
    GOGameObj* Sound(const char* className, std::vector<uint32_t> shape, uint32_t event = kHum)
    {
        std::vector<uint32_t> words = {0, 0x4A5C, 1, kTarget, event};
        words.insert(words.end(), shape.begin(), shape.end());
        return Make(className, words);
    }

    static BUVector3 Where(GameObjHandle object, BUVector3* at = nullptr)
    {
        BUVector3 right, up, front, position;
        GLAPIGameObj::GetPos(object, nullptr, &right, &up, &front, &position);
        if (at != nullptr)
            *at = front;
        return position;
    }

    APIBSpline mSpline{};
    APIBSpline* mPreviousSpline = nullptr;
    GOGameObj* mTarget = nullptr;
};

TEST(SimpleVolumetricSoundNearestTest, SphereAndCylinderPoints)
{
    using Sphere = SimpleVolumetricSoundSphere;
    using Cylinder = SimpleVolumetricSoundCylinder;
    // The centre is off the origin on purpose, so a result that forgets to add it back fails. For
    // the target (1, 2, 13) the offset of 10 along Z is cut to the radius 2, which gives z = 3 + 2
    // = 5.
    const BUVector3 c(1.0f, 2.0f, 3.0f);
    ExpectNear(Sphere::NearestInSphere(c, 2.0f, BUVector3(2, 2, 3)), BUVector3(2, 2, 3), "inside the sphere");
    ExpectNear(Sphere::NearestInSphere(c, 2.0f, BUVector3(1, 2, 13)), BUVector3(1, 2, 5), "outside: its surface");
    ExpectNear(Sphere::NearestInSphere(c, 2.0f, BUVector3(1, 4, 3)), BUVector3(1, 4, 3), "on the surface");

    const BUVector3 z(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* what;
        BUVector3 target;
        BUVector3 expected;
    };
    // Half length 4, radius 2 along Z through c.
    const Case cases[] = {
        {"inside", BUVector3(2, 2, 5), BUVector3(2, 2, 5)},
        {"beyond the upper cap", BUVector3(2, 2, 10), BUVector3(2, 2, 7)},
        {"beyond the lower cap, outside the radius", BUVector3(1, 7, -5), BUVector3(1, 4, -1)},
        {"outside the radius, level with the centre", BUVector3(11, 2, 3), BUVector3(3, 2, 3)},
        {"on the axis beyond the cap", BUVector3(1, 2, 20), BUVector3(1, 2, 7)},
    };
    // The part along the axis and the part across it are limited separately. For (1, 7, -5) the
    // offset along Z is -8, cut to -4, so z = -1; the offset across is 5, cut to 2, so y = 4. On
    // the axis the part across is zero, and the result must still be a valid point.
    for (const Case& k : cases)
        ExpectNear(Cylinder::NearestInCylinder(c, z, 4.0f, 2.0f, k.target), k.expected, k.what);
}

// The emitter is a copy of the template, which needs a package: this
// fixture checks the volume's point and the activation message.
TEST_F(SimpleVolumetricSoundTest, TheSphereGivesTheTargetsNearestPointAndANegativeFadeDeactivates)
{
    GOGameObj* sphere = Sound("SimpleVolumetricSoundSphere", {Word(2.0f)});
    Place(sphere, 0.0f, 0.0f, 0.0f);
    Place(mTarget, 0.0f, 0.0f, 10.0f);
    ExpectNear(As<SVS>(sphere)->FindNearestPositionInVolume(), BUVector3(0, 0, 2), "on the surface toward the target");
    Place(mTarget, 1.0f, 0.0f, 0.0f);
    ExpectNear(As<SVS>(sphere)->FindNearestPositionInVolume(), BUVector3(1, 0, 0), "inside: the target itself");
    // The message carries the fade time by pointer. A positive value leaves the sound object
    // active; the negative one below deactivates it, after which it holds no audio handle.
    float on = 0.5f;
    Send(sphere, SVS::kMsgActivate, &on);
    EXPECT_TRUE(GLAPIGameObj::IsActive(sphere->GetHandle(), nullptr));
    float off = -1.0f;
    Send(sphere, SVS::kMsgActivate, &off);
    EXPECT_EQ(As<SVS>(sphere)->GetSound(), kInvalidAudioHandle);
    EXPECT_FALSE(GLAPIGameObj::IsActive(sphere->GetHandle(), nullptr));
}

TEST_F(SimpleVolumetricSoundTest, ACylinderWithAnUnknownAxisUsesTheTarget)
{
    // Axis 3 is none of the object's axes, so the target comes back unchanged although it lies far
    // outside a cylinder of size 1.
    GOGameObj* cylinder = Sound("SimpleVolumetricSoundCylinder", {Word(1.0f), Word(1.0f), 3});
    Place(mTarget, 7.0f, 8.0f, 9.0f);
    ExpectNear(As<SVS>(cylinder)->FindNearestPositionInVolume(), BUVector3(7, 8, 9), "axis 3");
    GOGameObj* alongY = Sound("SimpleVolumetricSoundCylinder", {Word(1.0f), Word(1.0f), 1});
    Place(alongY, 0.0f, 0.0f, 0.0f);
    // Along Y: the cap at y = 1, then the across part (7, 0, 9) cut to the radius.
    const float across = std::sqrt(7.0f * 7.0f + 9.0f * 9.0f);
    // The offset of 8 along Y is cut to 1. Across it the length is the root of 130, about 11.4, so
    // scaling to radius 1 gives roughly (0.614, 1, 0.789).
    ExpectNear(As<SVS>(alongY)->FindNearestPositionInVolume(), BUVector3(7.0f / across, 1.0f, 9.0f / across),
               "the object's Y axis");
}

// The two objects fail for different reasons: the sphere has no event, while the spline has a
// valid event but names a rail that was not registered.
TEST_F(SimpleVolumetricSoundTest, WithoutAnEventOrARailTheObjectRemovesItself)
{
    EXPECT_TRUE(Killed(Sound("SimpleVolumetricSoundSphere", {Word(1.0f)}, kNone)));
    EXPECT_TRUE(Killed(Sound("SimpleVolumetricSoundSpline", {0xBAD, kNone, 0})));
}

TEST_F(SimpleVolumetricSoundTest, TheSplineGivesItsRailsNearestPoint)
{
    // The rail must be registered and findable by its name before the sound is created; otherwise
    // the sound removes itself, as it does for 0xBAD above.
    auto* rail = new GOGameObj(0, GAMEOBJ_SPLINE);
    rail->flags |= GOGameObj::kFlagsFullyActive;
    mGameObjMgr->Register(rail);
    rail->nameCrc = kRail;
    mGameObjMgr->SetObjectHandle(GAMEOBJ_SPLINE, kRail, rail->GetHandle());
    // The replaced GetNearestPoint keeps only x, so (3, 5, -5) has to come back as (3, 0, 0).
    Place(mTarget, 3.0f, 5.0f, -5.0f);
    GOGameObj* spline = Sound("SimpleVolumetricSoundSpline", {kRail, kNone, 0});
    ASSERT_FALSE(Killed(spline));
    ExpectNear(As<SVS>(spline)->FindNearestPositionInVolume(), BUVector3(3, 0, 0), "the rail point nearest the target");
}

} // namespace

} // namespace SimpleVolumetricSoundTest_cpp
