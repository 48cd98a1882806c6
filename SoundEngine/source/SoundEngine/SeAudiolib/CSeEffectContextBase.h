// What an effect plug-in sees of the engine: its slot, and the media its
// definition names, each held (an entry of the media index and, for media
// served from a bank, that bank's usage slot) for as long as the context lives.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeFxBase;
class CSeUsageSlot;

class CSeEffectContextBase : public SE::ISeEffectPluginContext {
public:
    // An entry whose media is not held.
    static constexpr SeUniqueID kNoMediaID = UINT32_MAX;
    static constexpr uint32_t kDataArrayGrowBy = 1;

    struct MediaRef {
        const uint8_t* pData;
        uint32_t uSize;
        SeUniqueID mediaID;
        CSeUsageSlot* pUsageSlot;
    };

    explicit CSeEffectContextBase(uint32_t fxIndex) : m_uFXIndex(fxIndex) {}
    // Gives every held media back: its index entry and its bank.
    ~CSeEffectContextBase() override;
    CSeEffectContextBase(const CSeEffectContextBase&) = delete;
    CSeEffectContextBase& operator=(const CSeEffectContextBase&) = delete;

    // One entry per media of the definition, in its order; a media found
    // nowhere gets an entry without data. SE_InsufficientMemory when the
    // array cannot grow (what was taken is given back at destruction).
    SERESULT LoadMedia(const CSeFxBase& fx);
    bool UsesMedia(const uint8_t* data) const;
    // The entries that pointed at data, whose copy was replaced, take the
    // media's current copy; the references held stay as they are.
    void ReloadMedia(const uint8_t* data);

    uint32_t m_uFXIndex;
    CSeArray<MediaRef, kDataArrayGrowBy> m_dataArray;
};
