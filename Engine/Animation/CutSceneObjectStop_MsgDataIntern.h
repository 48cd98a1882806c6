// The stop record a cutscene object keeps while it holds its last frame,
// from a paged pool of its own: the first page of 16 records lives from
// start-up, later pages of 8 come and go with demand. Any thread may take
// and return records.
//
//   auto* pending = new CutSceneObjectStop_MsgDataIntern;  // null when out of memory
//   delete pending;
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Animation/CutsceneParams.h"

class CutSceneObjectStop_MsgDataIntern {
public:
    static constexpr uint32_t kFirstPageSlots = 16;
    static constexpr uint32_t kPageSlots = 8;

    // Makes the first page; the animation manager calls it once at start-up.
    static void StaticInit();
    // Frees every page; records still taken must not be used afterwards.
    static void StaticRelease();
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* record) noexcept;

    // For checks: pages in the pool and records taken.
    static uint32_t GetPageCount();
    static uint32_t GetUsedCount();

    CutSceneObjectStop_MsgData mRecord{};
};
