// Stand-in: a switch transition's destination context, until switch contexts land.
#pragma once

class CSeMatrixAwareCtx;

class CSeMusicSwitchTransitionStandIn {
public:
    CSeMatrixAwareCtx* m_pDestCtx = nullptr;
};

// A branch of the schedule: one switch transition.
using SeTransQueueIter = CSeMusicSwitchTransitionStandIn*;
