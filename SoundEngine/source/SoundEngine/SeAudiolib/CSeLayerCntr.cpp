/*
 * Builds a layer container from its item body, keeps its children and layers in step, and plays
 * all the children together. Children are read before layers, so each layer can resolve its
 * associations while it loads. Later changes go through AddChild and RemoveChild, which update
 * both the base class's child list and each layer's associations.
 */
#include "SoundEngine/SeAudiolib/CSeLayerCntr.h"

#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeLayer.h"
#include "SoundEngine/SeAudiolib/SafeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeLayerCntr* CSeLayerCntr::Create(SeUniqueID id)
{
    auto* container = SeNew<CSeLayerCntr>(g_DefaultPoolId, id);
    if (!container)
        return nullptr;
    if (container->Init() != SE_Success) {
        // The container is reference counted, so it is given up through Release.
        container->Release();
        return nullptr;
    }
    return container;
}

CSeLayerCntr::~CSeLayerCntr()
{
    for (CSeLayer* layer : m_layers) {
        // The owner is cleared first because someone else may still hold a reference, and the
        // layer would then outlive the container it points to.
        layer->SetOwner(nullptr);
        layer->Release();
    }
    m_layers.Term();
}

SERESULT CSeLayerCntr::SetInitialValues(const uint8_t* data, uint32_t size)
{
    CSeBodyReader reader(data, size);
    uint32_t itemID = 0;
    // The id is read only to move the reader past it.
    if (!reader.ReadU32(itemID))
        return SE_Fail;
    SERESULT result = SetNodeBaseParams(reader, false);
    if (result != SE_Success)
        return result;
    uint32_t numChildren = 0;
    // This check covers the whole id list, which is why the reads in the loop below are not tested
    // one by one.
    if (!reader.ReadU32(numChildren) || !reader.CanHold(numChildren, sizeof(SeUniqueID)))
        return SE_Fail;
    if (numChildren > 0 && !ReserveChildren(numChildren))
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < numChildren; ++i) {
        uint32_t childID = 0;
        reader.ReadU32(childID);
        if ((result = AddChild(childID)) != SE_Success)
            return result;
    }
    return ReadLayers(reader);
}

SERESULT CSeLayerCntr::ReadLayers(CSeBodyReader& reader)
{
    uint32_t numLayers = 0;
    if (!reader.ReadU32(numLayers))
        return SE_Fail;
    for (uint32_t i = 0; i < numLayers; ++i) {
        uint32_t layerID = 0;
        if (!reader.ReadU32(layerID))
            return SE_Fail;
        CSeLayer* layer = CSeLayer::Create(layerID);
        if (!layer)
            return SE_Fail;
        // The owner must be set before the record is read, since an association resolves only
        // against an owner.
        layer->SetOwner(this);
        const SERESULT result = layer->SetInitialValues(reader);
        if (result != SE_Success) {
            // The layer is not in m_layers yet, so the destructor would not release it. Layers
            // stored earlier stay there until the container is destroyed.
            layer->Release();
            return result;
        }
        if (!m_layers.AddLast(layer)) {
            layer->Release();
            return SE_Fail;
        }
    }
    return SE_Success;
}

SERESULT CSeLayerCntr::AddChild(SeUniqueID childID)
{
    const SERESULT result = CSeMultiPlayNode::AddChild(childID);
    if (result != SE_Success)
        return result;
    // The base call comes first because a layer accepts only a node whose parent is this
    // container.
    for (CSeLayer* layer : m_layers)
        layer->UpdateChildPtr(childID);
    return SE_Success;
}

// Each layer erases its association together with the fade curve, so adding the same child again
// later does not bring the cross-fade back.
void CSeLayerCntr::RemoveChild(CSeParameterNodeBase* child)
{
    for (CSeLayer* layer : m_layers)
        layer->UnsetChildAssoc(child->ID());
    CSeMultiPlayNode::RemoveChild(child);
}

SERESULT CSeLayerCntr::Play(const SePBIParams& params)
{
    SafeContinuationList guard(params, this);
    const bool continuous = params.eType != SePBIType_Plain && params.pContinuousParams;
    // Taken once before the loop, so the choice stays the same for each child even if the list
    // changes during play.
    const bool onlyChild = m_mapChildId.Length() == 1;
    SERESULT result = SE_Success;
    bool started = false;
    for (uint32_t i = 0; i < m_mapChildId.Length(); ++i) {
        SePBIParams childParams = params;
        // Several children cannot all carry on the one sequence, so the id is passed on only to a
        // lone child.
        if (continuous && !onlyChild)
            childParams.sequenceID = 0;
        CSeParameterNodeBase* child = m_mapChildId[i];
        // Holds the child through the call, in case playing it leads to its removal.
        child->AddRef();
        result = PlayChild(child, childParams, params, onlyChild, guard);
        child->Release();
        if (result != SE_Success)
            break;
        started = true;
    }
    // If the second of three children fails, the third is not tried, but started stays true for
    // the continuous case. A plain play returns the failure itself, and an empty container returns
    // success.
    return continuous ? EndContinuousPlay(params, started, guard) : result;
}
