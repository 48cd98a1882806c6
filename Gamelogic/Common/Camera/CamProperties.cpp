/*
 * Keeps the competing requests for a lens's three properties and walks the engine's lens values
 * toward the winning ones. Requests and withdrawals only edit the table, work out a rate and raise
 * the property's changed flag; the lens itself moves in Update. Update first steps each flagged
 * property, then counts durations down, so an expiry shows on the lens from the next Update on.
 * Current values are read back from the engine each time, so a new blend starts from wherever the
 * lens is.
 */
#include "Gamelogic/Common/Camera/CamProperties.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"

namespace {

// The rate that covers the distance in the time; 0 (a jump) without time.
float RateOver(float from, float to, float time)
{
    // A magnitude without sign; UpdateProperty picks the direction. From 1.0 to 0.4 in 0.3 s gives
    // 2 per second.
    return time > 0.0f ? std::fabs(to - from) / time : 0.0f;
}

} // namespace

CamProperties::CamProperties(GameObjHandle lens, float fov, float nearClip, float farClip) : mhLens(lens)
{
    // With these values the default entries count as set, which ends the downward search in
    // ClearProperty.
    maEntries[CAMPROPERTY_FOV][kDefaultPriority].mfValue = fov;
    maEntries[CAMPROPERTY_NEAR][kDefaultPriority].mfValue = nearClip;
    maEntries[CAMPROPERTY_FAR][kDefaultPriority].mfValue = farClip;
    // The flags have no initializer; raised here, they make the first Update bring the lens to the
    // defaults.
    for (uint8_t& changed : mabChanged)
        changed = 1;
}

CamProperties::~CamProperties()
{
    mhLens = kNoGameObjHandle;
}

bool CamProperties::IsInTable(uint32_t property, uint32_t priority)
{
    return property < CAMPROPERTY_COUNT && priority < kPriorityCount;
}

float CamProperties::GetValue(GameObjHandle lens, CamProperties_e property)
{
    // Without the camera API the current value reads as 0, and rates are measured from there.
    if (gpAPICamera == nullptr)
        return 0.0f;
    switch (property) {
    case CAMPROPERTY_FOV:
        return gpAPICamera->GetFOVAngle(lens, nullptr);
    case CAMPROPERTY_NEAR:
        return gpAPICamera->GetNearClipping(lens, nullptr);
    default:
        return gpAPICamera->GetFarClipping(lens, nullptr);
    }
}

void CamProperties::SetValue(GameObjHandle lens, CamProperties_e property, float value)
{
    if (gpAPICamera == nullptr)
        return;
    switch (property) {
    case CAMPROPERTY_FOV:
        gpAPICamera->SetFOVAngle(lens, nullptr, value);
        return;
    case CAMPROPERTY_NEAR:
        gpAPICamera->SetNearClipping(lens, nullptr, value);
        return;
    default:
        gpAPICamera->SetFarClipping(lens, nullptr, value);
        return;
    }
}

// The rate is worked out against the lens's value on screen, also when a
// higher request is active.
bool CamProperties::SetProperty(const CamPropertySetData& request)
{
    // Must come before the cast and the indexing, since both numbers arrive unchecked in the
    // request.
    if (!IsInTable(request.muiProperty, request.muiPriority) || request.muiPriority == kDefaultPriority)
        return false;
    const auto property = static_cast<CamProperties_e>(request.muiProperty);
    mabChanged[property] = 1;
    CamPropertyData& entry = maEntries[property][request.muiPriority];
    // Has to run before the entry is overwritten, as it needs the old state: timed over timed adds
    // 1 - 1 = 0, untimed over timed gives -1.
    miTimedCount += (request.mfDuration != CamPropertyData::kNoDuration ? 1 : 0) - (entry.IsTimed() ? 1 : 0);
    entry = request.Data();
    entry.mfRate = RateOver(GetValue(mhLens, property), entry.mfValue, entry.mfBlendIn);
    return true;
}

