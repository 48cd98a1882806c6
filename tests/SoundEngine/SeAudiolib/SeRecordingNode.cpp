/*
 * A node for tests that writes a line to SeCallTrace for the calls it receives, so that a test can
 * compare the order and arguments of what the engine asked for. Play can also start an instance,
 * which is registered with the playing manager and lasts a set number of frames. These instances
 * form one list shared by all nodes. FrameHook, installed in the engine by the first Play that
 * needs it, counts them down each frame and frees them when the engine terminates.
 */
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"

#include <string>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSeSoundBase.h"
#include "SoundEngine/SeAudiolib/CSeState.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/SeMutedMapItem.h"
#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace SeRecordingNode_cpp {

// A null object stands for all objects, so the trace shows SE_ALL_GAME_OBJECTS for it.
SeGameObjectID IdOf(const CSeRegisteredObj* obj)
{
    return obj ? obj->ID() : SE_ALL_GAME_OBJECTS;
}

// Ids of the exception list, "-" for none.
std::string ExceptionText(const SeRTPCExceptions* exceptions)
{
    // The text tells three cases apart: "-" for no list, "none" for an empty list, and ids such as
    // "3,7" otherwise.
    if (!exceptions)
        return "-";
    std::string text;
    for (CSeRegisteredObj* obj : *exceptions) {
        if (!text.empty())
            text += ',';
        text += std::to_string(obj->ID());
    }
    return text.empty() ? "none" : text;
}

// A node's instance: counted in the playing manager until its end.
struct NodeInstance {
    SeUniqueID nodeID;
    SePlayingID playingID;
    // Starts above 0, because Play makes no instance for a length of 0. ProcessFrame lowers it
    // before testing it, so a 0 would wrap round.
    uint32_t framesLeft;
    // Its address is given to the playing manager in SetPBI, so the instance must already be at
    // its final place on the heap.
    uint32_t registeredNotif;
    NodeInstance* next;
};

// Instances started by nodes' plays, newest first.
NodeInstance* spStarted = nullptr;
// Whether the frame hook is installed in the running engine.
bool sbFrameHooked = false;

// Called by the engine for as long as it runs, and with isTerminating set when it shuts down.
void FrameHook(bool isTerminating)
{
    if (!isTerminating) {
        SeRecordingNode::ProcessFrame();
        return;
    }
    // What is left is freed before the engine goes. Clearing the flag makes the next engine's
    // first Play install the hook again.
    SeRecordingNode::DestroyAll();
    sbFrameHooked = false;
}

} // namespace SeRecordingNode_cpp

using SeRecordingNode_cpp::ExceptionText;
using SeRecordingNode_cpp::FrameHook;
using SeRecordingNode_cpp::IdOf;
using SeRecordingNode_cpp::NodeInstance;
using SeRecordingNode_cpp::sbFrameHooked;
using SeRecordingNode_cpp::spStarted;

// Gives null without memory. The node enters the index only once it is constructed, so a lookup
// can't find a half-made one.
SeRecordingNode* SeRecordingNode::Create(SeUniqueID id, uint8_t category)
{
    auto* node = SeNew<SeRecordingNode>(g_DefaultPoolId, id, category);
    if (node)
        node->AddToIndex();
    return node;
}

// Unlike the notifications below, this one also passes the call on to the base class, after
// tracing it.
void SeRecordingNode::Unregister(CSeRegisteredObj* obj)
{
    SeCallTrace::Record("node=%u unregister obj=%u", ID(), obj->ID());
    CSeParameterNode::Unregister(obj);
}


SERESULT SeRecordingNode::SetParamComplexFromRTPCManager(const SeRTPCSubscription*, uint32_t paramID,
                                                                 SeUniqueID rtpcID, float value, CSeRegisteredObj* obj,
                                                                 const SeRTPCExceptions* exceptions)
{
    // The string made by ExceptionText lives until the whole call ends, so its characters stay
    // valid while Record formats them.
    SeCallTrace::Record("node=%u rtpc param=%u id=%u value=%g obj=%u except=%s", ID(), paramID, rtpcID, value,
                           IdOf(obj), ExceptionText(exceptions).c_str());
    return SE_Success;
}

