// The Logic family of the engine API (48 slots on this platform): messages,
// posting, sleeping, state queries, module registration, the running-context
// queries and the logic critical sections. Slots 22 and 24 are never filled.
#pragma once

#include <cstdint>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameLogic/GLCriticalSection.h"
#include "Engine/GameLogic/MsgTimeDelayTypes.h"
#include "Engine/GameObj/GameObjHandle.h"

// Lays out the Logic function table from one list: each entry of APILogic_SLOTS gives a slot's
// result type, name and arguments, and GLAPI_DECLARE_TABLE builds APILogic from it. The order of
// the list decides the slot number, counted from 0, so Unused22 has 22 entries before it and
// RegisterObjectModule ends the table as slot 47. GLAPILogic wraps the table, checks its size and
// holds the limits and shared values that the slots work with. The types declared here appear in
// the list only through pointers and references, so their full definitions are not needed.
class BaseObject;
struct BaseArgs;
struct BaseObjectStateEntry;
struct GetObjParams;
struct UpdateFrequencyParams;

// clang-format off
#define APILogic_SLOTS(S)                                                                                            \
    S(uint32_t, SendMessage, (GameObjHandle, GetObjParams*, uint32_t id, void* data))                               \
    S(uint32_t, GetCurrentState, (GameObjHandle, GetObjParams*))                                                    \
    S(void, Sleep, (GameObjHandle, GetObjParams*, float seconds))                                                   \
    S(void, SleepFrames, (GameObjHandle, GetObjParams*, uint32_t frames))                                           \
    S(void, SetUpdateFrequency, (GameObjHandle, GetObjParams*, const UpdateFrequencyParams&))                       \
    S(void, GetUpdateFrequency, (GameObjHandle, GetObjParams*, UpdateFrequencyParams&))                             \
    S(void, SetLogicMultithreadable, (GameObjHandle, GetObjParams*, bool))                                          \
    S(void, SetBigLogic, (GameObjHandle, GetObjParams*, bool))                                                      \
    S(bool, IsLogicMultithreadable, (GameObjHandle, GetObjParams*))                                                 \
    S(void, PostMessage, (GameObjHandle, GetObjParams*, uint32_t id, const void* data, uint32_t length,             \
                          EngineStates_e phase))                                                                    \
    S(void, NotifyObjStateChange, ())                                                                               \
    S(void, SetUpdateFrequencyInitDelays, (GameObjHandle, GetObjParams*, float visibleDelay, float hiddenDelay,     \
                                           float referenceDistance))                                                \
    S(bool, IsRunningOnMainThread, ())                                                                              \
    S(void, PostDelayedMessage, (GameObjHandle, GetObjParams*, uint32_t id, void* data, uint32_t length,            \
                                 uint32_t frames, MsgTimeDelayTypes_e timeBase, float time, uint32_t cancelMask))   \
    S(void, CancelPostedDelayedMessages, (uint32_t mask))                                                           \
    S(const BaseArgs*, GetLogicInitArgs, (GameObjHandle, GetObjParams*))                                            \
    S(bool, IsInConstructor, ())                                                                                    \
    S(void, SetLogicParamBlockMgr, (GameObjHandle, GetObjParams*))                                                  \
    S(void, SetMultiValueState, (uint32_t index, uint32_t value))                                                   \
    S(uint32_t, GetMultiValueState, (uint32_t index))                                                               \
    S(bool, IsInitializing, ())                                                                                     \
    S(BaseObjectStateEntry*, GetStatePointers, (uint32_t count))                                                    \
    S(uint32_t, Unused22, ())                                                                                       \
    S(const char*, GetClassName, (GameObjHandle, GetObjParams*))                                                    \
    S(uint32_t, Unused24, ())                                                                                       \
    S(void, ForceStateTransition, ())                                                                               \
    S(GameObjHandle, GetSender, ())                                                                                 \
    S(uint32_t, GetCurrentConcurrentState, (GameObjHandle, GetObjParams*, uint32_t slot))                           \
    S(void, ForceConcurrentStateTransition, (uint32_t slot))                                                        \
    S(void, RegisterModule_Deprecated, (BaseObject * module))                                                       \
    S(void, UnregisterModule, (BaseObject * module))                                                                \
    S(void, EnableModuleMessage, (BaseObject * module))                                                             \
    S(void, DisableModuleMessage, (BaseObject * module))                                                            \
    S(uint32_t, GetParentState, (GameObjHandle, GetObjParams*, uint32_t state))                                     \
    S(void, PostMessageLight, (GameObjHandle, GetObjParams*, uint32_t id, void* data, EngineStates_e phase))        \
    S(uint32_t, GetClassCRC, (GameObjHandle, GetObjParams*))                                                        \
    S(bool, IsInDestructor, ())                                                                                     \
    S(void, RegisterObjectModule_Deprecated, (GameObjHandle, GetObjParams*, BaseObject * module,                    \
                                              BaseObject * parent))                                                 \
    S(void, UnregisterObjectModule, (GameObjHandle, GetObjParams*, BaseObject * module))                            \
    S(void, EnableObjectModuleMessage, (GameObjHandle, GetObjParams*, BaseObject * module))                         \
    S(void, DisableObjectModuleMessage, (GameObjHandle, GetObjParams*, BaseObject * module))                        \
    S(void, RedirectMessageHandler, (GameObjHandle, GetObjParams*, GameObjHandle to, GetObjParams* toQuery))        \
    S(CriticalSectionHandle, CriticalSectionCreate, ())                                                             \
    S(void, CriticalSectionDestroy, (CriticalSectionHandle))                                                        \
    S(void, CriticalSectionEnter, (CriticalSectionHandle))                                                          \
    S(void, CriticalSectionLeave, (CriticalSectionHandle))                                                          \
    S(void, RegisterModule, (BaseObject * module, const char* name))                                                \
    S(void, RegisterObjectModule, (GameObjHandle, GetObjParams*, BaseObject * module, BaseObject * parent,          \
                                   const char* name))
