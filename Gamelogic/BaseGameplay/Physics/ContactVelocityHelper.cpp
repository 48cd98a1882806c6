/*
 * Cuts the running object's approach speed at contact points by the fraction that is not retained.
 * A frame runs PreUpdate, then Update for a contact manifold, then PostUpdate. The first clears
 * the contact flag and lets the fraction recover, the second changes the velocity, and the third
 * lowers the fraction according to the speed lost.
 */
#include "Gamelogic/BaseGameplay/Physics/ContactVelocityHelper.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfFullFraction = 1.0f;

BXVector3 Velocity()
{
    BUVector3 v(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, v);
    return v;
}

} // namespace

void ContactVelocityHelper::PreUpdate(float dt)
{
    mbContact = false;
    // At the default rate of 2, a fraction of 0 is back at 1 after half a second. The min stops it
    // at exactly 1, which this test relies on.
    if (mfRetainedFraction != kfFullFraction)
        mfRetainedFraction = std::min(mfRetainedFraction + mfRecoveryRate * dt, kfFullFraction);
}

void ContactVelocityHelper::Update(const PSRedirector_Update_MsgData* data)
{
    if (data == nullptr)
        return;
    const GameObjHandle other = data->side == PSRedirector_Update_MsgData::kSideA ? data->ownerB : data->ownerA;
    if (other == kNoGameObjHandle)
        return;
    // A manifold holds at most four points; a larger count is refused rather
    // than written past the records.
    const unsigned int count = gpAPIPhysic->ManifoldGetNbContactPoints(data->manifold);
    if (count == 0 || count > PSRedirector_Update_MsgData::kPointCount)
        return;
    PSContactPoint_Info contacts[PSRedirector_Update_MsgData::kPointCount];
    gpAPIPhysic->ManifoldGetContactPointInfo(data->manifold, contacts);
    // The message's side tells which of the two objects this one is.
    const bool second = data->side == PSRedirector_Update_MsgData::kSideB;
    for (unsigned int i = 0; i < count; ++i) {
        BXVector3 normal = contacts[i].normal;
        if (second)
            normal = -normal;
        UpdateContactPoint(normal);
    }
}

void ContactVelocityHelper::UpdateContactPoint(const BXVector3& normal)
{
    // Read afresh for each point, because an earlier point may already have changed the velocity.
    const BXVector3 v = Velocity();
    const float sqSpeed = v.SquaredLength();
    if (sqSpeed < kfEpsilon)
        return;
    const float approach = v * normal;
    // A positive value means the body is already moving away; zero still counts as a contact.
    if (approach > 0.0f)
        return;
    // With approach -8 and a retained fraction of 0.25, 6 is removed and the body keeps closing at
    // 2.
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, v - normal * (approach * (kfFullFraction - mfRetainedFraction)));
    if (!mbContact) {
        // The speed before the frame's first cut. It is at least kfEpsilon, so PostUpdate can
        // divide by it.
        mfFirstContactSqSpeed = sqSpeed;
        mbContact = true;
    }
}

void ContactVelocityHelper::PostUpdate()
{
    const float sqSpeed = Velocity().SquaredLength();
    if (sqSpeed < kfEpsilon) {
        mfRetainedFraction = 0.0f;
        return;
    }
    // Speed 10 before the first contact and 5 now gives 0.5; the min lets a contact lower the
    // fraction but not raise it.
    if (mbContact)
        mfRetainedFraction = std::min(mfRetainedFraction, std::sqrt(sqSpeed / mfFirstContactSqSpeed));
}
