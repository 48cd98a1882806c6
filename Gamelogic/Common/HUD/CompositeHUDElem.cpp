/*
 * Applies show, fade, move, rotate, resize and content changes to one HUD window, at once or
 * spread over later updates. Messages enter through HandleMessage and actions through
 * HandleAction, which translates them to message ids; both can end in Dispatch, where the window
 * CRC decides whether this element is meant. An animated change stores its target and sets a bit
 * in mucAnimFlags, and Update steps it until the bit clears. These changes are bracketed by
 * SignalActive and SignalInactive, and the second stays silent while a bit is set, so the owner
 * hears of inactivity once the last animation has ended.
 */
#include "Gamelogic/Common/HUD/CompositeHUDElem.h"

#include <cstring>
#include <limits>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"

namespace {

// Argument offsets shared by the messages and actions that name a window.
constexpr size_t kOffCRC = 12;
constexpr size_t kOffTextureCRC = 16; // the texture message names its window here
// The meaning of these four slots depends on the message: a move holds x, y, animate, time and a
// resize width, height, animate, time, while fade and rotate have the animate word second and the
// time third.
constexpr size_t kOffArg0 = 16;
constexpr size_t kOffArg1 = 20;
constexpr size_t kOffArg2 = 24;
constexpr size_t kOffArg3 = 28;
constexpr size_t kOffTextureClear = 12;
constexpr size_t kOffTextureName = 20;
// Scale message: factor, time, animate byte.
constexpr size_t kOffScaleFactor = 0;
constexpr size_t kOffScaleTime = 4;
constexpr size_t kOffScaleAnimate = 8;
// Colour message: four floats.
constexpr size_t kOffColorX = 0;
constexpr size_t kOffColorY = 4;
constexpr size_t kOffColorZ = 8;
constexpr size_t kOffColorW = 12;
constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();

// Reads a field of a payload that is at least size bytes long; 0 past its end.
template <class T>
T Field(const uint8_t* args, size_t size, size_t offset)
{
    T value{};
    // Testing the offset first keeps size - offset from wrapping. With size 16 and offset 16, 4 <=
    // 0 fails and the result is 0.
    if (args != nullptr && offset <= size && sizeof(T) <= size - offset)
        std::memcpy(&value, args + offset, sizeof(T));
    return value;
}

// Without an engine the delta is 0, so timed animations stand still, though one with a time of 0
// still finishes.
float UnscaledDelta()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

// The message an action stands for; 0 for an action elements do not know.
uint32_t MessageOfAction(uint32_t action)
{
    switch (action) {
    case CompositeHUDElem::kActVisible:
        return CompositeHUDElem::kMsgShowHUD;
    case CompositeHUDElem::kActText:
        return CompositeHUDElem::kMsgSetText;
    case CompositeHUDElem::kActTexture:
        return CompositeHUDElem::kMsgSetTexture;
    case CompositeHUDElem::kAct3DObject:
        return CompositeHUDElem::kMsg3DObject;
    case CompositeHUDElem::kActFade:
        return CompositeHUDElem::kMsgFadeHUD;
    case CompositeHUDElem::kActMove:
        return CompositeHUDElem::kMsgMoveHUD;
    case CompositeHUDElem::kActRotate:
        return CompositeHUDElem::kMsgRotateHUD;
    case CompositeHUDElem::kActResize:
        return CompositeHUDElem::kMsgResizeHUD;
    default:
        return 0;
    }
}

} // namespace

CompositeHUDElem::CompositeHUDElem(unsigned int windowCrc, unsigned int index, GameObjHandle owner,
                                   const ActionList* show, const ActionList* hide, const BaseArgs* record)
    : mHud(windowCrc), mpShowActions(show), mpHideActions(hide), muiIndex(index), mhOwner(owner), mpRecord(record)
{
    // Kept as the reference for later scale messages and fades. A factor applies to this size and
    // not to the current one, so 2 followed by 1 ends at the original size. The window must
    // therefore have its full size and alpha when the element is created.
    mfBaseWidth = mHud.GetWidth();
    mfBaseHeight = mHud.GetHeight();
    mfFullAlpha = mHud.GetAlpha();
}

