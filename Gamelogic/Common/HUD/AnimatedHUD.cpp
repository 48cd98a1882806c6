/*
 * Animates position, size, colour and rotation of a HUD element from a single clock. The setters
 * store start and end values and raise flags; AnimUpdate moves the clock through delay, play, loop
 * and return, and AnimSetTime turns the share of time played into values for the tracks whose
 * flags are set. A clock at or below zero means waiting, and crossing zero or the duration is what
 * triggers the notices.
 */
#include "Gamelogic/Common/HUD/AnimatedHUD.h"

#include <algorithm>

#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"

namespace {
constexpr float kHalf = 0.5f;
}

const BXVector4 AnimatedHUD::kOpaqueWhite(1.0f, 1.0f, 1.0f, 1.0f);
const BXVector4 AnimatedHUD::kTransparentWhite(1.0f, 1.0f, 1.0f, 0.0f);
const BXVector4 AnimatedHUD::kOpaqueBlack(0.0f, 0.0f, 0.0f, 1.0f);
const BXVector4 AnimatedHUD::kTransparentBlack(0.0f, 0.0f, 0.0f, 0.0f);

// Sets the clock to zero, past any delay; AnimReset or a loop restart puts it back to -mfDelay so
// that the delay runs.
void AnimatedHUD::AnimSetTiming(float duration, float delay)
{
    mfTime = 0.0f;
    mfDuration = duration;
    mfDelay = delay;
}

void AnimatedHUD::AnimSetTranslation(const BXVector2& start, const BXVector2& end, ResourceHandle curveX,
                                     ResourceHandle curveY)
{
    mvTranslationStart = start;
    mvTranslationEnd = end;
    mahCurves[CURVE_TRANSLATION_X] = curveX;
    mahCurves[CURVE_TRANSLATION_Y] = curveY;
    muiFlags |= kFlagTranslation;
}

void AnimatedHUD::AnimSetScaling(const BXVector2& start, const BXVector2& end, ResourceHandle curveX,
                                 ResourceHandle curveY)
{
    mvSizeStart = start;
    mvSizeEnd = end;
    mahCurves[CURVE_SIZE_X] = curveX;
    mahCurves[CURVE_SIZE_Y] = curveY;
    muiFlags |= kFlagSize;
}

void AnimatedHUD::AnimSetCenteredScaling(const BXVector2& startSize, const BXVector2& endSize, ResourceHandle curveX,
                                         ResourceHandle curveY)
{
    AnimSetScaling(startSize, endSize, curveX, curveY);
    mvCenteringStart = GetPos();
    // Half the growth is taken off the position so the middle stays put: position 100 and size 40
    // growing to 60 end at 90, and 100 + 20 equals 90 + 30. The position is read at this call, so
    // the element must be placed first.
    mvCenteringEnd = mvCenteringStart - (endSize - startSize) * kHalf;
    muiFlags |= kFlagCenteredScaling;
}

void AnimatedHUD::AnimSetColor(const BXVector4& start, const BXVector4& end, ResourceHandle curve, bool alphaOnly)
{
    mvColorStart = start;
    mvColorEnd = end;
    mahCurves[CURVE_COLOR] = curve;
    muiFlags |= kFlagColor;
    if (alphaOnly)
        muiFlags |= kFlagAlphaOnly;
    else
        muiFlags &= ~kFlagAlphaOnly;
}

void AnimatedHUD::AnimSetAlpha(float start, float end, ResourceHandle curve)
{
    // Only the last component is read while kFlagAlphaOnly is set, so the white never reaches the
    // element.
    mvColorStart = BXVector4(1.0f, 1.0f, 1.0f, start);
    mvColorEnd = BXVector4(1.0f, 1.0f, 1.0f, end);
    mahCurves[CURVE_COLOR] = curve;
    muiFlags |= kFlagColor | kFlagAlphaOnly;
}

void AnimatedHUD::AnimSetRotation(float start, float end, ResourceHandle curve)
{
    mfRotationStart = start;
    mfRotationEnd = end;
    mahCurves[CURVE_ROTATION] = curve;
    muiFlags |= kFlagRotation;
}

void AnimatedHUD::AnimSetNotifications(GameObjHandle target, unsigned int value)
{
    mhTarget = target != kNoGameObjHandle ? GLAPIGameObj::GetGameObj(target, nullptr) : kNoGameObjHandle;
    muiValue = value;
}

void AnimatedHUD::AnimReset()
{
    mfTime = -mfDelay;
    // Cleared before AnimSetTime, which reads it, so a ping-pong starts forwards again. Without
    // ping-pong the flag is kept and the tracks run from end to start.
    if (muiFlags & kFlagPingPong)
        muiFlags &= ~kFlagReverse;
    AnimSetTime(0.0f);
}

void AnimatedHUD::Notify(uint32_t id)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhTarget, nullptr, id, &muiValue);
}

