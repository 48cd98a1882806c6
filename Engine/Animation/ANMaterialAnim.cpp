/*
 * Moves the playing material animation on by one step and turns its keyframes into the masked set
 * of values in mValues. Play stores a handle and flags; each Update looks the animation up in the
 * caller's materials, advances every usable channel's own time, finds the keys around it and
 * interpolates. SlotOf ties a channel to its entry in the time and key arrays, so the two always
 * belong together. Once no channel is running, End sends the message if one was asked for, then
 * starts the queued follow-up or leaves the last values in place.
 */
#include "Engine/Animation/ANMaterialAnim.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRMaterialAnimation.h"

namespace {

using Key = MaterialKeyFrameData;
using Result = ANMaterialAnimResult;

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr unsigned kHandleIndexBits = 16;
constexpr uint32_t kHandleIndexMask = 0xFFFF;
constexpr uint32_t kNewPlayFlags = ANMaterialAnim::kFlagEnabled | ANMaterialAnim::kFlagEvaluateOnce |
                                   ANMaterialAnim::kFlagClearValues;
// Step flags: the key's value holds until the next key. Texture transforms
// hold translation, rotation and scale apart; other kinds hold as a whole.
constexpr uint32_t kStepTranslation = 0x1, kStepRotation = 0x2, kStepScale = 0x4, kStepWhole = 0x1;
// Packed colours: red, green, blue, alpha shifts.
constexpr unsigned kColorShifts[4] = {16, 8, 0, 24};
constexpr float kByteScale = 1.0f / 255.0f;
// Channel pivot words: rotation pivot u, v, scale pivot u, v.
constexpr unsigned kRotationPivotU = 0, kRotationPivotV = 1, kScalePivotU = 2, kScalePivotV = 3;

float Lerp(float a, float b, float f)
{
    return a + (b - a) * f;
}

float Value(const Key& key, unsigned i)
{
    return key.maValues[i].f;
}

void LerpVector(float (&out)[Result::kVectorValues], const Key& key, const Key& next, float f)
{
    for (unsigned i = 0; i < Result::kVectorValues; ++i)
        out[i] = Lerp(Value(key, i), Value(next, i), f);
}

// Colours are unpacked before interpolation because blending the packed word would carry between
// components. 0x80FF0000 gives red 1.0, green and blue 0 and alpha 128/255, about 0.502.
float ColorComponent(const Key& key, unsigned component)
{
    return float((key.maValues[0].u >> kColorShifts[component]) & 0xFF) * kByteScale;
}

void SetRows(BUMatrix& m, const float (&rows)[4][4])
{
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            m.m[r][c] = rows[r][c];
}

// Result is 1 while the channel runs and 0 once it has ended. Equal key and next indices mean that
// one key is held, with nothing to interpolate.
struct KeySearch {
    int result;
    int key;
    int next;
};

// The first key at or after time, scanning on from the current key; past
// the last key the channel ends, or wraps when looping. A time that does not
// wrap (not finite) holds the first key.
KeySearch SearchForward(const Key* keys, int last, bool loop, float& time, int current)
{
    const float length = keys[last].mfTime;
    // The first pass resumes at the current key, which keeps steady playback cheap. The second
    // runs only after a wrap and searches from the first key again.
    for (int pass = 0; pass < 2; ++pass) {
        const int start = current < 0 ? 0 : current;
        for (int i = start; i <= last; ++i) {
            // Reaching the last key's time exactly already counts as the end, so a looping channel
            // shows its first key there, not its last.
            if (i == last && !(keys[last].mfTime > time))
                break;
            // With keys at 0, 1 and 2, current key 0 and time 1.5, the scan stops at index 2 and
            // returns the pair 1 and 2. A hit on the starting key itself returns that key twice.
            if (keys[i].mfTime >= time)
                return {1, i > start ? i - 1 : i, i};
        }
        if (!loop)
            return {0, last, last};
        // Removes all whole loops at once, so a long step cannot leave the time out of range: time
        // 5 with length 2 becomes 1.
        time -= length * std::trunc(time / length);
        current = -1;
    }
    time = 0.0f;
    return {1, 0, 0};
}

// The last key at or before time, scanning back from the key after the
// current one; before 0 the channel ends on its first key, or wraps when
// looping. A time before the first key but not below 0 holds the first key.
KeySearch SearchBackward(const Key* keys, int last, bool loop, float& time, int current)
{
    const float length = keys[last].mfTime;
    for (int pass = 0; pass < 2; ++pass) {
        // Starting one key above the current one lets the current pair be found again: with
        // current key 1, the scan tests key 2, then key 1, and returns 1 and 2.
        const int start = current < 0 || current >= last ? last : current + 1;
        for (int i = start; i >= 0; --i)
            if (keys[i].mfTime <= time)
                return {1, i, i < start ? i + 1 : i};
        if (!(time < 0.0f))
            return {1, 0, 0};
        // A reversed channel that starts at time 0 drops below 0 on its first step, so without
        // looping it ends here at once unless SetTime has moved it on.
        if (!loop)
            return {0, 0, 0};
        // Adds just enough whole lengths to reach 0 or more: with length 2, time -0.5 becomes 1.5
        // and time -4 becomes 0.
        time += length * std::ceil(-time / length);
        current = -1;
    }
    time = 0.0f;
    return {1, 0, 0};
}

} // namespace