uint32_t CompositeHUDElem::GetHUDCRC() const
{
    return gpAPIHUD != nullptr && mHud.IsValid() ? gpAPIHUD->GetHudCRC(mHud.GetHandle()) : kNoCRC;
}

// The lists and the record are held as plain pointers, so they must stay alive for as long as the
// element can send them.
void CompositeHUDElem::SendList(const ActionList* list) const
{
    if (list == nullptr)
        return;
    if (mpRecord != nullptr)
        TriggerUtil::SendActions(*mpRecord, *list, nullptr, TriggerDebugInfo{});
    else
        TriggerUtil::SendActions(*list, nullptr, TriggerDebugInfo{});
}

void CompositeHUDElem::ShowComposite(bool show) const
{
    // Show-or-hide payload: 12 show, 16 elements too.
    uint32_t payload[5] = {0, 0, 0, show ? 1u : 0u, 0};
    if (gpAPILogic != nullptr && mhOwner != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhOwner, nullptr, kMsgCompositeShowOrHide, payload);
}

void CompositeHUDElem::SignalActive()
{
    if (gpAPILogic != nullptr && mhOwner != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhOwner, nullptr, kMsgSignalActive, &muiIndex);
}

void CompositeHUDElem::SignalInactive()
{
    // A running animation keeps the element active, so the setters can call this unconditionally
    // after starting one; Update sends the signal when the last bit is gone.
    if (mucAnimFlags != 0)
        return;
    if (gpAPILogic != nullptr && mhOwner != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhOwner, nullptr, kMsgSignalInactive, &muiIndex);
}

uint32_t CompositeHUDElem::HandleMessage(unsigned int id, void* payload)
{
    const auto* args = static_cast<const uint8_t*>(payload);
    switch (id) {
    case kMsgShow:
        CustomOnShow();
        return 1;
    case kMsgHide:
        CustomOnHide();
        return 1;
    case kMsgScale: {
        // Messages come without a length, so kUnbounded lets the range check in Field pass and the
        // sender must supply the whole payload.
        const float factor = Field<float>(args, kUnbounded, kOffScaleFactor);
        const float time = Field<float>(args, kUnbounded, kOffScaleTime);
        // A negative factor or time is refused with 0. A factor of 0 is accepted and gives a
        // window of size 0.
        if (args == nullptr || factor < 0.0f || time < 0.0f)
            return 0;
        const bool animate = Field<uint8_t>(args, kUnbounded, kOffScaleAnimate) != 0;
        ResizeHUD(factor * mfBaseWidth, factor * mfBaseHeight, time, animate);
        return 1;
    }
    case kMsgColor:
        if (args != nullptr)
            mHud.SetColor(
                BXVector4(Field<float>(args, kUnbounded, kOffColorX), Field<float>(args, kUnbounded, kOffColorY),
                          Field<float>(args, kUnbounded, kOffColorZ), Field<float>(args, kUnbounded, kOffColorW)),
                false);
        return 1;
    case kMsgSetFormattedText: {
        if (payload == nullptr)
            return 1;
        const auto* msg = static_cast<const CompositeSetFormattedTextMsg*>(payload);
        if (msg->muiWindowCRC != GetHUDCRC())
            return 1;
        SignalActive();
        // The clear byte wins over a text, and a null text clears as well.
        if (msg->mbClear != 0 || msg->mpText == nullptr)
            mHud.ClearText();
        else
            mHud.SetString(msg->mpText, msg->muiLength);
        SignalInactive();
        return 1;
    }
    case kMsgDoAction:
        // Goes through the virtual HandleAction, so an override in a derived element sees the
        // action first.
        return HandleAction(static_cast<const ActionContext*>(payload));
    default:
        return Dispatch(id, args, kUnbounded);
    }
}

uint32_t CompositeHUDElem::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    const uint32_t id = MessageOfAction(action->muiTypeId);
    if (id == 0)
        return 0;
    // The offsets count from the start of the action record itself, and muiSize bounds them. A
    // fade action of 24 bytes has its animate word at 20 but no time at 24, which then reads as 0
    // and ends the fade on the first update.
    return Dispatch(id, reinterpret_cast<const uint8_t*>(action), action->muiSize);
}

