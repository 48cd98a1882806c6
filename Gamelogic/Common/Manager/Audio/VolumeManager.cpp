/*
 * Fades sound volumes by category and keeps the prioritised sound statuses, all in static data
 * shared by every caller. The state function runs Update, which rebuilds the category factors from
 * the modifiers it advances in that step; GetCategoryFactor reads the result until the next
 * Update. Removing a status may also clear the list of categories to play, when the top mix mode
 * falls back to the default.
 */
#include "Gamelogic/Common/Manager/Audio/VolumeManager.h"

#include <cmath>

#include "Gamelogic/API/BaseObjectStateEntry.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kNoSnapshotWord = 0xFFFFFFFFu;
// 2^(0.1 x) with x = 60 (u - 1); nothing is heard from x = -100 down.
constexpr float kExponentScale = 60.0f;
constexpr float kExponentStep = 0.1f;
constexpr float kSilentExponent = -100.0f;
constexpr float kFinishedDistance = 0.0001f;
constexpr float kNeutralFactor = 1.0f;

} // namespace

BaseObject* GLInstanciateVolumeManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* object = GLInstanciate<VolumeManager>(args, first, second);
    if (object == nullptr)
        return nullptr;
    // Statics outlive the object, so a new manager empties the statuses and marks the snapshots as
    // unused itself. A failed creation leaves both untouched.
    VolumeManager::smSoundPriorityData.Clear();
    for (VolumeManager::MixSnapshotMod& snapshot : VolumeManager::smMixSnapshotMod)
        snapshot = {{kNoSnapshotWord, kNoSnapshotWord, kNoSnapshotWord}};
    return object;
}

VolumeManager::VolumeManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_UPDATE, static_cast<StepFn>(&VolumeManager::UpdateState), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

void VolumeManager::Init()
{
    // Without this request the update state, the only one with a step function, would not be asked
    // for.
    SetNextState(STATE_UPDATE, kExecutingSlot);
}

void VolumeManager::UpdateState(float dt)
{
    Update(dt);
}

void VolumeManager::StartLevel()
{
    smfLevelBeginTime = kLevelBeginTime;
    smbLevelBegin = 1;
}

void VolumeManager::CountDownLevelBegin(float dt)
{
    if (smbLevelBegin == 0)
        return;
    smfLevelBeginTime -= dt;
    // The window closes on the step that reaches zero or passes it, and the time is then set to
    // exactly 0 so that no negative rest remains.
    if (smfLevelBeginTime > 0.0f)
        return;
    smbLevelBegin = 0;
    smfLevelBeginTime = 0.0f;
}

// Gives 1 at u = 1, 0.125 at 0.5 and about 0.0156 at 0. Within 0 to 1 it never reaches silence;
// the cut to 0 applies only from u = -2/3 down.
float VolumeManager::ExponentialCurve(float u)
{
    const float x = kExponentScale * (u - 1.0f);
    return x <= kSilentExponent ? 0.0f : std::exp2(kExponentStep * x);
}

// Steps the modifier by dt along its curve; its new current value.
float VolumeManager::AdvanceModifier(VolumeModifier& modifier, float dt)
{
    modifier.mfElapsed += dt;
    // A zero duration counts as done at once, which also keeps it out of the division below.
    const bool done = modifier.mfElapsed >= modifier.mfDuration || modifier.mfDuration == 0.0f;
    const float t = done ? 1.0f : modifier.mfElapsed / modifier.mfDuration;
    const bool linear = modifier.muiCurve != VolumeModifier::kCurveExponential;
    const auto curve = [linear](float u) { return linear ? u : ExponentialCurve(u); };
    const bool release = (modifier.muiFlags & VolumeModifier::kFlagRelease) != 0;
    // A release follows the curve forwards, other fades follow it backwards from the target. With
    // the exponential curve at half time, a release from 1 to 0 stands at 1 - 0.125 = 0.875, and a
    // fade from 0 to 1 also stands at 0.875.
    if (release) {
        modifier.mfCurrent = modifier.mfStart + (modifier.mfTarget - modifier.mfStart) * curve(t);
    } else {
        // The curve at 0 is still about 0.0156, so the end is set to 0 by hand; otherwise the fade
        // would stop short of its target by that share of the distance.
        const float h = t == 1.0f ? 0.0f : curve(1.0f - t);
        modifier.mfCurrent = modifier.mfTarget + (modifier.mfStart - modifier.mfTarget) * h;
    }
    // Close enough snaps to the exact target. Only a release is marked finished, and Update
    // removes nothing but marked modifiers.
    if (std::fabs(modifier.mfTarget - modifier.mfCurrent) < kFinishedDistance) {
        modifier.mfCurrent = modifier.mfTarget;
        if (release)
            modifier.muiFlags |= VolumeModifier::kFlagFinished;
    }
    return modifier.mfCurrent;
}

