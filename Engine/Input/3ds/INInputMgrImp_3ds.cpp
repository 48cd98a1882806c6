/*
 * Samples the 3DS input devices once per update into a flat array of floats for pad 0, keeping the
 * previous frame's values beside it. Both arrays live in one allocated block, which the
 * constructor publishes through the base class's table pointers; without the block, updates read
 * nothing. Each update saves the old values, clears the current ones and lets the device readers
 * fill their own slots, with the debug pad last because it can overlay the console's slots. The
 * gyroscope is the exception: its sample is kept as a status of its own.
 */
#include "Engine/Input/3ds/INInputMgrImp.h"

#include <cstring>
#include <new>

#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Memory/MMNode.h"

// Shared by all instances. It changes only on a successful read, so it holds the last good sample
// when the panel gives none.
nn::hid::TouchPanelStatus INInputMgrImp::sLastTouchPanelStatus;
bool INInputMgrImp::bDebugHack = false;

namespace {

// Console pad hold bits.
constexpr uint32_t kPadA = 1u << 0;
constexpr uint32_t kPadB = 1u << 1;
constexpr uint32_t kPadSelect = 1u << 2;
constexpr uint32_t kPadStart = 1u << 3;
constexpr uint32_t kPadRight = 1u << 4;
constexpr uint32_t kPadLeft = 1u << 5;
constexpr uint32_t kPadUp = 1u << 6;
constexpr uint32_t kPadDown = 1u << 7;
constexpr uint32_t kPadR = 1u << 8;
constexpr uint32_t kPadL = 1u << 9;
constexpr uint32_t kPadX = 1u << 10;
constexpr uint32_t kPadY = 1u << 11;

// Debug pad hold bits.
constexpr uint32_t kDebugUp = 0x1;
constexpr uint32_t kDebugLeft = 0x2;
constexpr uint32_t kDebugZR = 0x4;
constexpr uint32_t kDebugX = 0x8;
constexpr uint32_t kDebugA = 0x10;
constexpr uint32_t kDebugY = 0x20;
constexpr uint32_t kDebugB = 0x40;
constexpr uint32_t kDebugZL = 0x80;
constexpr uint32_t kDebugR = 0x200;
constexpr uint32_t kDebugPlus = 0x400;
constexpr uint32_t kDebugHome = 0x800;
constexpr uint32_t kDebugMinus = 0x1000;
constexpr uint32_t kDebugL = 0x2000;
constexpr uint32_t kDebugDown = 0x4000;
constexpr uint32_t kDebugRight = 0x8000;

// Buttons of slots 0 to 7: A, B, X, Y, R, L, SELECT, START.
constexpr uint32_t kConsoleButtons[] = {kPadA, kPadB, kPadX, kPadY, kPadR, kPadL, kPadSelect, kPadStart};
// Debug pad buttons standing in for slots 0 to 7.
constexpr uint32_t kDebugConsoleButtons[] = {kDebugA, kDebugB, kDebugX,     kDebugY,
                                             kDebugR, kDebugL, kDebugMinus, kDebugPlus};
// Debug pad buttons of slots 18 to 28.
constexpr uint32_t kDebugButtons[] = {kDebugA,  kDebugB,  kDebugX,     kDebugY,    kDebugR,   kDebugL,
                                      kDebugZR, kDebugZL, kDebugMinus, kDebugPlus, kDebugHome};

constexpr int16_t kStickClampMin = 40;
constexpr int16_t kStickClampMax = 145;
constexpr float kStickNormalizeScale = 1.5f;
constexpr float kStickNormalizeThreshold = 141.0f;
constexpr unsigned kPadBlockAlignment = 32;

float Held(uint32_t hold, uint32_t bit)
{
    return (hold & bit) ? 1.0f : 0.0f;
}

// -1, +1 or 0; the positive direction wins when both are held.
float Axis(uint32_t hold, uint32_t negative, uint32_t positive)
{
    if (hold & positive)
        return 1.0f;
    return (hold & negative) ? -1.0f : 0.0f;
}

} // namespace