uint32_t CompositeHUDElem::Dispatch(uint32_t id, const uint8_t* args, size_t size)
{
    // Ids are sorted out before the payload is looked at: 0 means the id is not known here, while
    // a known id gives 1 even if the payload is null or names another window.
    switch (id) {
    case kMsgShowHUD:
    case kMsgFadeHUD:
    case kMsgMoveHUD:
    case kMsgRotateHUD:
    case kMsgResizeHUD:
    case kMsgSetText:
    case kMsgSetTexture:
    case kMsg3DObject:
        break;
    default:
        return 0;
    }
    if (args == nullptr)
        return 1;
    const size_t crcAt = id == kMsgSetTexture ? kOffTextureCRC : kOffCRC;
    if (Field<uint32_t>(args, size, crcAt) != GetHUDCRC())
        return 1;
    switch (id) {
    case kMsgShowHUD:
        ShowHUD(Field<uint32_t>(args, size, kOffArg0) != 0);
        break;
    case kMsgFadeHUD:
        FadeHUD(Field<uint32_t>(args, size, kOffArg0) != 0, Field<float>(args, size, kOffArg2),
                Field<uint32_t>(args, size, kOffArg1) != 0);
        break;
    case kMsgMoveHUD:
        MoveHUD(Field<float>(args, size, kOffArg0), Field<float>(args, size, kOffArg1),
                Field<float>(args, size, kOffArg3), Field<uint32_t>(args, size, kOffArg2) != 0);
        break;
    case kMsgRotateHUD:
        RotateHUD(Field<float>(args, size, kOffArg0), Field<float>(args, size, kOffArg2),
                  Field<uint32_t>(args, size, kOffArg1) != 0);
        break;
    case kMsgResizeHUD:
        ResizeHUD(Field<float>(args, size, kOffArg0), Field<float>(args, size, kOffArg1),
                  Field<float>(args, size, kOffArg3), Field<uint32_t>(args, size, kOffArg2) != 0);
        break;
    case kMsgSetText:
        SetTextContent(Field<uint32_t>(args, size, kOffArg1), Field<uint32_t>(args, size, kOffArg0) != 0);
        break;
    case kMsgSetTexture:
        SetTextureContent(Field<uint32_t>(args, size, kOffTextureName),
                          Field<uint32_t>(args, size, kOffTextureClear) != 0);
        break;
    case kMsg3DObject:
        Set3DObjectContent(Field<uint32_t>(args, size, kOffArg0), Field<uint32_t>(args, size, kOffArg1) != 0);
        break;
    default:
        break;
    }
    return 1;
}

void CompositeHUDElem::SetTextContent(uint32_t crc, bool clear)
{
    SignalActive();
    if (clear || crc == kNoCRC) {
        mHud.ClearText();
    } else if (gpAPIHUD != nullptr) {
        const StringHandle text = gpAPIHUD->FindStringFromCRC(crc);
        // Both 0 and 0xFFFFFFFF count as no string; the window then keeps the text it had.
        if (text != 0 && text != 0xFFFFFFFFu)
            mHud.SetText(text);
    }
    SignalInactive();
}

void CompositeHUDElem::SetTextureContent(uint32_t crc, bool clear)
{
    SignalActive();
    if (!clear && crc != kNoCRC)
        mHud.SetTexture(GLAPIResource::FindResourceFromCRC(CM_RESOURCE_TEXTURE, crc));
    else
        mHud.ClearTexture();
    SignalInactive();
}

void CompositeHUDElem::Set3DObjectContent(uint32_t crc, bool clear)
{
    SignalActive();
    // Looked up before the branch because clearing needs the object's handle too.
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, crc);
    if (!clear && crc != kNoCRC)
        mHud.Set3DObject(object);
    else
        mHud.Clear3DObject(object);
    SignalInactive();
}

