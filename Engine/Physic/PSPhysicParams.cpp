/*
 * Fills a new settings record with its tag, its own full size and the default values, so a
 * receiver can recognise it and see that the trailing fields are covered.
 */
#include "Engine/Physic/PSPhysicParams.h"

#include "Engine/Physic/PSPhysicRecord.h"

namespace {

constexpr float kDefaultGravityY = -10.0f;
constexpr float kDefaultTimeToSleep = 2.0f;
constexpr float kDefaultLinearSleepSpeed = 0.8f;
constexpr float kDefaultAngularSleepSpeed = 1.0f;
constexpr float kDefaultFriction = 0.75f;
// The largest finite float: no finite distance exceeds it, so by default the limit drops no
// contact point.
constexpr float kNoContactLimit = 3.4028235e38f;

} // namespace

PSPhysicParams::PSPhysicParams()
    : tag(PSPhysicRecord::kPhysicParams), size(sizeof(PSPhysicParams)), gravity(0.0f, kDefaultGravityY, 0.0f),
      timeToSleep(kDefaultTimeToSleep), linearSleepSpeed(kDefaultLinearSleepSpeed),
      angularSleepSpeed(kDefaultAngularSleepSpeed), restitution(0.0f), friction(kDefaultFriction), linearDamping(0.0f),
      angularDamping(0.0f), contactLimit(kNoContactLimit), restitutionYield(0.0f)
{}