void AnimatedHUD::AnimUpdate(float dt)
{
    if (muiFlags & kFlagStopped)
        return;
    // Comparing the clock before and after the step finds the moment it crosses zero or the
    // duration, so a notice goes out once per crossing. Setting the clock back to zero or below
    // makes the start notice go out again.
    const float prev = mfTime;
    mfTime = prev + dt;
    if (mfTime <= 0.0f)
        return;
    // The start notice goes out even without a target: the engine finds no object then.
    if (prev <= 0.0f)
        Notify(kMsgAnimStarted);
    bool ended = false;
    if ((muiFlags & kFlagPingPong) && mfTime > mfDuration) {
        if (muiFlags & kFlagReverse) {
            if (prev <= mfDuration) {
                // With the reverse flag still set, 1.0 means the start values; clearing the flag
                // first would jump to the end values.
                AnimSetTime(1.0f);
                if (mhTarget != kNoGameObjHandle)
                    Notify(kMsgAnimEnded);
            }
            muiFlags &= ~kFlagReverse;
            if (muiFlags & kFlagLoop)
                mfTime = 0.0f;
            return;
        }
        // A step that landed exactly on the end still turns back.
        if ((muiFlags & kFlagLoop) || prev <= mfDuration) {
            muiFlags |= kFlagReverse;
            mfTime = 0.0f;
        } else {
            // The return leg is over and the clock stays past the end, so the test on prev below
            // returns.
            ended = true;
        }
    }
    if (!ended && (muiFlags & kFlagLoop) && mfTime > mfDuration)
        mfTime = -mfDelay;
    // A duration of zero goes straight to the end values, which also keeps the division below from
    // dividing by zero.
    if (mfTime > mfDuration || mfDuration == 0.0f) {
        if (prev > mfDuration)
            return;
        AnimSetTime(1.0f);
        if (mhTarget != kNoGameObjHandle)
            Notify(kMsgAnimEnded);
    } else {
        // A loop restart puts the clock back into the delay: hold the start
        // values there rather than running the tracks backwards past them.
        AnimSetTime(std::max(mfTime, 0.0f) / mfDuration);
    }
}

float AnimatedHUD::Shape(Curve_e curve, float u) const
{
    const ResourceHandle handle = mahCurves[curve];
    if (handle == kNoResourceHandle || gpAPICurve == nullptr)
        return u;
    return gpAPICurve->GetYFromXPercent(handle, u);
}

void AnimatedHUD::AnimSetTime(float t)
{
    // In reverse a t of 0.25 reads the tracks at 0.75.
    const float u = (muiFlags & kFlagReverse) ? 1.0f - t : t;
    if (muiFlags & kFlagTranslation) {
        const float ux = Shape(CURVE_TRANSLATION_X, u);
        const float uy = Shape(CURVE_TRANSLATION_Y, u);
        const BXVector2 span = mvTranslationEnd - mvTranslationStart;
        SetPos(mvTranslationStart.x + span.x * ux, mvTranslationStart.y + span.y * uy);
    }
    if (muiFlags & kFlagSize) {
        const float sx = Shape(CURVE_SIZE_X, u);
        const float sy = Shape(CURVE_SIZE_Y, u);
        const BXVector2 span = mvSizeEnd - mvSizeStart;
        SetSize(BXVector2(mvSizeStart.x + span.x * sx, mvSizeStart.y + span.y * sy));
        if (muiFlags & kFlagCenteredScaling) {
            const BXVector2 shift = mvCenteringEnd - mvCenteringStart;
            // The shift is added to the position the translation above has just set, so that block
            // must come first. Without a translation the stored start is used, as adding to GetPos
            // would pile up the shift on each call.
            const BXVector2 base = (muiFlags & kFlagTranslation) ? GetPos() : mvCenteringStart;
            SetPos(base.x + shift.x * sx, base.y + shift.y * sy);
        }
    }
    if (muiFlags & kFlagColor) {
        const float c = Shape(CURVE_COLOR, u);
        const bool children = (muiFlags & kFlagToChildren) != 0;
        if (muiFlags & kFlagAlphaOnly) {
            const float alpha = mvColorStart.w + (mvColorEnd.w - mvColorStart.w) * c;
            // A curve may go outside 0 to 1, so the alpha is held in range.
            SetAlpha(std::clamp(alpha, 0.0f, 1.0f), children);
        } else {
            SetColor(BXVector4(mvColorStart.x + (mvColorEnd.x - mvColorStart.x) * c,
                               mvColorStart.y + (mvColorEnd.y - mvColorStart.y) * c,
                               mvColorStart.z + (mvColorEnd.z - mvColorStart.z) * c,
                               mvColorStart.w + (mvColorEnd.w - mvColorStart.w) * c),
                     children);
        }
    }
    if (muiFlags & kFlagRotation)
        SetRotation(mfRotationStart + (mfRotationEnd - mfRotationStart) * Shape(CURVE_ROTATION, u));
}
