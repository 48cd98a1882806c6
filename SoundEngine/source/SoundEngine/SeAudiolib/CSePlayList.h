// The playlist of a random/sequence container: child ids by position, with
// a weight each in random mode (50000 is the neutral weight).
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

struct SePlaylistItem {
    SeUniqueID ulID;
    uint32_t weight;
};

class CSePlayList {
public:
    // The weight of an item that does not use weights.
    static constexpr uint32_t kDefaultWeight = 50000;

    virtual ~CSePlayList() = default;
    virtual SERESULT Init() { return SE_Success; }
    // Frees the storage and the playlist itself.
    virtual void Destroy() = 0;
    virtual uint16_t Length() const = 0;
    virtual SeUniqueID ID(uint16_t position) const = 0;
    // SE_Fail when the list cannot grow.
    virtual SERESULT Add(SeUniqueID id, uint32_t weight) = 0;
    // Empties the list, keeping its storage.
    virtual void RemoveAll() = 0;
    virtual bool Exists(SeUniqueID id) const = 0;
    virtual uint32_t GetWeight(uint16_t position) const = 0;
};

class CSePlayListRandom : public CSePlayList {
public:
    static constexpr uint32_t kGrowBy = 8;

    // Null without memory.
    static CSePlayListRandom* Create();
    ~CSePlayListRandom() override { m_PlayList.Term(); }
    void Destroy() override;
    uint16_t Length() const override { return static_cast<uint16_t>(m_PlayList.Length()); }
    SeUniqueID ID(uint16_t position) const override { return m_PlayList[position].ulID; }
    SERESULT Add(SeUniqueID id, uint32_t weight) override;
    void RemoveAll() override { m_PlayList.RemoveAll(); }
    bool Exists(SeUniqueID id) const override;
    uint32_t GetWeight(uint16_t position) const override { return m_PlayList[position].weight; }
    uint32_t CalculateTotalWeight() const;

private:
    CSeArray<SePlaylistItem, kGrowBy> m_PlayList;
};

class CSePlayListSequence : public CSePlayList {
public:
    static constexpr uint32_t kGrowBy = 16;

    // Null without memory.
    static CSePlayListSequence* Create();
    ~CSePlayListSequence() override { m_PlayList.Term(); }
    void Destroy() override;
    uint16_t Length() const override { return static_cast<uint16_t>(m_PlayList.Length()); }
    SeUniqueID ID(uint16_t position) const override { return m_PlayList[position]; }
    // The weight is not kept.
    SERESULT Add(SeUniqueID id, uint32_t weight) override;
    void RemoveAll() override { m_PlayList.RemoveAll(); }
    bool Exists(SeUniqueID id) const override { return m_PlayList.Find(id) >= 0; }
    uint32_t GetWeight(uint16_t) const override { return kDefaultWeight; }

private:
    CSeArray<SeUniqueID, kGrowBy> m_PlayList;
};