INInputMgrImp::INInputMgrImp()
{
    // May be null when memory runs out; Init and ReadAccelerometer check for that.
    mpAccelerometerReader = new (std::nothrow) nn::hid::AccelerometerReader;
    void* block = gpMemoryMgr->Alloc(sizeof(PadValueBlock), kPadBlockAlignment, MEMHEAP_CURRENT, 0);
    if (!block) {
        muiConnectedPads = 0;
        return;
    }
    // The empty braces zero both value arrays, so the first update copies zeros as the previous
    // frame.
    mpPadValueBlock = new (block) PadValueBlock{};
    mpPadValueBlock->mpCurrentEntry = mpPadValueBlock->mafCurrent;
    mpPadValueBlock->mpPreviousEntry = mpPadValueBlock->mafPrevious;
    // Each table has a single entry, stored in the block itself: mppPadValues[0] is mafCurrent and
    // mppPrevPadValues[0] is mafPrevious.
    mppPadValues = &mpPadValueBlock->mpCurrentEntry;
    mppPrevPadValues = &mpPadValueBlock->mpPreviousEntry;
}

INInputMgrImp::~INInputMgrImp()
{
    // The gyroscope reader was built on the accelerometer reader, so it has to go first.
    EnableGyroscope(false);
    delete mpAccelerometerReader;
    mpAccelerometerReader = nullptr;
    // Both tables lie inside the block, so the pointers are cleared before it is freed.
    mppPadValues = nullptr;
    mppPrevPadValues = nullptr;
    MMHeap<MMNode>::Free(mpPadValueBlock);
    mpPadValueBlock = nullptr;
}

bool INInputMgrImp::Init()
{
    mPadReader.SetStickClamp(kStickClampMin, kStickClampMax);
    mPadReader.SetStickClampMode(nn::hid::STICK_CLAMP_MODE_CIRCLE);
    mPadReader.SetNormalizeStickParam(kStickNormalizeScale, kStickNormalizeThreshold);
    if (mpAccelerometerReader) {
        mpAccelerometerReader->ResetAxisRotation();
        mpAccelerometerReader->ResetOffset();
    }
    return true;
}

void INInputMgrImp::Update(float)
{
    PreUpdate();
    UpdateHardwareInput();
    PostUpdate();
}

void INInputMgrImp::UpdateHardwareInput()
{
    if (!mpPadValueBlock)
        return;
    float* values = mpPadValueBlock->mafCurrent;
    // The copy must come before the clearing, or the previous frame would be lost. Clearing makes
    // the slots of a device that gives no sample read 0 instead of repeating old input.
    std::memcpy(mpPadValueBlock->mafPrevious, values, sizeof(mpPadValueBlock->mafPrevious));
    std::memset(values, 0, sizeof(mpPadValueBlock->mafCurrent));
    ReadPad(values);
    ReadAccelerometer(values);
    ReadGyroscope();
    ReadTouchPanel(values);
    ReadDebugPad(values);
}

void INInputMgrImp::ReadPad(float* values)
{
    nn::hid::PadStatus status;
    if (!mPadReader.ReadLatest(&status))
        return;
    for (uint32_t slot = 0; slot < 8; ++slot)
        values[kSlotA + slot] = Held(status.hold, kConsoleButtons[slot]);
    values[kSlotDPadX] = Axis(status.hold, kPadLeft, kPadRight);
    // Up is the negative direction, so up gives -1 and down +1.
    values[kSlotDPadY] = Axis(status.hold, kPadUp, kPadDown);
    float x = 0.0f;
    float y = 0.0f;
    mPadReader.NormalizeStick(&x, &y, status.stick);
    values[kSlotStickX] = x;
    // The sign is flipped, as for the debug sticks: a normalised 0.5 is stored as -0.5.
    values[kSlotStickY] = -y;
}

void INInputMgrImp::ReadAccelerometer(float* values)
{
    nn::hid::AccelerometerStatus status;
    if (!mpAccelerometerReader || !mpAccelerometerReader->ReadLatest(&status))
        return;
    // The three axes take slots 12 to 14, just below the touch slots.
    values[kSlotAccelX] = status.x;
    values[kSlotAccelX + 1] = status.y;
    values[kSlotAccelX + 2] = status.z;
}

void INInputMgrImp::ReadGyroscope()
{
    // The flag is set only once a reader exists, so it also guards the pointer.
    if (mbGyroscopeEnabled)
        mpGyroscopeReader->ReadLatest(&mGyroscopeStatus);
}

