// A test node of any category that records what a node is asked to do.
// The nodes are real parameter nodes (index, references, properties, effects,
// states, counting) that record the actions, the property offsets and mutes
// they are asked for, the notifications that would reach their playing
// instances, plays and game-parameter values. A play logs its parameters and
// counts an instance in the playing manager that ends after the node's
// scripted number of audio frames.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/CSeLimiter.h"
#include "SoundEngine/SeAudiolib/CSeVPLSrcNode.h"
#include "SoundEngine/SeAudiolib/ITransitionable.h"
#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/CSeBusCtx.h"
#include "SoundEngine/SeAudiolib/SePlayHistory.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "SoundEngine/SeAudiolib/SePositioningParams.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeRegisteredObj;
class CSeSoundBase;
class SePendingAction;
struct SeMutedMapItem;
struct SeExceptionList;
class CSePBI;

class SeRecordingNode : public CSeParameterNode {
public:
    // Indexed in the audio-node table; null without memory.
    static SeRecordingNode* Create(SeUniqueID id, uint8_t category = kCategorySound);

    // 0 to 9: bus, actor-mixer, containers, sound, music types.
    static constexpr uint8_t kCategorySound = 3;
    uint8_t NodeCategory() const override { return m_uCategory; }

    SERESULT ExecuteAction(const ActionParams& params) override;
    // The request for everything below but the exceptions.
    SERESULT ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions) override;
    // What the next ExecuteAction answers (then success again).
    SERESULT m_eNextActionResult = SE_Success;
    // Logged.
    SERESULT PlayToEnd(CSeRegisteredObj* obj, SeUniqueID nodeID, SePlayingID playingID) override;
    // Logged; the node has no instances of its own.
    void ForAllPBI(PBICallback callback, CSeRegisteredObj* obj, void* cookie) override;
    // Property offsets and mutes for one object or none; logged.
    void SetSeProp(SePropID prop, CSeRegisteredObj* obj, SeValueMeaning meaning, float value,
                   SeCurveInterpolation curve, SeTimeMs ms) override;
    void ResetSeProp(SePropID prop, SeCurveInterpolation curve, SeTimeMs ms) override;
    void Mute(CSeRegisteredObj* obj, SeCurveInterpolation curve, SeTimeMs ms) override;
    void Unmute(CSeRegisteredObj* obj, SeCurveInterpolation curve, SeTimeMs ms) override;
    void UnmuteAll(SeCurveInterpolation curve, SeTimeMs ms) override;
    SERESULT SetSource(SeUniqueID sourceID);
    // Logs the parameters and starts an instance living m_uInstanceFrames
    // audio frames (none when 0).
    SERESULT Play(const SePBIParams& params) override;
    uint32_t m_uInstanceFrames = 1;
    // One audio frame of every started instance; those at their end leave
    // the playing manager. DestroyAll forgets them all (the engine ends).
    // The first play hooks both into the engine's frame as a behavioural
    // extension, until the engine ends.
    static void ProcessFrame();
    static void DestroyAll();
    static uint32_t NumStarted();
    // Logged, then the object's overrides are forgotten.
    void Unregister(CSeRegisteredObj* obj) override;

    // The node's own source stands for every source below it: its media go
    // through the bank manager's single-media preparation.
    SERESULT PrepareData() override;
    void UnPrepareData() override;
    // The source its bank described (none until set).
    void SetSourceInfo(const SeSrcTypeInfo& source) { m_Source = source; }
    const SeSrcTypeInfo& SourceInfo() const { return m_Source; }

    // Game parameters reaching the node, logged.
    SERESULT SetParamComplexFromRTPCManager(const SeRTPCSubscription* token, uint32_t paramID, SeUniqueID rtpcID,
                                            float value, CSeRegisteredObj* obj,
                                            const SeRTPCExceptions* exceptions) override;
    // What reaches the node's instances, logged: recomputation, a changed
    // parameter by its game-parameter slot, a mute ratio (global, or one
    // object's), a positioning change, effect bypass bits and an effect change.
    void RecalcNotification() override;
    void ParamNotification(const NotifParams& params) override;
    void MuteNotification(float ratio, const SeMutedMapItem& item, bool isFromBus) override;
    void MuteNotification(float ratio, CSeRegisteredObj* obj, const SeMutedMapItem& item,
                          bool prioritizeObjectItems) override;
    void PositioningChangeNotification(float value, uint32_t paramID, CSeRegisteredObj* obj,
                                       const SeRTPCExceptions* exceptions) override;
    void NotifyBypass(uint32_t bits, uint32_t mask, CSeRegisteredObj* obj,
                      const SeRTPCExceptions* exceptions) override;
    void UpdateFx(uint32_t fxIndex) override;

    SeRecordingNode(SeUniqueID id, uint8_t category) : CSeParameterNode(id), m_uCategory(category) {}

private:
    uint8_t m_uCategory;
    SeSrcTypeInfo m_Source = {};
};
