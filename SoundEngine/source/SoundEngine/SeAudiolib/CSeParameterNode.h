// Base of every node that is not a bus: per-game-object run-time overrides
// (one CSeSIS per game object), the virtual-voice settings, the play
// counting walk up the hierarchy with its instance limits, the actions on
// properties (set, reset, mute, unmute) and the hierarchy queries.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"
#include "SoundEngine/SeAudiolib/CSeVPLSrcNode.h"

class CSeGen3DParams;
class CSeLayer;
class CSeGen3DParamsEx;
class CSeSIS;
struct BaseGenParams;
struct SePathState;

// A property's randomisation range.
template <class T>
struct RANGED_MODIFIERS {
    T m_min;
    T m_max;
};

class CSeParameterNode : public CSeParameterNodeBase {
public:
    static constexpr uint32_t kMapSISGrowBy = 8;
    struct SISEntry {
        CSeRegisteredObj* pGameObj;
        CSeSIS* pSIS;
    };
    using SeMapSIS = CSeArray<SISEntry, kMapSISGrowBy>;

    static constexpr uint32_t kLayersGrowBy = 8;
    using LayerList = CSeArray<CSeLayer*, kLayersGrowBy>;

    explicit CSeParameterNode(SeUniqueID id) : CSeParameterNodeBase(id) {}
    ~CSeParameterNode() override;

    void Unregister(CSeRegisteredObj* gameObj) override;
    // Nothing when an ancestor is one of the exceptions.
    SERESULT ExecuteActionExceptParentCheck(const ActionParams& params, const SeExceptionList& exceptions);
    SERESULT IncrementPlayCount(CounterParameters& params) override;
    void DecrementPlayCount(CounterParameters& params) override;
    void IncrementVirtualCount(CounterParameters& params) override;
    void DecrementVirtualCount(CounterParameters& params) override;
    void SetSeProp(SePropID prop, CSeRegisteredObj* gameObj, SeValueMeaning meaning, float value,
                   SeCurveInterpolation curve, SeTimeMs ms) override;
    void ResetSeProp(SePropID prop, SeCurveInterpolation curve, SeTimeMs ms) override;
    void Mute(CSeRegisteredObj* gameObj, SeCurveInterpolation curve, SeTimeMs ms) override;
    void Unmute(CSeRegisteredObj* gameObj, SeCurveInterpolation curve, SeTimeMs ms) override;
    void UnmuteAll(SeCurveInterpolation curve, SeTimeMs ms) override;
    virtual void UnmuteAllObj(SeCurveInterpolation curve, SeTimeMs ms);
    // Inside a continuous chain whose current item cannot play: queues the
    // next item of the chain's continuation list. SE_PartialSuccess when
    // the chain ends here; on failure the list is let go.
    virtual SERESULT PlayAndContinueAlternate(SePBIParams& params);
    void ApplyMaxNumInstances(uint16_t max, CSeRegisteredObj* gameObj, const SeRTPCExceptions* exceptions,
                              bool fromRTPC) override;
    void ResetFXBypass(uint32_t bits, uint32_t mask) override;
    // The object's overrides (null: the global ones), made on first use;
    // null without memory.
    CSeSIS* GetSIS(CSeRegisteredObj* gameObj) override;
    // The object's overrides if it has any.
    CSeSIS* FindSIS(const CSeRegisteredObj* gameObj) const;

    bool Has3DParams() const override { return m_p3DParameters != nullptr; }
    SERESULT GetAudioParameters(SeSoundParams& params, uint32_t select, SeMutedMap& mutedMap, CSeRegisteredObj* gameObj,
                                bool includeRange, SePBIModValues& ranges, bool doBusCheck) override;
    SERESULT SetInitialParams(CSeBodyReader& reader) override;
    SERESULT SetInitialFxParams(CSeBodyReader& reader, bool partialLoadOnly) override;
    SERESULT SetPositioningParams(CSeBodyReader& reader) override;
    SERESULT SetAdvSettingsParams(CSeBodyReader& reader) override;

    bool IsInstanceCountCompatible(SeUniqueID nodeID, bool busChecked = false, bool ignoreNonBus = false);
    bool IsOrIsChildOf(SeUniqueID nodeID);
    SeBelowThresholdBehavior GetVirtualBehavior(SeVirtualQueueBehavior& queueBehavior) const;

    // Positioning of an instance, from the first node up that has 3D
    // parameters or overrides its parent's positioning (else the top node):
    // a copy of its 3D parameters (made when null; none with updateOnly)
    // and its 2D panning; true when a game parameter drives a pan.
    bool Get3DParams(CSeGen3DParams*& io3DParams, CSeRegisteredObj* gameObj, bool updateOnly,
                     BaseGenParams& ioBaseParams);
    bool UpdateBaseParams(CSeRegisteredObj* gameObj, BaseGenParams& ioBaseParams);
    bool UpdateBaseParamsFromRTPC(CSeRegisteredObj* gameObj, BaseGenParams& ioBaseParams);
    // The last distance of the positioning's attenuation curve.
    bool GetMaxRadius(float& outRadius);
    // The first node up with 3D parameters, whose path state instances share.
    CSeGen3DParamsEx* GetPathOwner();
    SePathState* GetPathState();

    // The layers that shape the node (made on first use; a list left empty
    // by a failed first association goes again); both recompute.
    SERESULT AssociateLayer(CSeLayer* layer);
    SERESULT DissociateLayer(CSeLayer* layer);

    SeMapSIS* m_pMapSIS = nullptr;
    CSeGen3DParamsEx* m_p3DParameters = nullptr;
    SePropBundle<RANGED_MODIFIERS<SePropValue>> m_ranges;
    SeVirtualQueueBehavior m_eVirtualQueueBehavior = SeVirtualQueueBehavior_FromBeginning;
    SeBelowThresholdBehavior m_eBelowThresholdBehavior = SeBelowThresholdBehavior_ContinueToPlay;
    LayerList* m_pAssociatedLayers = nullptr;

private:
    void FreeLayerList();
    CSeParameterNode* PositioningSource();
    CSeSIS* MakeSIS(CSeRegisteredObj* gameObj);
    // The override's values and mute ratio, keyed global or not.
    void AddSISParams(const CSeSIS* sis, bool isGlobal, SeSoundParams& params, uint32_t select,
                      SeMutedMap& mutedMap) const;
    // The user-defined path after the 3D fields: mode, looping, transition,
    // orientation, vertices and play lists.
    SERESULT ReadUserDefinedPath(CSeBodyReader& reader);
};
