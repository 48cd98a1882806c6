// The random/sequence container: each play picks one child, at random
// (weights, avoid-repeat, normal or shuffle) or the next of an ordered list
// (wrapping or turning back), and plays it. The position is kept per game
// object or for the whole container; a continuous chain keeps its own.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActiveParent.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"

class CSeBodyReader;
class CSeContainerBaseInfo;
class CSePlayList;
class CSeRandomInfo;
class CSeSequenceInfo;

class CSeRanSeqCntr : public CSeActiveParent<CSeParameterNode> {
public:
    static constexpr uint8_t kCategoryRanSeqCntr = 2;
    // Buckets of the per-object position records.
    static constexpr uint32_t kNumBuckets = 31;

    enum SeContainerMode : uint8_t {
        ContainerMode_Random = 0,
        ContainerMode_Sequence = 1,
    };
    enum SeRandomMode : uint8_t {
        RandomMode_Normal = 0,
        RandomMode_Shuffle = 1,
    };

    struct RangedParameter {
        float m_base;
        struct {
            float m_min;
            float m_max;
        } m_mod;
    };

    struct CoreRanSeqCntr {
        RangedParameter m_TransitionTime;
        uint16_t m_wAvoidRepeatCount;
        uint8_t m_eTransitionMode;
        uint8_t m_eRandomMode;
        uint8_t m_eMode;
        bool m_bIsUsingWeight;
        bool m_bResetPlayListAtEachPlay;
        bool m_bIsRestartBackward;
        bool m_bIsContinuous;
        bool m_bIsGlobal;
    };

    // Indexed in the audio-node table with an empty playlist of the mode's
    // kind; null without memory.
    static CSeRanSeqCntr* Create(SeUniqueID id, SeContainerMode mode);
    CSeRanSeqCntr(SeUniqueID id, SeContainerMode mode);
    ~CSeRanSeqCntr() override;

    // The item body: id, node parameter block, the container's fields, the
    // child ids, then the playlist.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size);

    uint8_t NodeCategory() const override { return kCategoryRanSeqCntr; }
    SERESULT CanAddChild(CSeParameterNodeBase* child) override;
    SERESULT Play(const SePBIParams& params) override;
    // A continuous instance for the items of a chain, else a plain one.
    CSePBI* CreatePBI(CSeSoundBase* sound, CSeSource* source, const SePBIParams& params,
                      const PriorityInfoCurrent& priority, CSeLimiter* amLimiter, CSeLimiter* busLimiter) override;
    void Unregister(CSeRegisteredObj* gameObj) override;
    SERESULT SetParamComplexFromRTPCManager(const SeRTPCSubscription* token, uint32_t paramID, SeUniqueID rtpcID,
                                            float value, CSeRegisteredObj* gameObj,
                                            const SeRTPCExceptions* exceptions) override;

    uint8_t TransitionMode() const { return m_RanSeqParams.m_eTransitionMode; }
    // Milliseconds, drawn afresh on every call; never negative.
    float TransitionTime(CSeRegisteredObj* gameObj);
    uint16_t GetPlaylistLength() const;

    // The next child of a step play (a counted reference) or none.
    CSeParameterNodeBase* GetNextToPlay(CSeRegisteredObj* gameObj, uint16_t& out_position, SeUniqueID& out_id);
    // The next child of a continuous chain whose item holds the record and
    // the loop count (a counted reference) or none.
    CSeParameterNodeBase* GetNextToPlayContinuous(CSeRegisteredObj* gameObj, uint16_t& out_position,
                                                  SeUniqueID& out_id, CSeContainerBaseInfo*& io_info, SeLoop& io_loop);

    uint16_t SelectRandomly(CSeRandomInfo& info, bool& out_valid, SeLoop* loop);
    SERESULT UpdateNormalAvoidRepeat(CSeRandomInfo& info, uint16_t position);
    uint16_t SelectSequentially(CSeSequenceInfo& info, bool& out_valid, SeLoop* loop);
    CSeRandomInfo* GetExistingRandomInfo(uint16_t playlistLength, CSeRegisteredObj* gameObj);
    CSeSequenceInfo* GetExistingSequenceInfo(CSeRegisteredObj* gameObj);
    // Forgets every position; once played, waiting actions go and the
    // instances stop.
    void ResetSpecificInfo();

    // A play history level: stored below 32 levels, only counted beyond.
    static void PushHistory(PlayHistory& history, uint16_t position, bool continuous);

    CSePlayList* m_pPlayList = nullptr;
    CSeContainerBaseInfo* m_mapObjectCntrInfo[kNumBuckets] = {};
    uint32_t m_uiSize = 0;
    CSeContainerBaseInfo* m_pGlobalContainerInfo = nullptr;
    CoreRanSeqCntr m_RanSeqParams;
    int16_t m_Loop = 1;
    bool m_bContainerBeenPlayed = false;

private:
    // A new chain with a list of its own.
    SERESULT StartChain(const SePBIParams& params);
    // This container's item on the chain's list, and its first child.
    SERESULT _PlayContinuous(SePBIParams& params);
    SERESULT SetPlaylistWithoutCheck(CSeBodyReader& reader);
    SERESULT MakePlaylist(uint8_t mode);
    CSeContainerBaseInfo* NewRecord(uint16_t playlistLength);
    CSeContainerBaseInfo* GetExistingInfo(uint16_t playlistLength, CSeRegisteredObj* gameObj);
    static uint32_t Bucket(const CSeRegisteredObj* gameObj);
    bool IsEligible(const CSeRandomInfo& info, uint16_t position) const;
    bool CountLoop(SeLoop* loop) const;
    CSeParameterNodeBase* TryChild(uint16_t position, uint16_t& out_position, SeUniqueID& out_id) const;
    void DestroyRecords();
};