void SeRecordingNode::RecalcNotification()
{
    SeCallTrace::Record("node=%u recalc", ID());
}

// The change is traced but not applied: neither the base class nor any child is told of it.
void SeRecordingNode::ParamNotification(const NotifParams& params)
{
    SeCallTrace::Record("node=%u notif param=%u delta=%g obj=%u except=%s", ID(), params.eType, params.fValue,
                           IdOf(params.pGameObj), ExceptionText(params.pExceptObjects).c_str());
}

void SeRecordingNode::PositioningChangeNotification(float value, uint32_t paramID, CSeRegisteredObj* obj,
                                                            const SeRTPCExceptions* exceptions)
{
    SeCallTrace::Record("node=%u positioning param=%u value=%g obj=%u except=%s", ID(), paramID, value, IdOf(obj),
                           ExceptionText(exceptions).c_str());
}

// Both words are in hex, so a test can see which bits the mask selects and what they are set to.
void SeRecordingNode::NotifyBypass(uint32_t bits, uint32_t mask, CSeRegisteredObj* obj,
                                           const SeRTPCExceptions* exceptions)
{
    SeCallTrace::Record("node=%u notify-bypass bits=0x%x mask=0x%x obj=%u except=%s", ID(), bits, mask, IdOf(obj),
                           ExceptionText(exceptions).c_str());
}

void SeRecordingNode::UpdateFx(uint32_t fxIndex)
{
    SeCallTrace::Record("node=%u update-fx index=%u", ID(), fxIndex);
}

void SeRecordingNode::MuteNotification(float ratio, const SeMutedMapItem& item, bool isFromBus)
{
    // self is 1 when the item's identifier is this node's own address, that is, when the mute
    // comes from the node itself.
    SeCallTrace::Record("node=%u mute-notif ratio=%g global=%d self=%d from-bus=%d", ID(), ratio, item.m_bIsGlobal,
                           item.m_Identifier == reinterpret_cast<uintptr_t>(this), isFromBus);
}

void SeRecordingNode::MuteNotification(float ratio, CSeRegisteredObj* obj, const SeMutedMapItem& item,
                                               bool prioritizeObjectItems)
{
    SeCallTrace::Record("node=%u mute-notif ratio=%g obj=%u global=%d self=%d prioritize=%d", ID(), ratio,
                           IdOf(obj), item.m_bIsGlobal, item.m_Identifier == reinterpret_cast<uintptr_t>(this),
                           prioritizeObjectItems);
}

// A node's instance: counted in the playing manager until its end.

void SeRecordingNode::ProcessFrame()
{
    // link points at the pointer that leads to the current instance, be it the list head or a next
    // field, so removal is the same for both. With A at 1 frame and B at 3, A is unlinked, link
    // stays where it is and now leads to B, which goes down to 2.
    for (NodeInstance** link = &spStarted; *link;) {
        NodeInstance* instance = *link;
        // An instance started with 1 frame ends at the next call.
        if (--instance->framesLeft > 0) {
            link = &instance->next;
            continue;
        }
        *link = instance->next;
        // The end is traced before the playing manager hears of it, so anything traced during
        // Remove comes after this line.
        SeCallTrace::Record("pbi node=0x%x pid=%u end", instance->nodeID, instance->playingID);
        // The instance is already out of the list, but its memory must last until this call has
        // read the playing ID.
        g_pPlayingMgr->Remove(instance->playingID, nullptr);
        SeDelete(g_DefaultPoolId, instance);
    }
}

void SeRecordingNode::DestroyAll()
{
    // Frees without tracing an end and without calling Remove, unlike the normal end in
    // ProcessFrame. The head moves on first, since next can't be read after the delete.
    while (NodeInstance* instance = spStarted) {
        spStarted = instance->next;
        SeDelete(g_DefaultPoolId, instance);
    }
}

// Counts the instances of all nodes together, not just this one's.
uint32_t SeRecordingNode::NumStarted()
{
    uint32_t count = 0;
    for (const NodeInstance* instance = spStarted; instance; instance = instance->next)
        ++count;
    return count;
}

