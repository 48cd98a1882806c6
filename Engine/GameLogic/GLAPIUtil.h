// The Util family of the engine API (22 slots on this platform): random
// numbers, memory owned by the running logic's object, memory copies,
// scratch memory from the thread's work buffer, a sort, a logic-thread call
// and a sleep.
//
// Pointer blocks carry a 16-byte header before the data, so the data keeps
// the heap's 16-byte alignment; the block's u32 handle is the word just
// before the data.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

using GLAPILessFn = bool (*)(const void*, const void*);
using GLAPIThreadFn = void (*)(volatile bool* stop, void* argument);

// clang-format off
#define APIUtil_SLOTS(S)                                                                                              \
    S(uint32_t, Rand, ())                                                                                           \
    S(void, Seed, (uint32_t))                                                                                       \
    S(uint32_t, MemoryAlloc_Deprecated, (uint32_t size))                                                            \
    S(uint32_t, MemoryAllocCustomHeap_Deprecated, (uint32_t))                                                       \
    S(uint32_t, MemoryAllocDebugHeap_Deprecated, (uint32_t size))                                                   \
    S(void, MemoryFree_Deprecated, (uint32_t handle))                                                               \
    S(uint32_t, MemoryGetSize_Deprecated, (uint32_t handle))                                                        \
    S(void*, MemoryGetData_Deprecated, (uint32_t handle))                                                           \
    S(bool, MemoryChangeOwner_Deprecated, (uint32_t handle, GameObjHandle, GetObjParams*))                          \
    S(void, MemCpy, (void* destination, const void* source, uint32_t size))                                         \
    S(void, MemSet, (void*, unsigned char value, uint32_t size))                                                    \
    S(void*, GetWorkBuffer, (uint32_t size))                                                                        \
    S(void, FreeWorkBuffer, (uint32_t size, void*))                                                                 \
    S(void, QuickSort, (GLAPILessFn less, void* elements, uint32_t elementSize, uint32_t count))                    \
    S(bool, StartThread, (GLAPIThreadFn, void* argument))                                                           \
    S(void*, MemoryAlloc, (uint32_t size))                                                                          \
    S(void*, MemoryAllocCustomHeap, (uint32_t))                                                                     \
    S(void*, MemoryAllocDebugHeap, (uint32_t size))                                                                 \
    S(void, MemoryFree, (void*))                                                                                    \
    S(uint32_t, MemoryGetSize, (void*))                                                                             \
    S(bool, MemoryChangeOwner, (void*, GameObjHandle, GetObjParams*))                                               \
    S(void, SleepThread, (uint32_t milliseconds))
// clang-format on
GLAPI_DECLARE_TABLE(APIUtil, APIUtil_SLOTS)

inline constexpr char APIUtilName[] = "Util";

class GLAPIUtil : public GLBaseAPI_t<APIUtil, APIUtilName> {
public:
    static constexpr unsigned kPlatformSlotCount = 22;
    static_assert(APIUtil::kSlotCount == kPlatformSlotCount);
    static constexpr uint32_t kRandMask = 0x7FFF;
    static constexpr uint32_t kRandFoldShift = 16;
    // Bytes before the data of a pointer block; the handle is its last word.
    static constexpr uint32_t kBlockHeaderSize = 16;
    static constexpr uint32_t kNoCustomHeap = 0xFFFFFFFFu;
    // Message to the running object once a StartThread call has returned.
    static constexpr unsigned kMsgThreadFinished = 135;

    void InitAPI() override;
};

// Calls of Rand since the start.
extern uint32_t uiGLRandCount;

extern APIUtil* gpAPIUtil;
