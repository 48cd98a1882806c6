// The Input family of the engine API (81 slots on this platform): logic
// inputs, pads, the keyboard and mouse kinds, input masks, vibration and the
// gyroscope, all read from and written to the engine input manager. The
// slots of other platforms' controllers answer constants.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector2.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Input/INInputMgrBase.h"
#include "nn/hid.h"

// A forward declaration is enough because SetLogicInputMgr takes this type only by pointer. The
// full definition is needed only where the pointer is dereferenced.
struct GetObjParams;

// Types named by the slots of other platforms' controllers; nothing on this
// platform reads them.
enum WiiMoteSensitivities_e : uint32_t {};
// The fixed underlying type makes this a complete type without any enumerators, so
// WiiMotionPlusSetMode can take it by value as 32 bits. Without ": uint32_t" the size would be
// left to the compiler, and a change there would alter the slot's calling signature.
enum MotionPlusMode_e : uint32_t {};
// Kept as a type of its own, although it has the same shape as the enum above, so that a mode and
// a drift mode cannot be swapped in a call without a compile error.
enum MotionPlusDriftMode_e : uint32_t {};
// Left incomplete on purpose of use: the two slots that name it, WiiMotionPlusSetDirection and
// WiiMotionPlusSetDirReviseBase, take only a pointer, and no size or member is needed to declare
// them.
struct KPADMPDir;

