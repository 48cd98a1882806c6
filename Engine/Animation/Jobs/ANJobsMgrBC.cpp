#include "Engine/Animation/Jobs/ANJobsMgrBC.h"

#include "Engine/Animation/Jobs/ANJobBlendBuffers.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"

void ANJobsMgrBC::PushJobBlend(ANUpdateNode& node, ANJobBlendBuffers& job)
{
    node.muiJob = (node.muiJob & ANUpdateNode::kJobKindMask) | ANUpdateNode::kJobStateRun;
    if (job.mpB == nullptr && job.mpDst == job.mpA)
        return;
    ANJobsBlend::JobBlend(job);
}
