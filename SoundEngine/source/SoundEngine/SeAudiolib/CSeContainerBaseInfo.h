// Position records of a random/sequence container: what a scope (a game
// object, the whole container, or one continuous chain) has played and
// where it stands. Random records keep the weights still to draw from,
// the cycle's played flags and the avoid-repeat list; sequence records the
// direction and the last position.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeRegisteredObj;

class CSeContainerBaseInfo {
public:
    virtual ~CSeContainerBaseInfo() = default;
    // Destroys the record and frees it.
    virtual void Destroy() = 0;
    // A copy for a playlist of count items; null without memory.
    virtual CSeContainerBaseInfo* Clone(uint16_t count) const = 0;

    CSeRegisteredObj* key = nullptr;
    CSeContainerBaseInfo* pNextItem = nullptr;
};

class CSeRandomInfo : public CSeContainerBaseInfo {
public:
    static constexpr uint32_t kMaxInitialAvoid = 4;

    explicit CSeRandomInfo(uint16_t count);
    ~CSeRandomInfo() override;
    // Null without memory.
    static CSeRandomInfo* Create(uint16_t count);
    // The flag block; the avoid list's first entries when avoid-repeat is on.
    SERESULT Init(uint16_t avoidRepeatCount);
    void Destroy() override;
    CSeContainerBaseInfo* Clone(uint16_t count) const override;

    void FlagSetPlayed(uint16_t position) { m_pcArrayBeenPlayedFlag[position / 8] |= Bit(position); }
    bool IsFlagSetPlayed(uint16_t position) const { return m_pcArrayBeenPlayedFlag[position / 8] & Bit(position); }
    void FlagAsBlocked(uint16_t position) { m_pcArrayBlockedFlag[position / 8] |= Bit(position); }
    void FlagAsUnBlocked(uint16_t position) { m_pcArrayBlockedFlag[position / 8] &= ~Bit(position); }
    bool IsFlagBlocked(uint16_t position) const { return m_pcArrayBlockedFlag[position / 8] & Bit(position); }
    void ResetFlagsPlayed(uint16_t size);
    // Two draws of the engine's generator, modulo the remaining weight.
    uint32_t GetRandomValue() const;

    uint32_t m_ulTotalWeight;
    uint32_t m_ulRemainingWeight;
    uint16_t m_wRemainingItemsToPlay;
    uint16_t m_wCounter;
    CSeArray<uint16_t, 1> m_listAvoid;
    uint8_t* m_pcArrayBeenPlayedFlag = nullptr;
    uint8_t* m_pcArrayBlockedFlag = nullptr;

private:
    static uint8_t Bit(uint16_t position) { return static_cast<uint8_t>(1u << (position % 8)); }
    static uint32_t FlagBytes(uint16_t count) { return (uint32_t{count} + 7) / 8; }

    uint16_t m_uCount;
};

class CSeSequenceInfo : public CSeContainerBaseInfo {
public:
    // Null without memory.
    static CSeSequenceInfo* Create();
    void Destroy() override;
    CSeContainerBaseInfo* Clone(uint16_t count) const override;

    bool m_bIsForward = true;
    int16_t m_i16LastPositionChosen = -1;
};