ANMaterialAnim::ANMaterialAnim()
{
    // -1 makes the next search begin at the first key going forward, or at the last going
    // backward.
    std::fill(std::begin(maiKeys), std::end(maiKeys), -1);
}

// Slots run texture transforms first, then colours, then one for each remaining kind, whose target
// is not looked at. With six transforms, colour target 1 lands in slot 7. kSlots is one past the
// arrays, so callers must test for it before indexing.
unsigned ANMaterialAnim::SlotOf(const MaterialAnimChannel& channel)
{
    switch (channel.mucType) {
    case CM_MATANIM_TEXTURE_TRANSFORM:
        return channel.muiTarget < kTextureSlots ? channel.muiTarget : kSlots;
    case CM_MATANIM_COLOR:
        return channel.muiTarget < kColorSlots ? kTextureSlots + channel.muiTarget : kSlots;
    default:
        return channel.mucType <= CM_MATANIM_PARAMS_B
                   ? kTextureSlots + kColorSlots + (channel.mucType - CM_MATANIM_PARAM_GROUP)
                   : kSlots;
    }
}

void ANMaterialAnim::ClearQueue()
{
    muiQueuedFlags = kFlagEnabled;
    mhQueuedTarget = kNoGameObjHandle;
    mhQueued = kNoMaterialAnimHandle;
}

// The no-restart flag is tested first and discards the whole request, target included. A caller
// should compare the result with -1 rather than test its sign: a request queued from inside the
// end message returns flags with bit 31 set, which is negative too.
int ANMaterialAnim::Play(MaterialAnimHandle handle, unsigned flags, GameObjHandle target, GetObjParams* params)
{
    if ((flags & kPlayNoRestart) && IsPlaying())
        return int(mhPlaying);
    GameObjHandle resolved = kNoGameObjHandle;
    if ((flags & kPlayEndMessage) && gpGameObjMgrPtr != nullptr) {
        GOGameObj* object = gpGameObjMgrPtr->GetObj(target, params, nullptr, GAMEOBJ_ALL, false, false);
        if (object != nullptr)
            resolved = object->GetHandle();
    }
    if (((flags & kPlayQueue) && IsPlaying()) || (muiFlags & kFlagSendingEnd)) {
        // A looping animation would never end by itself, so its loop flag is dropped to let the
        // queued one have its turn.
        muiFlags &= ~kFlagLoop;
        muiQueuedFlags = (flags & kPlayLoop) ? kFlagEnabled | kFlagLoop : kFlagEnabled;
        mhQueuedTarget = resolved;
        mhQueued = handle;
        return int(muiFlags);
    }
    if (IsPlaying())
        Stop(false, false);
    ClearQueue();
    muiFlags = (flags & kPlayLoop) ? kNewPlayFlags | kFlagLoop : kNewPlayFlags;
    mhTarget = resolved;
    mhPlaying = handle;
    return -1;
}

