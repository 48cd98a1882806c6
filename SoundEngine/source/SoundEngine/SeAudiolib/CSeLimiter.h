// An ordered list of playing instances with a cap on how many may sound:
// the renderer's global limiter, a node's limiter (one per node, or one
// per game object) and a bus's. The order is the order of survival; once
// per audio frame every instance past the first m_u16LimiterMax counted
// ones is virtualised or kicked. Audio thread only, under g_csMain.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSePBI;

enum SEVoiceLimiterType : uint8_t {
    SEVoiceLimiter_Global = 0,
    SEVoiceLimiter_AM = 1,
    SEVoiceLimiter_Bus = 2,
};

// Why an instance is virtualised or kicked.
enum KickFrom : uint8_t {
    KickFrom_OverNodeLimit = 0,
    KickFrom_OverGlobalLimit = 1,
    KickFrom_OverMemoryLimit = 2,
};

// Sort key of an instance: its current priority, then its id (a larger id
// is a newer instance).
struct SePriorityStruct {
    float priority;
    uint32_t PBIID;
};

class CSeLimiter {
public:
    static constexpr uint32_t kListGrowBy = 8;

    CSeLimiter(uint16_t max, bool doesKillNewest, bool allowUseVirtualBehavior)
        : m_u16LimiterMax(max), m_bDoesKillNewest(doesKillNewest), m_bAllowUseVirtualBehavior(allowUseVirtualBehavior)
    {}
    CSeLimiter(const CSeLimiter&) = delete;
    CSeLimiter& operator=(const CSeLimiter&) = delete;

    // Inserts at the key's place; the first entry registers a node or bus
    // limiter with the renderer. SE_Fail (list unchanged) when it cannot grow.
    SERESULT Add(CSePBI* pbi, SEVoiceLimiterType type);
    // Removes the instance if listed; an empty list leaves the renderer.
    void Remove(CSePBI* pbi, SEVoiceLimiterType type);
    // Moves the instance to where its new priority belongs; called before
    // the instance stores it.
    void Update(float newPriority, CSePBI* pbi);
    // Inverts the kill-newest order and re-sorts in place.
    void SwapOrdering();
    // The per-frame cap.
    void UpdateFlags();
    // Frees the storage.
    void Term() { m_sortedPBIList.Term(); }

    uint32_t Length() const { return m_sortedPBIList.Length(); }
    CSePBI* At(uint32_t index) const { return m_sortedPBIList[index]; }

    CSeArray<CSePBI*, kListGrowBy> m_sortedPBIList;
    uint16_t m_u16LimiterMax;
    bool m_bDoesKillNewest;
    bool m_bAllowUseVirtualBehavior;
    CSeLimiter* pNextLightItem = nullptr;

private:
    static SePriorityStruct KeyOf(const CSePBI* pbi);
    // a goes before b under the current order.
    bool Before(const SePriorityStruct& a, const SePriorityStruct& b) const;
    // Index of the equal key, or the insertion position (found false).
    uint32_t Search(const SePriorityStruct& key, uint32_t count, bool& found) const;
    void Move(uint32_t from, uint32_t to);
};
