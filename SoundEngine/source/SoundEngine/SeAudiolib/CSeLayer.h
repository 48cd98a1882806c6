// A layer of a layer container: it groups some of the container's children
// and shapes them with game parameters. Its own curves on volume, pitch and
// low-pass add to the associated children's values; through its cross-fade
// game parameter each associated child has a curve that turns the value
// into a level, applied to the child's instances as a mute ratio keyed by
// the layer. Layers live in the layer index; the owning container holds
// one reference.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeConversionTable.h"
#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/SeSoundParams.h"

class CSeBodyReader;
class CSeLayerCntr;
class CSeParameterNode;
class CSeRegisteredObj;

class CSeLayer : public CSeIndexable {
public:
    class CAssociatedChildData {
    public:
        // Resolves the child once the layer has an owner and the node is
        // the owner's child; SE_Fail for a node of another parent.
        SERESULT UpdateChildPtr(CSeLayer* layer);
        // The child forgets the layer.
        SERESULT ClearChildPtr(CSeLayer* layer);

        SeUniqueID m_ulChildID = 0;
        CSeParameterNode* m_pChild = nullptr;
        CSeConversionTable<float>* m_fadeCurve = nullptr;
    };
    static constexpr uint32_t kAssocsGrowBy = 2;
    using AssocArray = CSeArray<CAssociatedChildData, kAssocsGrowBy>;

    // Indexed in the layer index; null without memory.
    static CSeLayer* Create(SeUniqueID id);
    explicit CSeLayer(SeUniqueID id) : CSeIndexable(id) {}
    ~CSeLayer() override;

    void AddRef() override;
    void Release() override;

    // One layer record after its id: the game-parameter curves, the
    // cross-fade parameter and the children's curves.
    SERESULT SetInitialValues(CSeBodyReader& reader);
    void SetOwner(CSeLayerCntr* owner);
    // A curve of count points (none for 0) for the child's level.
    SERESULT SetChildAssoc(SeUniqueID childID, const SeRTPCGraphPoint* points, uint32_t count);
    SERESULT UnsetChildAssoc(SeUniqueID childID);
    void UpdateChildPtr(SeUniqueID childID);
    SERESULT SetCrossfadingRTPC(SeUniqueID rtpcID);

    // A resolved child has instances playing.
    bool IsPlaying() const;
    void RecalcNotification();
    // The layer's share of the child's parameters and mute ratios.
    SERESULT GetAudioParameters(CSeParameterNode* child, SeSoundParams& params, uint32_t select, SeMutedMap& mutedMap,
                                CSeRegisteredObj* gameObj);
    // The cross-fade game parameter changed for the object (all when null).
    void OnRTPCChanged(CSeRegisteredObj* gameObj, float value);
    // Another game parameter of the layer changed: the difference reaches
    // the playing children.
    SERESULT SetParamComplexFromRTPCManager(const SeRTPCSubscription* token, uint32_t paramID, SeUniqueID rtpcID,
                                            float value, CSeRegisteredObj* gameObj, const SeRTPCExceptions* exceptions);

    // The level a value gives through a curve: 0 for silence, 1 for full.
    static float MuteRatio(const CSeConversionTable<float>& curve, float value);

    const CAssociatedChildData* FindAssoc(SeUniqueID childID) const;
    uint32_t NumAssocs() const { return m_assocs.Length(); }
    CSeLayerCntr* Owner() const { return m_pOwner; }
    SeUniqueID CrossfadingRTPC() const { return m_crossfadingRTPCID; }

    AssocArray m_assocs;
    // Bit n: a game parameter drives parameter n (< 32).
    uint32_t m_RTPCBitArrayMax32 = 0;
    CSeLayerCntr* m_pOwner = nullptr;
    SeUniqueID m_crossfadingRTPCID = 0;

private:
    int32_t FindAssocIndex(SeUniqueID childID) const;
    SERESULT ReadRTPCs(CSeBodyReader& reader);
    SERESULT ReadAssocs(CSeBodyReader& reader);
    static void FreeCurve(CAssociatedChildData& assoc);
};