void VolumeManager::Update(float dt)
{
    CountDownLevelBegin(dt);
    smFactors.Clear();
    if (mModifiers.IsEmpty())
        return;
    for (VolumeModifier& modifier : mModifiers) {
        if (modifier.mfElapsed > modifier.mfDuration) {
            modifier.mfCurrent = modifier.mfTarget;
            continue;
        }
        const float value = AdvanceModifier(modifier, dt);
        CategoryFactor* factor = nullptr;
        for (CategoryFactor& entry : smFactors) {
            if (entry.muiCategory == modifier.muiCategory)
                factor = &entry;
        }
        // A new category starts at 1, so values simply multiply: 0.5 and 0.8 give 0.4. Each
        // modifier adds at most one entry, so the factor array, as large as the modifier array,
        // cannot overflow.
        if (factor == nullptr)
            factor = smFactors.PushBack({modifier.muiCategory, kNeutralFactor});
        factor->mfFactor *= value;
    }
    // The level-start window counts down once more for each category.
    for (uint32_t i = 0; i < smFactors.GetCount(); ++i)
        CountDownLevelBegin(dt);
    // Removal fills the gap with the last modifier, so order is not kept. Walking backwards makes
    // this work: the one moved in comes from a higher index and has already been checked.
    for (uint32_t i = mModifiers.GetCount(); i-- > 0;) {
        if ((mModifiers[i].muiFlags & VolumeModifier::kFlagFinished) == 0)
            continue;
        const uint32_t last = mModifiers.GetCount() - 1;
        if (i != last)
            mModifiers[i] = mModifiers[last];
        mModifiers.Erase(last);
    }
}

float VolumeManager::GetCategoryFactor(uint32_t category)
{
    for (const CategoryFactor& entry : smFactors) {
        if (entry.muiCategory == category)
            return entry.mfFactor;
    }
    return kNeutralFactor;
}

uint8_t VolumeManager::TopMixMode()
{
    return smSoundPriorityData.GetValue(smSoundPriorityData.GetTopKey(), SoundStatusData{}).mucMixMode;
}

void VolumeManager::ClearCategories()
{
    for (uint32_t& category : smphCategoryToPlay)
        category = kNoCategory;
    smuiCategoryCount = 0;
}

void VolumeManager::RemoveSoundStatus(uint32_t handle)
{
    // Mode and top key are read before the removal, since both may change with it. Categories are
    // cleared only when the top entry changes and the mode goes from a special one to the default.
    const uint8_t oldMode = TopMixMode();
    const uint32_t oldTop = smSoundPriorityData.GetTopKey();
    smSoundPriorityData.RemoveEntry(handle);
    if (smSoundPriorityData.GetTopKey() == oldTop)
        return;
    if (TopMixMode() == SoundStatusData::kDefaultMixMode && oldMode != SoundStatusData::kDefaultMixMode)
        ClearCategories();
}

// Resets the caller's handle as well, so calling again with the same variable does nothing.
void VolumeManager::TryRemoveSoundStatus(uint32_t& handle)
{
    if (handle == kNoStatus)
        return;
    RemoveSoundStatus(handle);
    handle = kNoStatus;
}

// The top status's mix mode decides nothing yet on this platform.
void VolumeManager::HandleCueStart()
{
    static_cast<void>(TopMixMode());
}

uint32_t VolumeManager::HandleMessage(uint32_t id, void* data)
{
    // The message is still passed on to the base class, whose answer is returned.
    if (id == kMsgSoundCueStarted)
        HandleCueStart();
    return BaseLogic::HandleMessage(id, data);
}
