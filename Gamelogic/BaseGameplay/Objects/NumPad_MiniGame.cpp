/*
 * Plays a keypad puzzle on the MiniGame frame: the digits of a code flash on the key objects one
 * by one, then the player types them back. BeginMiniGame starts STATE_SHOWSEQUENCE, which passes
 * to STATE_ACTIVE, and HandleInput judges the entry once it is as long as the code. A right code
 * leads to STATE_SUCCESS, a wrong one to the sequence again after a delay. While muiTimer is set,
 * input and quitting are ignored.
 */
#include "Gamelogic/BaseGameplay/Objects/NumPad_MiniGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {
constexpr float kNumPadColourScale = 255.0f;
constexpr uint32_t kNumPadColourChannels = 4;
constexpr uint32_t kNumPadBitsPerChannel = 8;
constexpr uint8_t kNumPadOpaque = 255;
constexpr uint8_t kNumPadGreen = 128;
constexpr char16_t kNumPadBlank = u' ';
// Room for a formatted digit and its end mark.
constexpr size_t kNumPadDigitText = 16;

// A colour channel in 0..1 as a byte; out-of-range and NaN values saturate.
uint32_t NumPadChannel(float value)
{
    const float scaled = value * kNumPadColourScale;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
    // 0. A value of 0.5 gives 127.5, cut to 127.
    if (!(scaled > 0.0f))
        return 0;
    return static_cast<uint32_t>(std::min(scaled, kNumPadColourScale));
}
} // namespace

BaseObject* GLInstanciateNumPad_MiniGame(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<NumPad_MiniGame>(args, first, second);
}

NumPad_MiniGame::NumPad_MiniGame(const BaseArgs* args) : MiniGame(NUMPAD_STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&NumPad_MiniGame::UpdateActive),
               static_cast<TransitionFn>(&NumPad_MiniGame::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SHOWSEQUENCE, static_cast<StepFn>(&NumPad_MiniGame::UpdateShowSequence),
               static_cast<TransitionFn>(&NumPad_MiniGame::EnterShowSequence), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Keys that Init does not fill keep the empty handle, which Send ignores.
    std::fill(std::begin(mahKeys), std::end(mahKeys), kNoGameObjHandle);
}

void NumPad_MiniGame::Init()
{
    MiniGame::Init();
    mpParams = FindParamBlock(kBlockName, kFirstBlock);
    const uint32_t none = HUD::kNoWindow;
    mRoot.Init(mpParams != nullptr ? mpParams->ReadField<uint32_t>(kBlockRootWindow, none) : none);
    mDisplay.Init(mpParams != nullptr ? mpParams->ReadField<uint32_t>(kBlockDisplay, none) : none);
    mDisplayFrame = mDisplay.IsValid() ? mDisplay.GetParent() : HUD();
    if (mpParams != nullptr) {
        const GLArgArray<uint32_t>& keys = GLArgArray<uint32_t>::At(*mpParams, kBlockKeyObjects);
        // Extra names in the list are dropped, since mahKeys has room for kKeyCount handles.
        const unsigned count = std::min<unsigned>(keys.GetCount(*mpParams), kKeyCount);
        for (unsigned i = 0; i < count; ++i)
            mahKeys[i] = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, keys.Get(i));
    }
    const BaseArgs* timing = FindParamBlock(kBlockName, kSecondBlock);
    if (timing == nullptr)
        return;
    mfFlashTime = timing->ReadField<float>(kBlockFlashTime, 0.0f);
    muiFlashColour = 0;
    for (uint32_t i = 0; i < kNumPadColourChannels; ++i) {
        const float channel = timing->ReadField<float>(kBlockFlashColour + i * sizeof(float), 0.0f);
        // The first channel lands in the lowest byte and each later one 8 bits higher, so channels
        // 1, 0, 0, 1 pack to 0xFF0000FF.
        muiFlashColour |= NumPadChannel(channel) << (i * kNumPadBitsPerChannel);
    }
    mfIdleTimeout = timing->ReadField<float>(kBlockIdleTimeout, 0.0f);
    mfFlashGap = timing->ReadField<float>(kBlockFlashGap, 0.0f);
}