// clang-format off
#define APIInput_SLOTS(S)                                                                                            \
    S(float, GetInput, (uint32_t index, uint32_t mask))                                                             \
    S(bool, IsInputDown, (uint32_t index, uint32_t mask))                                                           \
    S(float, GetHWInputGamePad, (uint32_t pad, uint32_t index, uint32_t mask))                                      \
    S(bool, IsHWInputGamePadDown, (uint32_t pad, uint32_t index, uint32_t mask))                                    \
    S(float, GetHWInputKB, (uint32_t index, uint32_t mask))                                                         \
    S(bool, IsHWInputKBDown, (uint32_t index, uint32_t mask))                                                       \
    S(float, GetHWInputMouse, (uint32_t index, uint32_t mask))                                                      \
    S(bool, IsHWInputMouseDown, (uint32_t index, uint32_t mask))                                                    \
    S(void, AddInputMask, (uint32_t bits))                                                                          \
    S(void, RemoveInputMask, (uint32_t bits))                                                                       \
    S(uint32_t, GetInputMask, ())                                                                                   \
    S(void, SetLogicInputMgr, (GameObjHandle, GetObjParams*))                                                       \
    S(void, SetNbLogicInput, (uint32_t count))                                                                      \
    S(void, AddVibrationHit, (uint32_t pad, VibrationFreqs_e, const VibrationEnveloppe&))                           \
    S(void, AddVibrationContinuous, (uint32_t pad, VibrationFreqs_e, float intensity))                              \
    S(void, EnableVibration, (bool))                                                                                \
    S(bool, IsVibrationEnabled, ())                                                                                 \
    S(void, ToggleMouseLock, (bool))                                                                                \
    S(bool, IsUniversalGamePad, (uint32_t pad))                                                                     \
    S(void, GetGamePadGUID, (uint32_t pad, char* out))                                                              \
    S(const char*, GetGamePadName, (uint32_t pad))                                                                  \
    S(char16_t, GetUnicodeCharForHWInputKB, (uint32_t index, uint32_t mask))                                        \
    S(void, DetectDirectInputGamepadChanges, ())                                                                    \
    S(uint32_t, GetCurrentNbVibrations, (uint32_t pad, VibrationFreqs_e))                                           \
    S(uint32_t, GetGamePadButtonCount, (uint32_t pad))                                                              \
    S(uint32_t, GetGamePadAxisCount, (uint32_t pad))                                                                \
    S(bool, IsGamepadConnected, (uint32_t pad))                                                                     \
    S(uint32_t, GetGamePadBattery, (uint32_t pad))                                                                  \
    S(uint32_t, GetHWInputCounterGamePad, (uint32_t pad, uint32_t index, uint32_t mask))                            \
    S(uint32_t, GetHWInputCounterKB, (uint32_t index, uint32_t mask))                                               \
    S(uint32_t, GetHWInputCounterMouse, (uint32_t index, uint32_t mask))                                            \
    S(bool, IsInputUp, (uint32_t index, uint32_t mask))                                                             \
    S(bool, IsHWInputGamePadUp, (uint32_t pad, uint32_t index, uint32_t mask))                                      \
    S(bool, IsHWInputKBUp, (uint32_t index, uint32_t mask))                                                         \
    S(bool, IsHWInputMouseUp, (uint32_t index, uint32_t mask))                                                      \
    S(float, GetInputDelta, (uint32_t index, uint32_t mask))                                                        \
    S(float, GetHWInputGamePadDelta, (uint32_t pad, uint32_t index, uint32_t mask))                                 \
    S(float, GetHWInputKBDelta, (uint32_t index, uint32_t mask))                                                    \
    S(float, GetHWInputMouseDelta, (uint32_t index, uint32_t mask))                                                 \
    S(void, SetWiimoteAllSensitivity, (uint32_t pad, float, float))                                                 \
    S(void, SetWiimoteSensitivity, (WiiMoteSensitivities_e, uint32_t pad, float, float))                            \
    S(bool, EnableSimplePairing, (bool))                                                                            \
    S(uint32_t, GetPS3EnterButtonAssignment, ())                                                                    \
    S(bool, IsGamePadBatteryLow, (uint32_t pad))                                                                    \
    S(void, DisconnectGamePad, (uint32_t pad))                                                                      \
    S(void, EnableWiiPointer, (uint32_t pad, bool))                                                                 \
    S(void, StopAllVibration, ())                                                                                   \
    S(uint32_t, GetGamePadCapabilities, (uint32_t pad))                                                             \
    S(void, SetGamePadEnabled, (uint32_t pad, bool))                                                                \
    S(void, WiiMotionPlusSetMode, (uint32_t pad, MotionPlusMode_e))                                                 \
    S(void, WiiMotionPlusStartCalibration, (uint32_t pad))                                                          \
    S(float, WiiMotionPlusWorkCalibration, (uint32_t pad))                                                          \
    S(void, WiiMotionPlusStopCalibration, (uint32_t pad))                                                           \
    S(void, WiiMotionPlusSetAngle, (uint32_t pad, float, float, float))                                             \
    S(void, WiiMotionPlusSetDirection, (uint32_t pad, KPADMPDir*))                                                  \
    S(void, WiiMotionPlusSetDirectionMag, (uint32_t pad, float))                                                    \
    S(void, WiiMotionPlusEnableZeroPlay, (uint32_t pad, bool))                                                      \
    S(void, WiiMotionPlusEnableDirRevise, (uint32_t pad, bool))                                                     \
    S(void, WiiMotionPlusEnableAccRevise, (uint32_t pad, bool))                                                     \
    S(void, WiiMotionPlusEnableDpdRevise, (uint32_t pad, bool))                                                     \
    S(void, WiiMotionPlusSetZeroPlayParam, (uint32_t pad, float))                                                   \
    S(void, WiiMotionPlusSetZeroDriftMode, (uint32_t pad, MotionPlusDriftMode_e))                                   \
    S(void, WiiMotionPlusSetDirReviseParam, (uint32_t pad, float))                                                  \
    S(void, WiiMotionPlusSetDirReviseBase, (uint32_t pad, KPADMPDir*))                                              \
    S(void, WiiMotionPlusSetAccReviseParam, (uint32_t pad, float, float))                                           \
    S(void, WiiMotionPlusSetDpdReviseParam, (uint32_t pad, float))                                                  \
    S(uint32_t, GetCurrentlyAppliedInputMask, ())                                                                   \
    S(bool, ShowVirtualKeyboardUI, (uint32_t, const char16_t*, const char16_t*, const char16_t*, char16_t* out,     \
                                    uint32_t))                                                                      \
    S(bool, IsVirtualKeyboardOn, ())                                                                                \
    S(uint32_t, GetCafeRemoteExtension, (uint32_t pad))                                                             \
    S(void, SetCafeRemoteFeatures, (uint32_t pad, uint32_t))                                                        \
    S(uint32_t, GetCafeRemoteFeatures, (uint32_t pad))                                                              \
    S(void, GetGyroscopeStatus, (nn::hid::GyroscopeStatus* out))                                                    \
    S(BUVector2, GetMovePointerPos, (uint32_t pad))                                                                 \
    S(uint32_t, SetMoveSphereColor, (uint32_t pad, uint32_t colour))                                                \
    S(uint32_t, GetMoveCalibrationStatus, (uint32_t pad))                                                           \
    S(void, InitMoveCalibration, (uint32_t pad))                                                                    \
    S(void, FinalizeMoveCalibration, (uint32_t pad))                                                                \
    S(void, CalibrateMovePointer, (const BUVector2&, const BUVector2&, bool))                                       \
    S(bool, IsMoveCameraAttached, ())                                                                               \
    S(void, SetMoveCameraRedLed, (bool))