// clang-format on
GLAPI_DECLARE_TABLE(APILogic, APILogic_SLOTS)

inline constexpr char APILogicName[] = "Logic";

// The table type and the name together select the base class. APILogicName has to be a named array
// because a string literal cannot be a template argument of this kind, and being inline it has one
// address in the whole program, so every source file that includes this header means the same base
// type.
class GLAPILogic : public GLBaseAPI_t<APILogic, APILogicName> {
public:
    // Number of slots the platform's table must have, written by hand so that it can be checked
    // against the number counted from the list. The two unused slots count as well.
    static constexpr unsigned kPlatformSlotCount = 48;
    // Stops the build when an entry is added to or dropped from the list, which would move the
    // slots behind it. It compares only the count: two entries that swap places still give 48 and
    // pass, so the order has to be kept by hand.
    static_assert(APILogic::kSlotCount == kPlatformSlotCount);
    // Size of the shared value table, so the valid indices run from 0 to 63. An index is unsigned,
    // which makes one comparison against this count enough: a -1 passed by game code arrives as
    // 0xFFFFFFFF and falls outside as well.
    static constexpr uint32_t kMultiValueStateCount = 64;
    // Answer of the state queries without an object, instance or logic.
    static constexpr uint32_t kNoState = 0xFFFF;
    // Bits of a game object's update-frequency state word written by
    // SetUpdateFrequencyInitDelays: started, and delays given by game code.
    static constexpr uint32_t kUpdateFrequencyStarted = 0x1;
    // A separate bit from kUpdateFrequencyStarted, so one word can hold both: together they read
    // 0x5. The bit 0x2 between them has no name here, so code that changes this word should set or
    // clear single bits and leave the others as they are.
    static constexpr uint32_t kUpdateFrequencyInitialDelays = 0x4;

    // Overrides the base class's virtual set-up step, the place where a family puts its functions
    // into the table. A slot added to the list needs its function assigned there too, since the
    // list itself only declares the slot.
    void InitAPI() override;

    // Values game code shares by index through SetMultiValueState and
    // GetMultiValueState; indices from 64 up are ignored (read as 0).
    static uint32_t suiMultiValueStateTable[kMultiValueStateCount];
};

// Points at the bare table, not at the GLAPILogic object, so code that calls through it sees the
// slots and nothing of the class. This is only a declaration; the variable needs its one
// definition in a source file.
extern APILogic* gpAPILogic;
