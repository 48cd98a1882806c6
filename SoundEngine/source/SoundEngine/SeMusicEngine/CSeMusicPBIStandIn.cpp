/*
 * Stands in for a playing clip inside a segment context: it holds the clip's source, offsets and
 * stop position, and traces stop, pause, resume, automation and fade-in calls without rendering
 * sound. _Stop goes through OnLastFrame and leaves a flag that Term reads when it takes the object
 * out of its segment.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicPBIStandIn.h"

#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

CSeMusicPBIStandIn::CSeMusicPBIStandIn(CSeSegmentCtx* parent, const SeTrackSrc* clip, uint32_t sourceOffset,
                                       uint32_t frameOffset)
    : CSeChildCtx(parent), m_pSrcInfo(clip), m_uSourceOffset(sourceOffset), m_iFrameOffset(frameOffset)
{}

void CSeMusicPBIStandIn::Term()
{
    auto* segment = static_cast<CSeSegmentCtx*>(m_pParentCtx);
    // After _Stop the segment's references to this clip are left alone; only the child link goes.
    if (!m_bWasStoppedByUEngine)
        segment->RemoveAllReferences(this);
    segment->RemoveChild(this);
}

void CSeMusicPBIStandIn::_Stop(uint32_t in_uStopOffset)
{
    m_bWasStoppedByUEngine = true;
    OnLastFrame(in_uStopOffset);
}

void CSeMusicPBIStandIn::OnLastFrame(uint32_t in_uNumSamples)
{
    // Only an earlier stop replaces the held one: with 4800 held, 1200 is taken and 9600 ignored.
    if (in_uNumSamples != kNoStopOffset && in_uNumSamples < m_ulStopOffset)
        m_ulStopOffset = in_uNumSamples;
    m_bStopping = true;
    SeTraceStandIn::Record("clip stop src=0x%x offset=%d", m_pSrcInfo->srcID,
                           in_uNumSamples == kNoStopOffset ? -1 : static_cast<int>(in_uNumSamples));
}

void CSeMusicPBIStandIn::OnPaused()
{
    SeTraceStandIn::Record("clip pause src=0x%x", m_pSrcInfo->srcID);
}

void CSeMusicPBIStandIn::OnResumed()
{
    SeTraceStandIn::Record("clip resume src=0x%x", m_pSrcInfo->srcID);
}

void CSeMusicPBIStandIn::SetAutomationValue(SeClipAutomationType type, float value)
{
    SeTraceStandIn::Record("clip auto src=0x%x type=%u value=%.2f", m_pSrcInfo->srcID, type,
                           static_cast<double>(value));
}

void CSeMusicPBIStandIn::FixStartTimeForFadeIn()
{
    SeTraceStandIn::Record("clip fade-in src=0x%x", m_pSrcInfo->srcID);
}
