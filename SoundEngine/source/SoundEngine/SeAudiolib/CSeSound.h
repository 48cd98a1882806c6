// The leaf of the sound hierarchy: a node with one source that, when
// played, asks the upper renderer for a playing instance.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeSoundBase.h"
#include "SoundEngine/SeAudiolib/CSeSource.h"

class CSeUsageSlot;

class CSeSound : public CSeSoundBase {
public:
    static constexpr uint8_t kCategorySound = 3;

    // Indexed in the audio-node table; null without memory.
    static CSeSound* Create(SeUniqueID id);
    explicit CSeSound(SeUniqueID id) : CSeSoundBase(id) {}

    // The item body: id, source description, node parameter block (effects
    // only on a partial load). The usage slot is not used.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size, CSeUsageSlot* usageSlot, bool partialLoadOnly);

    uint8_t NodeCategory() const override { return kCategorySound; }
    bool IsPlayable() const override { return m_Source.GetSourceID() != 0; }
    void RemoveChild(CSeParameterNodeBase*) override {}
    SERESULT Play(const SePBIParams& params) override;
    SERESULT ExecuteAction(const ActionParams& params) override;
    SERESULT ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions) override;
    SERESULT PrepareData() override { return m_Source.PrepareData(); }
    void UnPrepareData() override { m_Source.UnPrepareData(); }

    // A generated source: the custom effect of that id is its plug-in.
    void SetSource(SeUniqueID sourceID) { m_Source.SetSource(sourceID); }
    const CSeSource& Source() const { return m_Source; }

    // Seeks the instances of the object (all when null) whose playing id
    // matches (any when 0): a fraction of the duration clamped to [0, 1],
    // or a time in ms, negatives taken as 0.
    void SeekSound(const ActionParams& params);
    // The except variant: filtered by game object only.
    void SeekSoundExcept(const ActionParams& params);

private:
    void Seek(const ActionParams& params, SePlayingID playingID);
    // Stop, pause and resume go through the upper renderer.
    SERESULT RendererAction(const ActionParams& params);
    bool IsActiveForActions() const { return m_pActivityChunk && m_pActivityChunk->m_PlayCount > 0; }

    CSeSource m_Source;
};