// The values themselves are not touched; only the flags differ with keepValues. Times and keys are
// reset together so that the next animation starts from 0 with a fresh search.
void ANMaterialAnim::Stop(bool keepQueued, bool keepValues)
{
    muiFlags = keepValues ? kFlagEnabled : 0;
    mhPlaying = kNoMaterialAnimHandle;
    mhTarget = kNoGameObjHandle;
    if (!keepQueued)
        ClearQueue();
    std::fill(std::begin(mafTimes), std::end(mafTimes), 0.0f);
    std::fill(std::begin(maiKeys), std::end(maiKeys), -1);
}

const GRMaterialAnimation* ANMaterialAnim::GetMaterialAnimation(GRMaterial* const* materials, unsigned count) const
{
    if (!IsPlaying() || materials == nullptr)
        return nullptr;
    // Handle 0x00030002 means animation 2 of material 3. It is resolved anew on each call, so no
    // pointer into a material is kept.
    const unsigned material = mhPlaying >> kHandleIndexBits;
    if (material >= count || materials[material] == nullptr)
        return nullptr;
    return materials[material]->GetAnimation(mhPlaying & kHandleIndexMask);
}

// Looping channels wrap at their own last key and drift apart: after 2.5 seconds, lengths 2 and 3
// stand at 0.5 and 2.5, and the result is 2.5.
float ANMaterialAnim::GetTime() const
{
    return std::max(0.0f, *std::max_element(std::begin(mafTimes), std::end(mafTimes)));
}

void ANMaterialAnim::SetTime(float time)
{
    std::fill(std::begin(mafTimes), std::end(mafTimes), time);
    muiFlags |= kFlagEvaluateOnce;
}

void ANMaterialAnim::SetPaused(bool paused)
{
    muiFlags = paused ? muiFlags | kFlagPaused : muiFlags & ~kFlagPaused;
}

void ANMaterialAnim::Update(float dt, GRMaterial* const* materials, unsigned count, GameObjHandle owner)
{
    const GRMaterialAnimation* animation = GetMaterialAnimation(materials, count);
    if (animation == nullptr)
        return;
    float step = mfSpeed * dt;
    if (muiFlags & kFlagPaused) {
        if (!(muiFlags & kFlagEvaluateOnce))
            return;
        // A paused animation moved by SetTime is evaluated once exactly at that time, without
        // advancing.
        step = 0.0f;
    }
    muiFlags &= ~kFlagEvaluateOnce;
    if (!(muiFlags & kFlagEnabled))
        return;
    // Set by a direct Play but not for a queued follow-up, which therefore begins on top of the
    // previous animation's values.
    if (muiFlags & kFlagClearValues) {
        muiFlags &= ~(kFlagClearValues | kFlagEvaluateOnce);
        mValues = ANMaterialAnimResult{};
    }
    // The mask is rebuilt on every update, so it marks just the values written this time.
    mValues.muiMask = 0;
    // One running channel is enough to clear this. An animation without usable channels ends on
    // its first update.
    bool ended = true;
    const MaterialAnimChannel* channels = animation->GetChannels();
    for (uint32_t i = 0; i < animation->GetChannelCount(); ++i)
        EvaluateChannel(channels[i], step, ended);
    if (ended)
        End(owner);
}