SERESULT SeRecordingNode::PlayToEnd(CSeRegisteredObj* obj, SeUniqueID nodeID, SePlayingID playingID)
{
    SeCallTrace::Record("node=%u play-to-end obj=%u target=%u pid=%u", ID(), IdOf(obj), nodeID, playingID);
    return SE_Success;
}

// The callback is never called, even while instances of this node are running; only the request is
// traced.
void SeRecordingNode::ForAllPBI(PBICallback, CSeRegisteredObj* obj, void*)
{
    SeCallTrace::Record("node=%u for-all-pbi obj=%u", ID(), IdOf(obj));
}

SERESULT SeRecordingNode::ExecuteAction(const ActionParams& params)
{
    // Seeks have their own line. The relative flag decides which field holds the position, a
    // percentage or a time, so only that one is read.
    if (params.eType == ActionParamType_Seek) {
        // A position relative to the duration is a percentage.
        if (params.bIsSeekRelativeToDuration)
            SeCallTrace::Record("node=%u seek obj=%u pos=%g%% relative=1 snap=%d%s", ID(), IdOf(params.pGameObj),
                                   params.fSeekPercent, params.bSnapToMarker,
                                   params.bIsMasterCall ? " master-call" : "");
        else
            SeCallTrace::Record("node=%u seek obj=%u pos=%d relative=0 snap=%d%s", ID(), IdOf(params.pGameObj),
                                   params.iSeekTime, params.bSnapToMarker, params.bIsMasterCall ? " master-call" : "");
        return SE_Success;
    }
    // The flags only when set.
    SeCallTrace::Record("node=%u action=%u obj=%u pid=%u ms=%d curve=%u target=%u%s%s", ID(), params.eType,
                           IdOf(params.pGameObj), params.playingID, params.transParams.TransitionTime,
                           params.transParams.eFadeCurve, params.targetNodeID,
                           params.bIsMasterCall ? " master-call" : "", params.bIsMasterResume ? " master-resume" : "");
    // A test can set the result of the next action in advance. It is used once and then goes back
    // to success. A seek returns earlier and leaves it in place for the action after it.
    const SERESULT result = m_eNextActionResult;
    m_eNextActionResult = SE_Success;
    return result;
}

// Traces the excepted ids in list order, as in "5,9", with "-" for an empty list. It succeeds
// without touching the result set for the next ExecuteAction.
SERESULT SeRecordingNode::ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions)
{
    std::string ids;
    for (uint32_t i = 0; i < exceptions.uCount; ++i) {
        if (i)
            ids += ',';
        ids += std::to_string(exceptions.pIDs[i]);
    }
    SeCallTrace::Record("node=%u action-except=%u obj=%u pid=%u ms=%d curve=%u resume=%d except=%s", ID(),
                           params.eType, IdOf(params.pGameObj), params.playingID, params.transParams.TransitionTime,
                           params.transParams.eFadeCurve, params.bIsMasterResume, ids.empty() ? "-" : ids.c_str());
    return SE_Success;
}

// Traces the request without storing the value, so a later read of the property won't show it.
void SeRecordingNode::SetSeProp(SePropID prop, CSeRegisteredObj* obj, SeValueMeaning meaning, float value,
                                        SeCurveInterpolation curve, SeTimeMs ms)
{
    SeCallTrace::Record("node=%u set-prop prop=%u obj=%u meaning=%u value=%g curve=%u ms=%d", ID(), prop, IdOf(obj),
                           static_cast<unsigned>(meaning), value, curve, ms);
}

void SeRecordingNode::ResetSeProp(SePropID prop, SeCurveInterpolation curve, SeTimeMs ms)
{
    SeCallTrace::Record("node=%u reset-prop prop=%u curve=%u ms=%d", ID(), prop, curve, ms);
}

void SeRecordingNode::Mute(CSeRegisteredObj* obj, SeCurveInterpolation curve, SeTimeMs ms)
{
    SeCallTrace::Record("node=%u mute obj=%u curve=%u ms=%d", ID(), IdOf(obj), curve, ms);
}

