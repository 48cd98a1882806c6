/*
 * Connects the table of input function pointers to the engine input manager. InitAPI stores the
 * addresses of small free functions in the table, and a call through one of them usually looks up
 * the manager and passes its arguments on unchanged. Five slots skip the manager and return fixed
 * values from GLAPIInput. Nothing is cached between calls, so the table can be filled before a
 * manager exists, and the slots start to work once there is one.
 */
#include "Engine/GameLogic/GLAPIInput.h"

#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/Input/INInputMgr.h"

// Constant-initialised, so code that runs during static initialisation reads null here. InitAPI
// fills mAPI and does not set this pointer.
APIInput* gpAPIInput = nullptr;

namespace {

// Every slot works on the engine input manager; without one, queries answer
// 0 and setters do nothing.
INInputMgr* Input()
{
    // Read again on each call, so a manager that is created or replaced later is picked up by the
    // next call. The functions below test and use it in separate reads, so it must not become null
    // between the two.
    return gpInputMgrPtr;
}

float GetInput(uint32_t index, uint32_t mask)
{
    return Input() ? Input()->GetLogicInput(index, mask) : 0.0f;
}

bool IsInputDown(uint32_t index, uint32_t mask)
{
    return Input() && Input()->IsLogicInputPressed(index, mask);
}

bool IsInputUp(uint32_t index, uint32_t mask)
{
    // Not the negation of IsInputDown: without a manager both answer false, so neither can be
    // derived from the other.
    return Input() && Input()->IsLogicInputReleased(index, mask);
}

float GetInputDelta(uint32_t index, uint32_t mask)
{
    return Input() ? Input()->GetLogicInputDelta(index, mask) : 0.0f;
}

float GetHWInputGamePad(uint32_t pad, uint32_t index, uint32_t mask)
{
    return Input() ? Input()->GetPadValue(pad, index, mask) : 0.0f;
}

bool IsHWInputGamePadDown(uint32_t pad, uint32_t index, uint32_t mask)
{
    return Input() && Input()->IsPadPressed(pad, index, mask);
}

bool IsHWInputGamePadUp(uint32_t pad, uint32_t index, uint32_t mask)
{
    return Input() && Input()->IsPadReleased(pad, index, mask);
}

float GetHWInputGamePadDelta(uint32_t pad, uint32_t index, uint32_t mask)
{
    return Input() ? Input()->GetPadDelta(pad, index, mask) : 0.0f;
}

uint32_t GetHWInputCounterGamePad(uint32_t pad, uint32_t index, uint32_t mask)
{
    return Input() ? Input()->GetPadPressCount(pad, index, mask) : 0;
}

// The device is a template argument because the keyboard and mouse slots take only an index and a
// mask. Each instantiation is a plain function with exactly the slot's signature, which a lambda
// capturing the device could not provide.
template <InputDevices_e kDevice>
float GetDeviceValue(uint32_t index, uint32_t mask)
{
    return Input() ? Input()->GetDeviceValue(kDevice, index, mask) : 0.0f;
}

template <InputDevices_e kDevice>
bool IsDeviceDown(uint32_t index, uint32_t mask)
{
    return Input() && Input()->IsDevicePressed(kDevice, index, mask);
}

template <InputDevices_e kDevice>
bool IsDeviceUp(uint32_t index, uint32_t mask)
{
    return Input() && Input()->IsDeviceReleased(kDevice, index, mask);
}

template <InputDevices_e kDevice>
float GetDeviceDelta(uint32_t index, uint32_t mask)
{
    return Input() ? Input()->GetDeviceDelta(kDevice, index, mask) : 0.0f;
}

template <InputDevices_e kDevice>
uint32_t GetDeviceCounter(uint32_t index, uint32_t mask)
{
    return Input() ? Input()->GetDevicePressCount(kDevice, index, mask) : 0;
}

void AddInputMask(uint32_t bits)
{
    if (Input())
        Input()->AddInputMask(bits);
}

void RemoveInputMask(uint32_t bits)
{
    if (Input())
        Input()->RemoveInputMask(bits);
}

uint32_t GetInputMask()
{
    return Input() ? Input()->GetInputMask() : 0;
}

uint32_t GetCurrentlyAppliedInputMask()
{
    return Input() ? Input()->GetAppliedMask() : 0;
}

void SetLogicInputMgr(GameObjHandle handle, GetObjParams* params)
{
    // Tested before the handle is resolved, so without a manager neither the handle nor params is
    // looked at.
    if (!Input())
        return;
    Input()->SetLogicReceiver(GLFirstObjectHandle(handle, params));
}

void SetNbLogicInput(uint32_t count)
{
    if (Input())
        Input()->SetLogicInputCount(count);
}

void AddVibrationHit(uint32_t pad, VibrationFreqs_e frequency, const VibrationEnveloppe& envelope)
{
    if (Input())
        Input()->AddVibrationHit(pad, frequency, envelope);
}

void AddVibrationContinuous(uint32_t pad, VibrationFreqs_e frequency, float intensity)
{
    if (Input())
        Input()->AddVibrationContinuous(pad, frequency, intensity);
}

void EnableVibration(bool enabled)
{
    // Asking for the state already in force does nothing. A second EnableVibration(false)
    // therefore returns here and clears nothing; StopAllVibration clears whatever the state.
    if (!Input() || Input()->IsVibrationEnabled() == enabled)
        return;
    Input()->SetVibrationEnabled(enabled);
    // Clearing happens only on the change from on to off. Switching back on does not bring back
    // what was cleared.
    if (!enabled)
        Input()->ClearVibrations();
}

bool IsVibrationEnabled()
{
    // False means either switched off or no manager.
    return Input() && Input()->IsVibrationEnabled();
}

void StopAllVibration()
{
    if (Input())
        Input()->ClearVibrations();
}

uint32_t GetCurrentNbVibrations(uint32_t pad, VibrationFreqs_e frequency)
{
    return Input() ? Input()->GetVibrationCount(pad, frequency) : 0;
}

bool IsGamepadConnected(uint32_t pad)
{
    return Input() && Input()->IsPadConnected(pad);
}

void SetGamePadEnabled(uint32_t pad, bool enabled)
{
    if (Input())
        Input()->SetPadEnabled(pad, enabled);
}

void GetGyroscopeStatus(nn::hid::GyroscopeStatus* out)
{
    // Without a manager the target keeps its old contents, so a caller should initialise it before
    // the call.
    if (Input() && out)
        *out = Input()->GetGyroscopeStatus();
}

uint32_t GetGamePadButtonCount(uint32_t)
{
    // The pad index is ignored, so an unconnected pad gets the same count; presence has to be
    // asked through IsGamepadConnected.
    return GLAPIInput::kGamePadButtonCount;
}

uint32_t GetGamePadAxisCount(uint32_t)
{
    return GLAPIInput::kGamePadAxisCount;
}

uint32_t GetGamePadBattery(uint32_t)
{
    return GLAPIInput::kGamePadBattery;
}

uint32_t GetMoveCalibrationStatus(uint32_t)
{
    return GLAPIInput::kMoveCalibrationStatus;
}

BUVector2 GetMovePointerPos(uint32_t)
{
    // Both coordinates carry the marker value, giving (-1, -1) for any pad.
    return BUVector2(GLAPIInput::kNoMovePointer, GLAPIInput::kNoMovePointer);
}

} // namespace