void ANMaterialAnim::EvaluateChannel(const MaterialAnimChannel& channel, float step, bool& ended)
{
    const unsigned slot = SlotOf(channel);
    if (slot == kSlots || channel.muiKeyCount == 0 || channel.mpKeys == nullptr)
        return;
    float time = mafTimes[slot] + step;
    const Key* key = nullptr;
    const Key* next = nullptr;
    float f = 0.0f;
    if (UpdateKeyFrameData(&channel, (muiFlags & kFlagLoop) != 0, time, &key, &next) == 1) {
        // An ended channel keeps its earlier stored time and still writes the key it ended on
        // while the others run.
        mafTimes[slot] = time;
        ended = false;
        // A held key gives an equal pair, so the test avoids dividing by zero. Keys at 1 and 3
        // with time 1.5 give 0.25.
        if (next->mfTime > key->mfTime)
            f = (time - key->mfTime) / (next->mfTime - key->mfTime);
    } else {
        next = key;
    }
    if (channel.mucType == CM_MATANIM_TEXTURE_TRANSFORM) {
        EvaluateTransform(channel, channel.muiTarget, f, *key, *next);
        return;
    }
    if (key->muiFlags & kStepWhole)
        f = 0.0f;
    InterpolateKF(channel.muiTarget, CMMaterialAnimationTypes_e(channel.mucType), f, key, next);
}

void ANMaterialAnim::EvaluateTransform(const MaterialAnimChannel& channel, unsigned slot, float f, const Key& key,
                                       const Key& next)
{
    const float fTranslation = (key.muiFlags & kStepTranslation) ? 0.0f : f;
    const float fRotation = (key.muiFlags & kStepRotation) ? 0.0f : f;
    const float fScale = (key.muiFlags & kStepScale) ? 0.0f : f;
    const float r = Lerp(Value(key, Key::kRotation), Value(next, Key::kRotation), fRotation) / kTwoPi;
    const float tu = Lerp(Value(key, Key::kTranslationU), Value(next, Key::kTranslationU), fTranslation);
    const float tv = Lerp(Value(key, Key::kTranslationV), Value(next, Key::kTranslationV), fTranslation);
    const float su = Lerp(Value(key, Key::kScaleU), Value(next, Key::kScaleU), fScale);
    const float sv = Lerp(Value(key, Key::kScaleV), Value(next, Key::kScaleV), fScale);
    const float pu = std::bit_cast<float>(channel.mauiValues[kRotationPivotU]);
    const float pv = 1.0f - std::bit_cast<float>(channel.mauiValues[kRotationPivotV]);
    const float qu = std::bit_cast<float>(channel.mauiValues[kScalePivotU]);
    const float qv = 1.0f - std::bit_cast<float>(channel.mauiValues[kScalePivotV]);
    // Keeps the scale pivot fixed: scale 2 about 0.5 gives an offset of -0.5, and 0.5 * 2 - 0.5 is
    // 0.5 again.
    const float scaleU = (1.0f - su) * qu, scaleV = (1.0f - sv) * qv;
    if (r == 0.0f) {
        const float rows[4][4] = {{su, 0, 0, 0}, {0, sv, 0, 0}, {0, 0, 1, 0}, {tu + scaleU, tv + scaleV, 0, 1}};
        SetRows(mValues.maTransforms[slot], rows);
    } else {
        // The angle was divided into turns above; dropping the whole turns brings it into one
        // positive circle, so -0.25 turns becomes 0.75.
        const float a = (r - std::floor(r)) * kTwoPi;
        const float s = std::sin(a), c = std::cos(a);
        // Read with row vectors, this rotates about the rotation pivot, scales about the scale
        // pivot and then translates. The rotation pivot's offset is scaled along with the
        // coordinates, so the order cannot be swapped.
        const float rows[4][4] = {{c * su, s * sv, 0, 0},
                                  {-s * su, c * sv, 0, 0},
                                  {0, 0, 1, 0},
                                  {(pv * s - c * pu + pu) * su + scaleU + tu, (-s * pu - c * pv + pv) * sv + scaleV + tv,
                                   0, 1}};
        SetRows(mValues.maTransforms[slot], rows);
    }
    mValues.muiMask |= Result::kMaskTransform0 << slot;
}