void SeRecordingNode::Unmute(CSeRegisteredObj* obj, SeCurveInterpolation curve, SeTimeMs ms)
{
    SeCallTrace::Record("node=%u unmute obj=%u curve=%u ms=%d", ID(), IdOf(obj), curve, ms);
}

void SeRecordingNode::UnmuteAll(SeCurveInterpolation curve, SeTimeMs ms)
{
    SeCallTrace::Record("node=%u unmute-all curve=%u ms=%d", ID(), curve, ms);
}

// The trace line is written even for a node without a source, which then succeeds with nothing to
// load. Otherwise the bank manager's result is passed on, so a failed load reaches the caller.
SERESULT SeRecordingNode::PrepareData()
{
    SeCallTrace::Record("node=%u prepare media=%u", ID(), m_Source.mediaInfo.sourceID);
    if (!m_Source.mediaInfo.bHasSource)
        return SE_Success;
    return g_pBankManager->PrepareSingleMedia(m_Source);
}

void SeRecordingNode::UnPrepareData()
{
    SeCallTrace::Record("node=%u unprepare media=%u", ID(), m_Source.mediaInfo.sourceID);
    // The same condition as in PrepareData, so a node that prepared nothing doesn't give back
    // media it never took.
    if (m_Source.mediaInfo.bHasSource)
        g_pBankManager->UnprepareSingleMedia(m_Source.mediaInfo.sourceID);
}

SERESULT SeRecordingNode::SetSource(SeUniqueID sourceID)
{
    // Both ids are in hex, as is the node id in Play's line, so expected text has to use the same
    // form. The source is only traced; m_Source keeps its value.
    SeCallTrace::Record("node=0x%x source=0x%x", ID(), sourceID);
    return SE_Success;
}

SERESULT SeRecordingNode::Play(const SePBIParams& params)
{
    // Used when the caller gives no transition, so the trace then shows ms=0 and a linear curve.
    const TransParams none{0, SeCurveInterpolation_Linear};
    const TransParams& trans = params.pTransitionParameters ? *params.pTransitionParameters : none;
    const SeCustomParamType& custom = params.userParams.CustomParam;
    // Traced before anything can fail, so a play that returns SE_Fail still leaves its line.
    // Missing parts show as 0: no instigator, no external sources, no continuous parameters.
    SeCallTrace::Record("node=0x%x play type=%u instigator=%u obj=%u ms=%d curve=%u pid=%u custom=%lld externals=%u "
                           "hist=%u state=%u offset=%u cont=%d seq=%u first=%d",
                           ID(), params.eType, params.pInstigator ? params.pInstigator->ID() : 0, IdOf(params.pGameObj),
                           trans.TransitionTime, trans.eFadeCurve, params.userParams.PlayingID,
                           static_cast<long long>(custom.customParam),
                           custom.pExternalSrcs ? custom.pExternalSrcs->m_nCount : 0,
                           params.playHistory.HistArray.uiArraySize, params.ePlaybackState, params.uFrameOffset,
                           params.pContinuousParams != nullptr, params.sequenceID, params.bIsFirst);
    // With a length of 0 the play is only traced: no instance is made and the playing manager
    // isn't told.
    if (m_uInstanceFrames == 0)
        return SE_Success;
    // One hook serves all nodes. A second would lower each instance's frames twice per frame.
    if (!sbFrameHooked) {
        if (SE::SoundEngine::AddBehavioralExtension(FrameHook) != SE_Success)
            return SE_Fail;
        // Set only after the hook is in, so that a failed attempt is tried again by the next Play.
        sbFrameHooked = true;
    }
    // Without memory the play fails before the playing manager or the list has been touched.
    auto* instance = SeNew<NodeInstance>(g_DefaultPoolId);
    if (!instance)
        return SE_Fail;
    *instance = NodeInstance{ID(), params.userParams.PlayingID, m_uInstanceFrames, 0, spStarted};
    // Ties the instance to its playing ID. The matching Remove comes from ProcessFrame when the
    // frames run out.
    g_pPlayingMgr->SetPBI(instance->playingID, nullptr, &instance->registeredNotif);
    // The instance's next already holds the old head, so this alone puts it in front.
    spStarted = instance;
    return SE_Success;
}