// Digit index of the code; a code may hold any value, and one past the keys
// flashes nothing and never matches a key.
uint32_t NumPad_MiniGame::CodeDigit(uint32_t index) const
{
    const BaseArgs* args = GetArgs();
    // kKeyCount is one past the last key index, so callers read it as no key.
    if (args == nullptr)
        return kKeyCount;
    return GLArgArray<uint32_t>::At(*args, kArgCode).Get(*args, index, kKeyCount);
}

uint32_t NumPad_MiniGame::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgTimer)
        return MiniGame::HandleMessage(id, data);
    // A timer message that arrives with no timer pending is swallowed without effect.
    if (data != nullptr && muiTimer != kNoTimer) {
        GOTimer::Message message;
        std::memcpy(&message, data, sizeof(message));
        HandleTimer(message.id);
    }
    return 1;
}

void NumPad_MiniGame::HandleTimer(uint32_t userValue)
{
    BU_ASSERT(muiTimer != kNoTimer, "numpad timer fired with none running");
    if (userValue == kTimerSuccess) {
        FireActions(kArgOnSuccess);
        // EndMiniGame receives this flag after the fade-out, so a right code counts as a win from
        // this point on.
        mbSucceeded = true;
        ResetSequence();
    } else if (userValue == kTimerWrong) {
        FireActions(kArgOnReset);
        ResetSequence();
        SetNextState(STATE_SHOWSEQUENCE, kExecutingSlot);
    }
    // Cleared last, and this opens the game to input and quitting again.
    muiTimer = kNoTimer;
}

void NumPad_MiniGame::PrepareMiniGame(GameObjHandle* starter)
{
    MiniGame::PrepareMiniGame(starter);
    SetFrameColour(0, 0, 0);
    FireActions(kArgOnPrepare);
}

void NumPad_MiniGame::BeginMiniGame()
{
    MiniGame::BeginMiniGame();
    SetNextState(STATE_SHOWSEQUENCE, kExecutingSlot);
    for (GameObjHandle key : mahKeys)
        Send(key, kMsgButtonsOn, nullptr);
    ResetSequence();
    const BaseArgs* args = GetArgs();
    const unsigned digits = args != nullptr ? GLArgArray<uint32_t>::At(*args, kArgCode).GetCount(*args) : 0;
    // Capped at kMaxDigits because maText is written up to this length. A code of length 0 still
    // reaches STATE_ACTIVE, but HandleInput then accepts nothing.
    mucLength = static_cast<uint8_t>(std::min<unsigned>(digits, kMaxDigits));
}

void NumPad_MiniGame::EndMiniGame(bool won)
{
    for (GameObjHandle key : mahKeys)
        Send(key, kMsgButtonsOff, nullptr);
    ResetSequence();
    MiniGame::EndMiniGame(won);
}

void NumPad_MiniGame::ResetSequence()
{
    mbCorrect = true;
    mucTyped = 0;
    // Blanks fill the display, and the end mark at kMaxDigits keeps ShowText's scan inside the
    // text.
    std::fill(maText, maText + kMaxDigits, kNumPadBlank);
    maText[kMaxDigits] = 0;
    ShowText();
    SetFrameColour(0, 0, 0);
}

void NumPad_MiniGame::ShowText()
{
    unsigned length = 0;
    while (length < kMaxDigits && maText[length] != 0)
        ++length;
    mDisplay.SetString(maText, length);
}

void NumPad_MiniGame::SetFrameColour(uint8_t red, uint8_t green, uint8_t blue)
{
    mDisplayFrame.SetColor(RGBA(red, green, blue, kNumPadOpaque), false);
}