void ANMaterialAnim::InterpolateKF(unsigned slot, CMMaterialAnimationTypes_e kind, float f, const Key* key,
                                   const Key* next)
{
    switch (kind) {
    case CM_MATANIM_COLOR:
        // EvaluateChannel has already filtered its slots, but this method is public and the slot
        // indexes mafColors directly.
        if (slot >= kColorSlots)
            return;
        for (unsigned i = 0; i < Result::kVectorValues; ++i)
            mValues.mafColors[slot][i] = Lerp(ColorComponent(*key, i), ColorComponent(*next, i), f);
        mValues.muiMask |= Result::kMaskColor0 << slot;
        return;
    case CM_MATANIM_PARAM_GROUP:
        LerpVector(mValues.mafParams, *key, *next, f);
        mValues.muiMask |= Result::kMaskParams;
        return;
    case CM_MATANIM_SCALAR_A:
        mValues.mfIntensity = Lerp(Value(*key, 0), Value(*next, 0), f);
        mValues.muiMask |= Result::kMaskIntensity;
        return;
    case CM_MATANIM_SCALAR_B:
        mValues.mfScalarB = Lerp(Value(*key, 0), Value(*next, 0), f);
        mValues.muiMask |= Result::kMaskScalarB;
        return;
    case CM_MATANIM_SCALAR_C:
        mValues.mfScalarC = Lerp(Value(*key, 0), Value(*next, 0), f);
        mValues.muiMask |= Result::kMaskScalarC;
        return;
    case CM_MATANIM_PARAMS_A:
        LerpVector(mValues.mafParamsA, *key, *next, f);
        mValues.muiMask |= Result::kMaskParamsA;
        return;
    case CM_MATANIM_PARAMS_B:
        LerpVector(mValues.mafParamsB, *key, *next, f);
        mValues.muiMask |= Result::kMaskParamsB;
        return;
    default:
        return;
    }
}

int ANMaterialAnim::UpdateKeyFrameData(const MaterialAnimChannel* channel, bool loop, float& time, const Key** key,
                                       const Key** next)
{
    const unsigned slot = SlotOf(*channel);
    if (slot == kSlots || channel->muiKeyCount == 0)
        return 0;
    const Key* keys = channel->mpKeys;
    const int last = int(channel->muiKeyCount) - 1;
    const float length = keys[last].mfTime;
    int32_t& current = maiKeys[slot];
    // A looping channel without length holds its first key: nothing to wrap.
    if (loop && !(length > 0.0f)) {
        *key = *next = &keys[0];
        current = 0;
        return 1;
    }
    // With a positive speed, a time before the current key means SetTime jumped back, which only
    // the backward search can find. Speed 0 also goes backward and holds its place.
    const bool forward = mfSpeed > 0.0f && (current < 0 || time >= keys[current].mfTime);
    const KeySearch found = forward ? SearchForward(keys, last, loop, time, current)
                                    : SearchBackward(keys, last, loop, time, current);
    current = found.key;
    *key = &keys[found.key];
    *next = &keys[found.next];
    return found.result;
}

void ANMaterialAnim::End(GameObjHandle owner)
{
    if (mhTarget != 0 && gpGameObjMgrPtr != nullptr) {
        GOGameObj* target = gpGameObjMgrPtr->GetObj(mhTarget, nullptr, nullptr, GAMEOBJ_ALL, false, false);
        if (target != nullptr) {
            ANMaterialAnimEnd_MsgData message{mhPlaying, mhPlaying >> kHandleIndexBits, owner, mhQueued};
            // While this is set, Play queues instead of starting, so a receiver can choose the
            // follow-up without the Stop below discarding it.
            muiFlags |= kFlagSendingEnd;
            target->SendMessage(kMsgMaterialAnimEnd, &message);
            muiFlags &= ~kFlagSendingEnd;
        }
    }
    // Keeps the queue, which the receiver may just have filled, and resets the times so the
    // follow-up starts at 0. Its first values come with the next update.
    Stop(true, true);
    if (mhQueued == kNoMaterialAnimHandle)
        return;
    muiFlags = muiQueuedFlags;
    mhTarget = mhQueuedTarget;
    mhPlaying = mhQueued;
    ClearQueue();
}