void INInputMgrImp::ReadTouchPanel(float* values)
{
    nn::hid::TouchPanelStatus status;
    if (!mTouchPanelReader.ReadLatest(&status))
        return;
    values[kSlotTouchX] = status.x;
    values[kSlotTouchY] = status.y;
    values[kSlotTouched] = status.touch ? 1.0f : 0.0f;
    sLastTouchPanelStatus = status;
}

void INInputMgrImp::ReadDebugPad(float* values)
{
    nn::hid::DebugPadStatus status;
    if (!mDebugPadReader.ReadLatest(&status)) {
        // Forgetting the held buttons means that HOME already down when samples return counts as a
        // new press.
        muiLastDebugPadHold = 0;
        return;
    }
    // The mode is read before HOME can toggle it, so a press takes effect on the next update.
    // While the debug pad stands in, its own slots from 18 up stay 0.
    if (bDebugHack)
        FillConsoleSlotsFromDebug(values, status);
    else
        FillDebugSlots(values, status);
    // Only the change from up to down counts: HOME held for three updates toggles once.
    const bool homePressed = (status.hold & kDebugHome) && !(muiLastDebugPadHold & kDebugHome);
    muiLastDebugPadHold = status.hold;
    if (homePressed)
        bDebugHack = !bDebugHack;
}

void INInputMgrImp::FillDebugSlots(float* values, const nn::hid::DebugPadStatus& status)
{
    // Eleven buttons fill slots 18 to 28, ending at kSlotDebugHome.
    for (uint32_t i = 0; i < sizeof(kDebugButtons) / sizeof(kDebugButtons[0]); ++i)
        values[kSlotDebugA + i] = Held(status.hold, kDebugButtons[i]);
    values[kSlotDebugDPadX] = Axis(status.hold, kDebugLeft, kDebugRight);
    values[kSlotDebugDPadY] = Axis(status.hold, kDebugUp, kDebugDown);
    values[kSlotDebugStickLX] = status.leftStickX;
    values[kSlotDebugStickLX + 1] = -status.leftStickY;
    values[kSlotDebugStickRX] = status.rightStickX;
    values[kSlotDebugStickRX + 1] = -status.rightStickY;
}

void INInputMgrImp::FillConsoleSlotsFromDebug(float* values, const nn::hid::DebugPadStatus& status)
{
    // Buttons are only ever set here, so one held on the console stays pressed when its debug
    // counterpart is up.
    for (uint32_t slot = 0; slot < 8; ++slot) {
        if (status.hold & kDebugConsoleButtons[slot])
            values[kSlotA + slot] = 1.0f;
    }
    const float dpadX = Axis(status.hold, kDebugLeft, kDebugRight);
    const float dpadY = Axis(status.hold, kDebugUp, kDebugDown);
    // A debug direction replaces the console's value, but a neutral one leaves it alone.
    if (dpadX != 0.0f)
        values[kSlotDPadX] = dpadX;
    if (dpadY != 0.0f)
        values[kSlotDPadY] = dpadY;
    // The sticks add to what is already there, so this must follow the d-pad assignments, which
    // would overwrite the right stick's share. With the console stick at 0.25 and the left debug
    // stick at 0.5, the slot holds 0.75.
    values[kSlotStickX] += status.leftStickX;
    values[kSlotStickY] -= status.leftStickY;
    values[kSlotDPadX] += status.rightStickX;
    values[kSlotDPadY] -= status.rightStickY;
}

void INInputMgrImp::EnableGyroscope(bool on)
{
    // Repeating the current state does nothing, so a second enabling call does not create another
    // reader.
    if (on == mbGyroscopeEnabled)
        return;
    if (!on) {
        delete mpGyroscopeReader;
        mpGyroscopeReader = nullptr;
        mbGyroscopeEnabled = false;
        return;
    }
    // If this fails the flag stays false, and a later call can try again.
    mpGyroscopeReader = new (std::nothrow) nn::hid::GyroscopeReader(mpAccelerometerReader);
    if (!mpGyroscopeReader)
        return;
    mpGyroscopeReader->Reset();
    mbGyroscopeEnabled = true;
}
