/*
 * Holds a reference on its segment for its whole lifetime and records the prepared start position.
 * It asks for no look-ahead, and processing a frame does nothing.
 */
#include "SoundEngine/SeMusicEngine/CSeSegmentCtxStandIn.h"

#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"

CSeSegmentCtxStandIn::CSeSegmentCtxStandIn(CSeMusicSegment* segment, CSeMatrixAwareCtx* parent)
    : CSeMusicCtx(parent), m_pSegmentNode(segment)
{
    m_pSegmentNode->AddRef();
}

CSeSegmentCtxStandIn::~CSeSegmentCtxStandIn()
{
    m_pSegmentNode->Release();
}

int32_t CSeSegmentCtxStandIn::Prepare(int32_t in_iStartPosition)
{
    m_iAudibleTime = in_iStartPosition;
    return 0;
}

void CSeSegmentCtxStandIn::Process(int64_t, uint32_t) {}
