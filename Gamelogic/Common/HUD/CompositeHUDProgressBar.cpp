/*
 * Turns a value into the width or height of a window, as a fraction of the size it had at
 * creation, and sends action lists at the two ends of the range. HandleMessage takes the bar's own
 * messages and leaves the rest to the base element; SetValue clamps the value and hands the size,
 * and for an anchored bar the position, to the base's resize and move, which also animate them.
 */
#include "Gamelogic/Common/HUD/CompositeHUDProgressBar.h"

#include <cmath>
#include <cstring>

namespace {

constexpr size_t kOffCRC = 12;
constexpr size_t kOffMaximum = 12;
// The set-maximum message has its value before the CRC, the reverse of the other two.
constexpr size_t kOffMaximumCRC = 16;
constexpr size_t kOffValue = 16;
constexpr size_t kOffTime = 20;
constexpr size_t kOffAnimate = 24;
constexpr size_t kOffSize = 16;

template <class T>
T Read(const void* payload, size_t offset)
{
    // Needs a non-null payload that covers the field; HandleMessage tests for null before the
    // first read.
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(payload) + offset, sizeof(T));
    return value;
}

} // namespace

CompositeHUDProgressBar::CompositeHUDProgressBar(unsigned int windowCrc, unsigned int index, GameObjHandle owner,
                                                 const ActionList* show, const ActionList* hide,
                                                 const ActionList* atMaximum, const ActionList* atZero,
                                                 const ActionList* leftMaximum, const ActionList* leftZero,
                                                 float maximum, bool vertical, bool anchored, const BaseArgs* record)
    : CompositeHUDElem(windowCrc, index, owner, show, hide, record), mpAtMaximum(atMaximum), mpAtZero(atZero),
      mpLeftMaximum(leftMaximum), mpLeftZero(leftZero), mBaseRect(mHud.GetSizeAndPos()), mbVertical(vertical),
      mbAnchored(anchored), mfMaximum(maximum)
{}

uint32_t CompositeHUDProgressBar::HandleMessage(unsigned int id, void* payload)
{
    if (payload == nullptr || (id != kMsgSetMaximum && id != kMsgSetValue && id != kMsgSetSize))
        return CompositeHUDElem::HandleMessage(id, payload);
    const uint32_t crc = Read<uint32_t>(payload, id == kMsgSetMaximum ? kOffMaximumCRC : kOffCRC);
    // Addressed to another window: ignored, but known.
    if (crc != GetHUDCRC())
        return 1;
    switch (id) {
    case kMsgSetMaximum:
        // Neither resizes the bar nor sends actions; the new maximum shows with the next SetValue.
        mfMaximum = Read<float>(payload, kOffMaximum);
        break;
    case kMsgSetValue:
        SetValue(Read<float>(payload, kOffValue), Read<float>(payload, kOffTime),
                 Read<uint32_t>(payload, kOffAnimate) != 0);
        break;
    default:
        // Writes the window directly and leaves mBaseRect and mfValue alone, so the next SetValue
        // sizes the bar from its full size again.
        if (mbVertical)
            mHud.SetHeight(Read<float>(payload, kOffSize));
        else
            mHud.SetWidth(Read<float>(payload, kOffSize));
        break;
    }
    return 1;
}

void CompositeHUDProgressBar::SetValue(float value, float time, bool animate)
{
    // Both must be taken before mfValue changes, as the leave actions depend on the old value.
    const bool wasAtMaximum = std::fabs(mfMaximum - mfValue) < kEndTolerance;
    const bool wasAtZero = std::fabs(mfValue) < kEndTolerance;
    float v = value;
    if (v > mfMaximum)
        v = mfMaximum;
    // Comes after the upper limit so that a negative maximum still ends in 0.
    if (v < 0.0f)
        v = 0.0f;
    mfValue = v;

    // Without a positive maximum the bar is empty rather than NaN-sized.
    const float fraction = mfMaximum > 0.0f ? v / mfMaximum : 0.0f;
    float width = mBaseRect.mWidth;
    float height = mBaseRect.mHeight;
    if (mbVertical)
        height = fraction * mBaseRect.mHeight;
    else
        width = fraction * mBaseRect.mWidth;
    // Shifts the window so its far edge stays put. With x 10, width 400 and a value of 50 out of
    // 200, the width becomes 100 and x 310, which keeps the edge at 410.
    if (mbAnchored) {
        if (mbVertical)
            MoveHUD(mBaseRect.mX, mBaseRect.mY + mBaseRect.mHeight - height, time, animate);
        else
            MoveHUD(mBaseRect.mX + mBaseRect.mWidth - width, mBaseRect.mY, time, animate);
    }
    ResizeHUD(width, height, time, animate);

    // The lists go out at once, even if the resize is animated. Those for being at an end repeat
    // with each call that ends there, those for leaving it go out on the change. With a maximum of
    // 0, both ends are reached together.
    if (std::fabs(mfValue - mfMaximum) < kEndTolerance)
        SendList(mpAtMaximum);
    else if (wasAtMaximum)
        SendList(mpLeftMaximum);
    if (mfValue < kEndTolerance)
        SendList(mpAtZero);
    else if (wasAtZero)
        SendList(mpLeftZero);
}