// The slots of other platforms' controllers that answer 0, false, 0.0, null
// or nothing keep the stubs of the frame, which write no out-argument.
void GLAPIInput::InitAPI()
{
    // These 39 assignments out of 81 slots leave 42 untouched. Each one is type-checked, so a
    // function whose signature drifts from its slot fails to compile.
    mAPI.GetInput = &GetInput;
    mAPI.IsInputDown = &IsInputDown;
    mAPI.GetHWInputGamePad = &GetHWInputGamePad;
    mAPI.IsHWInputGamePadDown = &IsHWInputGamePadDown;
    // Five templates, each instantiated for two devices, fill ten slots. For example,
    // IsHWInputMouseUp(3, 1) runs IsDeviceUp with the mouse as kDevice and ends in
    // IsDeviceReleased(INPUT_DEVICE_MOUSE, 3, 1).
    mAPI.GetHWInputKB = &GetDeviceValue<INPUT_DEVICE_KEYBOARD>;
    mAPI.IsHWInputKBDown = &IsDeviceDown<INPUT_DEVICE_KEYBOARD>;
    mAPI.GetHWInputMouse = &GetDeviceValue<INPUT_DEVICE_MOUSE>;
    mAPI.IsHWInputMouseDown = &IsDeviceDown<INPUT_DEVICE_MOUSE>;
    mAPI.AddInputMask = &AddInputMask;
    mAPI.RemoveInputMask = &RemoveInputMask;
    mAPI.GetInputMask = &GetInputMask;
    mAPI.SetLogicInputMgr = &SetLogicInputMgr;
    mAPI.SetNbLogicInput = &SetNbLogicInput;
    mAPI.AddVibrationHit = &AddVibrationHit;
    mAPI.AddVibrationContinuous = &AddVibrationContinuous;
    mAPI.EnableVibration = &EnableVibration;
    mAPI.IsVibrationEnabled = &IsVibrationEnabled;
    mAPI.GetCurrentNbVibrations = &GetCurrentNbVibrations;
    mAPI.GetGamePadButtonCount = &GetGamePadButtonCount;
    mAPI.GetGamePadAxisCount = &GetGamePadAxisCount;
    mAPI.IsGamepadConnected = &IsGamepadConnected;
    mAPI.GetGamePadBattery = &GetGamePadBattery;
    mAPI.GetHWInputCounterGamePad = &GetHWInputCounterGamePad;
    mAPI.GetHWInputCounterKB = &GetDeviceCounter<INPUT_DEVICE_KEYBOARD>;
    mAPI.GetHWInputCounterMouse = &GetDeviceCounter<INPUT_DEVICE_MOUSE>;
    mAPI.IsInputUp = &IsInputUp;
    mAPI.IsHWInputGamePadUp = &IsHWInputGamePadUp;
    mAPI.IsHWInputKBUp = &IsDeviceUp<INPUT_DEVICE_KEYBOARD>;
    mAPI.IsHWInputMouseUp = &IsDeviceUp<INPUT_DEVICE_MOUSE>;
    mAPI.GetInputDelta = &GetInputDelta;
    mAPI.GetHWInputGamePadDelta = &GetHWInputGamePadDelta;
    mAPI.GetHWInputKBDelta = &GetDeviceDelta<INPUT_DEVICE_KEYBOARD>;
    mAPI.GetHWInputMouseDelta = &GetDeviceDelta<INPUT_DEVICE_MOUSE>;
    mAPI.StopAllVibration = &StopAllVibration;
    mAPI.SetGamePadEnabled = &SetGamePadEnabled;
    mAPI.GetCurrentlyAppliedInputMask = &GetCurrentlyAppliedInputMask;
    mAPI.GetGyroscopeStatus = &GetGyroscopeStatus;
    mAPI.GetMovePointerPos = &GetMovePointerPos;
    mAPI.GetMoveCalibrationStatus = &GetMoveCalibrationStatus;
}