// The parameter is ignored in favour of the engine's clamped delta. Several animations can run in
// the same update, each clearing its own bit, and the inactive signal waits until none is left.
void CompositeHUDElem::Update(float)
{
    const float dt = UnscaledDelta();
    if ((mucAnimFlags & kAnimFade) != 0)
        UpdateFade(dt);
    if ((mucAnimFlags & kAnimMove) != 0)
        UpdateMove(dt);
    if ((mucAnimFlags & kAnimRotate) != 0)
        UpdateRotate(dt);
    if ((mucAnimFlags & kAnimResize) != 0)
        UpdateResize(dt);
    if (mucAnimFlags == 0)
        SignalInactive();
}

void CompositeHUDElem::FadeHUD(bool in, float time, bool animate)
{
    SignalActive();
    if (animate) {
        mbFadeIn = in;
        mfFadeTime = time;
        const float alpha = mHud.GetAlpha();
        if (in) {
            if (mHud.IsVisible()) {
                // Starts the timer part way so that a visible window does not jump: with a full
                // alpha of 1, a current alpha of 0.5 and a time of 2, the timer starts at 1 and
                // the fade needs one more second.
                mfFadeTimer = time * alpha;
            } else {
                mHud.SetAlpha(0.0f, false);
                mfFadeTimer = 0.0f;
            }
        } else {
            // A fade out counts down from the present alpha, which may be lower than full if a
            // fade in was interrupted.
            mfFadeOutStartAlpha = alpha;
            mfFadeTimer = 0.0f;
        }
        mucAnimFlags |= kAnimFade;
        SendList(mpShowActions);
    } else {
        // An instant fade sends neither the show nor the hide actions.
        mHud.SetAlpha(in ? mfFullAlpha : 0.0f, false);
    }
    SignalInactive();
}

// Both directions change alpha by mfFullAlpha per mfFadeTime. A fade out that starts at 0.5 with a
// full alpha of 1 and a time of 2 is therefore over after one second, not two.
void CompositeHUDElem::UpdateFade(float dt)
{
    mfFadeTimer += dt;
    // A zero fade time ends the fade at once.
    float v = mfFadeTime > 0.0f ? mfFadeTimer / mfFadeTime * mfFullAlpha : mfFullAlpha;
    if (mbFadeIn) {
        if (v >= mfFullAlpha) {
            v = mfFullAlpha;
            mucAnimFlags &= static_cast<uint8_t>(~kAnimFade);
        }
    } else {
        v = mfFadeOutStartAlpha - v;
        if (v <= 0.0f) {
            v = 0.0f;
            // Cleared before the hide actions go out, so that a fade they might start on this
            // element keeps its bit.
            mucAnimFlags &= static_cast<uint8_t>(~kAnimFade);
            SendList(mpHideActions);
        }
    }
    mHud.SetAlpha(v, false);
}

void CompositeHUDElem::MoveHUD(float x, float y, float time, bool animate)
{
    SignalActive();
    if (animate) {
        mfMoveTargetX = x;
        mfMoveTargetY = y;
        mfMoveTime = time;
        mucAnimFlags |= kAnimMove;
    } else {
        mHud.SetPos(x, y);
    }
    SignalInactive();
}

namespace {

// One axis of a move: step towards target, stopping on it; true once there.
bool StepAxis(float& value, float target, float step)
{
    // Clamping on the side the value came from prevents overshoot and makes the final equality
    // test exact.
    if (value > target) {
        value -= step;
        if (value <= target)
            value = target;
    } else if (value < target) {
        value += step;
        if (value >= target)
            value = target;
    }
    return value == target;
}

} // namespace

void CompositeHUDElem::UpdateMove(float dt)
{
    BURect rect = mHud.GetSizeAndPos();
    // A zero move time arrives at once.
    const float step = mfMoveTime > 0.0f ? dt / mfMoveTime : std::numeric_limits<float>::max();
    const bool xDone = StepAxis(rect.mX, mfMoveTargetX, step);
    const bool yDone = StepAxis(rect.mY, mfMoveTargetY, step);
    mHud.SetSizeAndPos(rect);
    if (xDone && yDone)
        mucAnimFlags &= static_cast<uint8_t>(~kAnimMove);
}

