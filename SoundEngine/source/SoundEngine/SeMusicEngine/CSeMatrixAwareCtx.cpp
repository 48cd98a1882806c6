/*
 * Ties a scheduled music context to the clock of its tree. A top-level context is registered with
 * the music renderer, while a nested one shares its parent's sequencer. Only the top-level context
 * runs or stops that sequencer, so a tree's callbacks and stingers are handled once per frame.
 * Questions about segments are answered through a schedule window built on the context.
 */
#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"

#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeScheduleWindow.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

SERESULT CSeMatrixAwareCtx::Init(CSeRegisteredObj* gameObj, UserParams& userParams)
{
    CSeMusicCtx::Init(gameObj, userParams);
    if (!ParentCtx())
        return CSeMusicRenderer::AddChild(this, userParams, gameObj);
    m_pSequencer = ParentCtx()->m_pSequencer;
    return SE_Success;
}

void CSeMatrixAwareCtx::DetachTopLevel()
{
    CSeMusicRenderer::RemoveChild(this);
}

void CSeMatrixAwareCtx::OnStopped()
{
    CSeMusicCtx::OnStopped();
    if (!ParentCtx() && m_pSequencer)
        m_pSequencer->OnStopped();
}

int64_t CSeMatrixAwareCtx::GetAbsoluteTimeOffset() const
{
    return m_iLocalTime + (ParentCtx() ? ParentCtx()->GetAbsoluteTimeOffset() : 0);
}

uint32_t CSeMatrixAwareCtx::GetSilentDuration()
{
    int64_t firstItemTime = 0;
    int64_t audibleTime = 0;
    QueryLookAheadInfo(firstItemTime, audibleTime);
    return static_cast<uint32_t>(audibleTime - firstItemTime);
}

CSeMusicSegment* CSeMatrixAwareCtx::GetFirstSegmentNode(CSeMusicNode** out_ppParentNode)
{
    CSeScheduleWindow window(this, true);
    return window.GetNode(out_ppParentNode);
}

SERESULT CSeMatrixAwareCtx::GetPlayingSegmentInfo(SeSegmentInfo& out)
{
    CSeScheduleWindow window(this, false);
    if (!window.HasItem())
        return SE_Fail;
    const int64_t parentOffset = ParentCtx() ? ParentCtx()->GetAbsoluteTimeOffset() : 0;
    // Takes the offsets of this context and its ancestors off the clock: at 100000, with 20000
    // here and 30000 above, the local time is 50000.
    const int64_t localTime = static_cast<int64_t>(m_pSequencer->Time()) - (m_iLocalTime + parentOffset);
    const CSeScheduledItem* item = window.Item().pItem;
    const int64_t position =
        item->m_pSegment ? window.Item().CtxTimeToSegmentPosition(localTime - window.ChainCtxTimeRelativeToLevel(0))
                         : 0;
    return item->GetInfo(static_cast<int32_t>(position), out);
}

void CSeMatrixAwareCtx::ProcessEpilogue(int64_t in_iCurrentTime, uint32_t in_uNumSamples)
{
    if (!ParentCtx() && m_pSequencer)
        m_pSequencer->Process(in_iCurrentTime, in_uNumSamples);
    // The stop waits until the sequencer has handled the last frame. The release comes after
    // everything else, since it may destroy the context.
    if (m_eStatus == SeMusicCtxStatus_LastFrame)
        OnStopped();
    Release();
}