// clang-format on
GLAPI_DECLARE_TABLE(APIInput, APIInput_SLOTS)

inline constexpr char APIInputName[] = "Input";

// Ties the generated table type and the family name to the shared base, which supplies mAPI, the
// table that InitAPI writes into. The name is a template argument, and its array is declared
// inline so that it has external linkage and is one object across the program. With a plain
// constexpr array each source file would have its own copy, and the base named in one file would
// be a different type from the base named in another. To add a slot, extend APIInput_SLOTS, raise
// kPlatformSlotCount, and assign the slot in InitAPI if it should do more than its stub.
class GLAPIInput : public GLBaseAPI_t<APIInput, APIInputName> {
public:
    // Written by hand and not derived from the list, since its purpose is to disagree when the
    // list changes by accident. It has to be edited together with APIInput_SLOTS: adding one entry
    // means 82 here.
    static constexpr unsigned kPlatformSlotCount = 81;
    // Answers of the slots for other platforms' controllers.
    static constexpr uint32_t kGamePadButtonCount = 12;
    // Reported for any pad index, connected or not, as is the button count above. A caller that
    // loops over axes with this bound visits indices 0 to 5.
    static constexpr uint32_t kGamePadAxisCount = 6;
    // A constant and not a measurement: it stays the same however long a pad is used, so no
    // low-battery decision can be based on it.
    static constexpr uint32_t kGamePadBattery = 4;
    // Equal to kGamePadBattery only by coincidence of value. The two answer different slots and
    // are kept apart so that one can change without the other.
    static constexpr uint32_t kMoveCalibrationStatus = 4;
    // Used for both x and y, so GetMovePointerPos yields (-1.0, -1.0). The value is exactly
    // representable as a float, so a caller can compare against it with ==. Zero would not do as a
    // marker if (0, 0) can be a real position.
    static constexpr float kNoMovePointer = -1.0f;
    // Stops the build when an entry is added to or dropped from the list without updating the
    // number. It checks the count alone: two entries that trade places, or one renamed while
    // another stays, still pass. For the slots that InitAPI assigns, a wrong name or signature is
    // caught there instead.
    static_assert(APIInput::kSlotCount == kPlatformSlotCount);

    // Overwrites only the slots this platform supports, so the others must already hold their
    // stubs when it is called; it does not fill or check them. It needs no input manager, because
    // the installed functions look for one when they are called. Running it twice stores the same
    // addresses again and changes nothing.
    void InitAPI() override;
};

// Defined in GLAPIInput.cpp, where it starts as null. Code that calls slots through it has to run
// after it has been pointed at a table, and constructing a GLAPIInput or calling InitAPI should
// not be assumed to do that from what this class declares.
extern APIInput* gpAPIInput;