// A turn count of 1 is a full circle. Animated, it is relative to the present angle; otherwise it
// sets the angle itself.
void CompositeHUDElem::RotateHUD(float turns, float time, bool animate)
{
    SignalActive();
    const float angle = turns * kTwoPi;
    if (animate) {
        // A turn requested while another runs is added to the pending target, so none of the first
        // is lost: a quarter turn followed by another ends half a turn from the start. The newer
        // time then applies to all that remains.
        if ((mucAnimFlags & kAnimRotate) != 0)
            mfRotationTarget += angle;
        else
            mfRotationTarget = mHud.GetRotation() + angle;
        mfRotationTime = time;
        mucAnimFlags |= kAnimRotate;
    } else {
        mHud.SetRotation(angle);
    }
    SignalInactive();
}

void CompositeHUDElem::UpdateRotate(float dt)
{
    const float current = mHud.GetRotation();
    // The rotation time is that of a full turn, so a quarter turn with a time of 4 takes one
    // second.
    const float step = mfRotationTime > 0.0f ? dt * kTwoPi / mfRotationTime : std::numeric_limits<float>::max();
    float r;
    bool finished;
    // The side on which the target lies gives the direction, so negative turns run backwards. A
    // target equal to the current angle takes the other branch and finishes at once.
    if (mfRotationTarget < current) {
        r = current - step;
        finished = r <= mfRotationTarget;
    } else {
        r = current + step;
        finished = r >= mfRotationTarget;
    }
    if (finished) {
        r = mfRotationTarget;
        mucAnimFlags &= static_cast<uint8_t>(~kAnimRotate);
    }
    mHud.SetRotation(r);
}

void CompositeHUDElem::ResizeHUD(float width, float height, float time, bool animate)
{
    SignalActive();
    if (animate) {
        // The start size is kept because each step is a share of the whole distance. A resize
        // begun during another one starts from the size reached so far.
        mfResizeStartW = mHud.GetWidth();
        mfResizeStartH = mHud.GetHeight();
        mfResizeTargetW = width;
        mfResizeTargetH = height;
        mfResizeTime = time;
        mucAnimFlags |= kAnimResize;
    } else {
        mHud.SetWidth(width);
        mHud.SetHeight(height);
    }
    SignalInactive();
}

namespace {

// One dimension of a resize, linear from start to target over time; true once there.
bool StepSize(float& value, float start, float target, float dt, float time)
{
    if (value == target)
        return true;
    // Going from 100 to 50 in 2 seconds with a delta of 0.5 gives a fraction of 0.25 and a step of
    // 12.5, so four updates reach the target. A time of 0 covers the distance in one step.
    const float fraction = time > 0.0f ? dt / time : 1.0f;
    if (value > target) {
        value -= fraction * (start - target);
        // The second test catches a value that is above the target although the start was not, as
        // when the size was changed from elsewhere. The step would then be zero or lead away from
        // the target, so the value snaps to it.
        if (value <= target || !(start > target)) {
            value = target;
            return true;
        }
    } else {
        value += fraction * (target - start);
        if (value >= target || !(target > start)) {
            value = target;
            return true;
        }
    }
    return false;
}

} // namespace

void CompositeHUDElem::UpdateResize(float dt)
{
    float w = mHud.GetWidth();
    float h = mHud.GetHeight();
    // Taken before the steps, which alter w and h, so that a dimension already at its target is
    // not written again.
    const bool wAlready = w == mfResizeTargetW;
    const bool hAlready = h == mfResizeTargetH;
    const bool wDone = StepSize(w, mfResizeStartW, mfResizeTargetW, dt, mfResizeTime);
    const bool hDone = StepSize(h, mfResizeStartH, mfResizeTargetH, dt, mfResizeTime);
    if (!wAlready)
        mHud.SetWidth(w);
    if (!hAlready)
        mHud.SetHeight(h);
    if (wDone && hDone)
        mucAnimFlags &= static_cast<uint8_t>(~kAnimResize);
}

void CompositeHUDElem::ShowHUD(bool show)
{
    SignalActive();
    mHud.SetVisible(show);
    // The list goes out on every call, even if the window already had the requested visibility.
    SendList(show ? mpShowActions : mpHideActions);
    SignalInactive();
}
