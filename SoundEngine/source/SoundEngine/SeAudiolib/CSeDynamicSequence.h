// A dynamic sequence: a playlist of hierarchy nodes the game fills at run
// time, played item after item on one game object under one playing id.
// The engine side takes the next item off the playlist and starts its node
// as a dynamic-sequence play (whose instances are continuous ones), reports
// skipped and failed items to the game, and answers the play, pause,
// resume, stop and break commands and the all-actions operations. The
// playlist is shared with the game thread under m_lockPlaylist; the rest
// runs on the audio thread.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/CSePBIAware.h"
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeRegisteredObj;
class SeExternalSourceArray;

namespace SE::SoundEngine::DynamicSequence {

struct PlaylistItem {
    // 0 for an empty item.
    SeUniqueID audioNodeID;
    SeTimeMs msDelay;
    void* pCustomInfo;
    SeExternalSourceArray* pExternalSrcs;
};

// Items are added this many at a time.
inline constexpr uint32_t kPlaylistGrowBy = 8;
using Playlist = CSeArray<PlaylistItem, kPlaylistGrowBy>;

} // namespace SE::SoundEngine::DynamicSequence

class CSeDynamicSequence : public CSePBIAware {
public:
    using PlaylistItem = SE::SoundEngine::DynamicSequence::PlaylistItem;

    enum SeDynamicSequenceState : uint8_t {
        State_Stopped = 0,
        State_Playing = 1,
        State_Waiting = 2,
    };
    enum DynamicSequenceType : uint8_t {
        DynamicSequenceType_SampleAccurate = 0,
        DynamicSequenceType_NormalTransition = 1,
    };
    enum StopMode : uint8_t {
        SE_StopImmediate = 0,
        SE_StopAfterCurrentItem = 1,
    };

    // Open, in the dynamic-sequence index under its playing id; null
    // without memory.
    static CSeDynamicSequence* Create(SePlayingID playingID,
                                      DynamicSequenceType type = DynamicSequenceType_SampleAccurate);
    CSeDynamicSequence(SePlayingID playingID, DynamicSequenceType type);
    ~CSeDynamicSequence() override;
    // The last release leaves the index and frees the sequence.
    void Release() override;

    // The instances of the items' chains are continuous ones; the first
    // instance of the queued item makes it the playing one (once the
    // playing item has ended).
    CSePBI* CreatePBI(CSeSoundBase* sound, CSeSource* source, const SePBIParams& params,
                      const PriorityInfoCurrent& priority, CSeLimiter* amLimiter, CSeLimiter* busLimiter) override;

    // The chains of the items follow one another: a chain that runs out
    // asks for the next item (a sample-accurate sequence as its last
    // instance starts, otherwise as it ends); the item whose last instance
    // ends is reported ended, and a queued item that nothing will start
    // goes back to the playlist.
    bool ChainsItems(bool isPreliminary) const override;
    SeUniqueID NextChainedItem(bool isPreliminary, uint32_t& out_delaySamples, bool& out_sampleAccurate) override;
    void NotifyChainEnd(bool handsOver) override;
    const UserParams* ChainedUserParams() const override { return &m_userParams; }

    SERESULT Play(SeTimeMs ms, SeCurveInterpolation curve);
    void Pause(SeTimeMs ms, SeCurveInterpolation curve);
    void Resume(SeTimeMs ms, SeCurveInterpolation curve);
    void ResumeWaiting();
    void Stop(SeTimeMs ms, SeCurveInterpolation curve);
    void Break();
    // Takes a reference on the object.
    void SetGameObject(CSeRegisteredObj* gameObj);
    void AllExec(ActionParamType type, CSeRegisteredObj* gameObj);
    // The all-actions stop, pause or resume reaches every open sequence.
    static void AllExecIndexed(ActionParamType type, CSeRegisteredObj* gameObj);

    SePlayingID PlayingID() const { return m_userParams.PlayingID; }

    SE::SoundEngine::DynamicSequence::Playlist m_playList;
    // Guards m_playList against the game thread.
    CSeLock m_lockPlaylist;
    SeDynamicSequenceState m_eState = State_Stopped;
    CSeRegisteredObj* m_pGameObj = nullptr;
    UserParams m_userParams = {};
    bool m_bClosed = false;
    DynamicSequenceType m_eDynamicSequenceType;
    PlaylistItem m_playingItem = {};
    PlaylistItem m_queuedItem = {};
    uint32_t m_ulPauseCount = 0;
    uint32_t m_uSequenceID = 0;

private:
    // The queued item's first instance exists while the playing item's
    // still plays (a sample-accurate join): it plays once that one ends.
    bool m_bQueuedItemStarted = false;

    // The next item's node (0 when none), queued with a reference on its
    // external sources; empty items are reported ended on the way.
    SeUniqueID _GetNextToPlay(SeTimeMs& out_delay, void*& out_customInfo);
    SERESULT _PlayNode(SeUniqueID nodeID, SeTimeMs delay, SeTimeMs ms, SeCurveInterpolation curve);
    SERESULT _Stop(StopMode mode, SeTimeMs ms, SeCurveInterpolation curve);
    // Reports the playing item ended and forgets it.
    void EndPlayingItem();
    // A queued item that will not start goes back to the playlist's front.
    void ReturnQueuedItem();
    // The queued item becomes the playing one.
    void PromoteQueuedItem();
    // Forgets the queued item and its external-source reference.
    void ClearQueuedItem();
    // Sets the sequence's external sources (a reference on the new array).
    void SetExternalSources(SeExternalSourceArray* sources);
    // Each node of the playing and the queued item, found by id.
    template <class F>
    void ForItemNodes(F f);
};
