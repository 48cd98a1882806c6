// The 3DS family of the engine API (33 slots on this platform): the upper
// screen's stereo settings, what may interrupt the game (HOME menu, sleep
// and power button), play coins, the gyroscope and the pass-by message
// boxes. Box and message operations run on the pass-by manager's thread and
// are answered with message 161.
#pragma once

#include <cstdint>

#include "Engine/3ds/GEStreetPassTypes.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

// Declares the 3DS slot table and the class that fills it. API3DS_SLOTS lists each slot once as
// return type, name and parameter list, and GLAPI_DECLARE_TABLE builds the API3DS table from that
// list. GLAPI3DS then binds the slots in InitAPI, and callers reach them through the table. Adding
// or removing a slot means editing the list, the slot count and InitAPI together. GetObjParams is
// only named here because the slots pass it by pointer.
struct GetObjParams;

// clang-format off
#define API3DS_SLOTS(S)                                                                                              \
    S(void, Set3DSParallax, (float a, float b))                                                                     \
    S(void, SetStereoActive, (bool))                                                                                \
    S(void, SetDepthSliderSensibility, (float))                                                                     \
    S(void, AllowHomeMenu, (bool))                                                                                  \
    S(void, SetUpperHUDStereo, (bool))                                                                              \
    S(void, Get3DSParallax, (float& a, float& b))                                                                   \
    S(bool, IsStereoActive, ())                                                                                     \
    S(float, GetDepthSliderSensibility, ())                                                                         \
    S(bool, IsHomeMenuAllowed, ())                                                                                  \
    S(bool, IsUpperHUDStereo, ())                                                                                   \
    S(bool, GetGameCoinCount, (uint16_t& count))                                                                    \
    S(bool, UseGameCoin, (uint16_t& count, uint16_t use))                                                           \
    S(void, SetLogicStreetPass, (GameObjHandle, GetObjParams*))                                                     \
    S(void, StreetPassSetInfo, (uint32_t, uint32_t, const char* name, ResourceHandle icon, const char16_t* text))   \
    S(bool, StreetPassResetScanningDebugOnly, ())                                                                   \
    S(bool, StreetPassSetExclusiveModeDebugOnly, (bool))                                                            \
    S(uint32_t, StreetPassBoxCreate, ())                                                                            \
    S(uint32_t, StreetPassBoxOpen, ())                                                                              \
    S(bool, StreetPassBoxGetMessageCount, (bool, uint32_t& count))                                                  \
    S(uint32_t, StreetPassBoxClose, ())                                                                             \
    S(uint32_t, StreetPassBoxCommit, ())                                                                            \
    S(uint32_t, StreetPassBoxDelete, ())                                                                            \
    S(uint32_t, StreetPassBoxDeleteByTitleID, ())                                                                   \
    S(uint32_t, StreetPassMessageWrite, (bool, const StreetPassMessage&, void* body, uint32_t size,                 \
                                         ResourceHandle icon, const char16_t* text))                                \
    S(bool, StreetPassMessageIndexToMessageID, (bool, uint32_t index, StreetPassMessageID&))                        \
    S(bool, StreetPassMessageGetTag, (bool, uint32_t index, uint16_t&))                                             \
    S(bool, StreetPassMessageGetBodySize, (bool, uint32_t index, uint32_t&))                                        \
    S(uint32_t, StreetPassMessageRead, (bool, StreetPassMessageID, void*, uint32_t))                                \
    S(uint32_t, StreetPassMessageDelete, (bool, StreetPassMessageID))                                               \
    S(void, EnableGyroscope, (bool))                                                                                \
    S(float, GetLastFrameClosestObject, ())                                                                         \
    S(uint32_t, StreetPassMessageDeleteAll, (bool))                                                                 \
    S(void, AllowSleepAndPower, (bool))
// clang-format on
GLAPI_DECLARE_TABLE(API3DS, API3DS_SLOTS)

inline constexpr char API3DSName[] = "3DS";

// The base template is given the table type and the family's name "3DS"; this class adds the
// limits the slot functions apply and the binding of the slots themselves.
class GLAPI3DS : public GLBaseAPI_t<API3DS, API3DSName> {
public:
    // Kept by hand next to the list, so that an entry added or lost by accident stops the build in
    // the assertion below.
    static constexpr unsigned kPlatformSlotCount = 33;
    // The count covers the two debug-only slots too: InitAPI binds 31 functions itself, and 31 + 2
    // = 33.
    static_assert(API3DS::kSlotCount == kPlatformSlotCount);
    // Parallax pairs outside these bounds are ignored.
    static constexpr float kMaxParallax = 10.0f;
    // Upper end of the slider range; the setter clamps to it, so 3 is stored as 1, whereas a
    // parallax pair out of bounds is refused outright.
    static constexpr float kMaxDepthSliderSensibility = 1.0f;
    // The pass-by name and text, in bytes as the box keeps them.
    static constexpr unsigned kStreetPassNameBytes = 32;
    // Holds 64 UTF-16 units, of which the last is kept as the terminator, so a text is cut after
    // 63 units. The 32 name bytes have no such reserve: a name may fill them all.
    static constexpr unsigned kStreetPassTextBytes = 128;

    // Must run before a slot is called through the table, since it is what puts this family's
    // functions there.
    void InitAPI() override;
};

// Starts out null; code that calls through it needs the table to have been published first.
extern API3DS* gpAPI3DS;