void NumPad_MiniGame::EnterShowSequence(uint32_t)
{
    mfElapsed = 0.0f;
    muiShown = 0;
}

void NumPad_MiniGame::UpdateShowSequence(float dt)
{
    mfElapsed += dt;
    // Each step waits for flash plus gap, the first one included. With 0.5 s and 0.25 s, a
    // two-digit code flashes at about 0.75 s and 1.5 s, and play opens at about 2.25 s, so the
    // last flash has ended by then.
    if (mfElapsed < mfFlashTime + mfFlashGap)
        return;
    if (muiShown >= mucLength) {
        SetNextState(STATE_ACTIVE, kExecutingSlot);
        return;
    }
    const uint32_t digit = CodeDigit(muiShown);
    // A digit without a key flashes nothing but still takes its turn, so the rhythm shows the gap.
    if (digit < kKeyCount) {
        Flash_MsgData flash{muiFlashColour, mfFlashTime};
        Send(mahKeys[digit], kMsgFlash, &flash);
    }
    ++muiShown;
    mfElapsed = 0.0f;
}

void NumPad_MiniGame::EnterActive(uint32_t)
{
    mfElapsed = 0.0f;
}

void NumPad_MiniGame::UpdateActive(float dt)
{
    mfElapsed += dt;
    // An idle timeout of 0 turns the replay off. Otherwise the sequence is shown again, and each
    // accepted key press restarts the wait.
    if (mfIdleTimeout != 0.0f && mfElapsed >= mfIdleTimeout) {
        SetNextState(STATE_SHOWSEQUENCE, kExecutingSlot);
        return;
    }
    if (muiTimer != kNoTimer || !IsMenuBackDown())
        return;
    FireActions(kArgOnQuit);
    mbSucceeded = false;
    SetNextState(STATE_FADEOUT, kExecutingSlot);
}

void NumPad_MiniGame::HandleInput(unsigned int code)
{
    // Without a code there is nothing to type.
    if (muiTimer != kNoTimer || GetCurrentState(0) != STATE_ACTIVE || mucTyped >= mucLength)
        return;
    mfElapsed = 0.0f;
    // A digit with no key in the code can never be typed right.
    const uint32_t expected = CodeDigit(mucTyped);
    // One wrong digit spoils the whole entry, but the player learns of it only after the last
    // digit.
    if (mbCorrect && (expected >= kKeyCount || code != expected))
        mbCorrect = false;
    char digits[kNumPadDigitText];
    std::snprintf(digits, sizeof(digits), "%i", static_cast<int>(code));
    BU_ASSERT(mucTyped < kMaxDigits, "typed digit past the display");
    // Only the first character is shown, so code 12 would appear as 1 although the comparison
    // above used the full value.
    maText[mucTyped] = static_cast<char16_t>(digits[0]);
    ++mucTyped;
    // Ends the text after the typed digits, replacing the blanks from ResetSequence. At full
    // length this is index kMaxDigits, the slot kept for the end mark.
    maText[mucTyped] = 0;
    ShowText();
    if (mucTyped < mucLength)
        return;
    if (mbCorrect) {
        SetFrameColour(0, kNumPadGreen, 0);
        // The timer runs alongside the success state; HandleTimer sets mbSucceeded when it fires.
        muiTimer = StartTimer(kTimerSuccess, kSuccessDelay);
        FireActions(kArgOnComplete);
        SetNextState(STATE_SUCCESS, kExecutingSlot);
        return;
    }
    SetFrameColour(kNumPadOpaque, 0, 0);
    muiTimer = StartTimer(kTimerWrong, kWrongDelay);
    FireActions(kArgOnWrongCode);
    // Leaves the play states until the timer fires and HandleTimer requests the sequence again, so
    // the red frame stays up for kWrongDelay.
    SetNextState(kFirstSpecialState, kExecutingSlot);
}