// The next lower set entry takes over over the cleared entry's blend-out.
bool CamProperties::ClearProperty(const CamPropertySet& set)
{
    if (!IsInTable(set.muiProperty, set.muiPriority) || set.muiPriority == kDefaultPriority)
        return false;
    const auto property = static_cast<CamProperties_e>(set.muiProperty);
    CamPropertyData& cleared = maEntries[property][set.muiPriority];
    if (!cleared.IsSet())
        return false;
    if (cleared.IsTimed())
        --miTimedCount;
    BU_ASSERT(miTimedCount >= 0, "timed entry count below zero");
    // Starts at the cleared entry and steps down before each test. Clearing 5 with only 3 and 0
    // set tests 4, then stops at 3.
    uint32_t below = set.muiPriority;
    while (below-- > kDefaultPriority && !maEntries[property][below].IsSet()) {
    }
    BU_ASSERT(below < kPriorityCount && maEntries[property][below].IsSet(), "a property without its default");
    CamPropertyData& next = maEntries[property][below];
    // The heir takes on the cleared entry's blend-out as its own blend-in, so a 0 there makes it
    // jump. Both reads must precede the reset of the cleared entry.
    next.mfRate = RateOver(GetValue(mhLens, property), next.mfValue, cleared.mfBlendOut);
    next.mfBlendIn = cleared.mfBlendOut;
    cleared = CamPropertyData{};
    mabChanged[property] = 1;
    return true;
}

const CamPropertyData& CamProperties::GetActivePropertySettings(CamProperties_e property) const
{
    // Tests 13 down to 1; the default is returned untested.
    for (uint32_t priority = kPriorityCount; priority-- > kDefaultPriority + 1;)
        if (maEntries[property][priority].IsSet())
            return maEntries[property][priority];
    return maEntries[property][kDefaultPriority];
}

CamPropertyData& CamProperties::Active(CamProperties_e property)
{
    return const_cast<CamPropertyData&>(GetActivePropertySettings(property));
}

void CamProperties::RestoreSettings(float t)
{
    for (uint8_t p = 0; p < CAMPROPERTY_COUNT; ++p) {
        const auto property = static_cast<CamProperties_e>(p);
        CamPropertyData& active = Active(property);
        // Only the active entry is retimed, and it keeps t as its blend-in afterwards.
        active.mfRate = RateOver(GetValue(mhLens, property), active.mfValue, t);
        active.mfBlendIn = t;
        mabChanged[property] = 1;
    }
}

bool CamProperties::IsLensGone() const
{
    return mhLens == kNoGameObjHandle || GLAPIGameObj::IsKilled(mhLens, nullptr);
}

// Moves the lens value toward the active entry at its rate.
void CamProperties::UpdateProperty(CamProperties_e property, float dt)
{
    if (!mabChanged[property])
        return;
    const CamPropertyData& active = GetActivePropertySettings(property);
    const float current = GetValue(mhLens, property);
    // The flag drops only once the lens reads back as arrived, so the update that makes the last
    // step still reports busy.
    if (std::fabs(current - active.mfValue) <= kReachedEpsilon) {
        mabChanged[property] = 0;
        return;
    }
    float value = active.mfValue;
    if (active.mfBlendIn != 0.0f && current != active.mfValue) {
        const float step = active.mfRate * dt;
        // Clamped so that a long frame cannot overshoot: at rate 2 and dt 0.1, 1.0 goes to 0.8,
        // 0.6 and 0.4.
        value = active.mfValue > current ? std::min(current + step, active.mfValue)
                                         : std::max(current - step, active.mfValue);
    }
    SetValue(mhLens, property, value);
}

// Timed requests withdraw themselves when their time is up.
void CamProperties::CountDown(float dt)
{
    for (uint8_t p = 0; p < CAMPROPERTY_COUNT; ++p) {
        for (uint32_t priority = kPriorityCount; priority-- > 0;) {
            // ClearProperty lowers the count inside this loop, so the scan ends once no timed
            // entry remains.
            if (miTimedCount == 0)
                return;
            CamPropertyData& entry = maEntries[p][priority];
            if (!entry.IsTimed())
                continue;
            // Time runs for overridden entries too. A duration equal to dt expires now.
            if (dt < entry.mfDuration)
                entry.mfDuration -= dt;
            else
                ClearProperty(CamPropertySet{p, priority, kNoGameObjHandle});
        }
    }
}

bool CamProperties::Update(float dt)
{
    UpdateProperty(CAMPROPERTY_FOV, dt);
    UpdateProperty(CAMPROPERTY_NEAR, dt);
    UpdateProperty(CAMPROPERTY_FAR, dt);
    if (miTimedCount != 0) {
        CountDown(dt);
        if (miTimedCount != 0)
            return true;
    }
    return mabChanged[CAMPROPERTY_FOV] || mabChanged[CAMPROPERTY_NEAR] || mabChanged[CAMPROPERTY_FAR];
}
