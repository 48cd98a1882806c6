#include "SoundEngine/SeAudiolib/SeManagersStandIn.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"

namespace {

bool sbStreamMgrCreated = false;

} // namespace

SeMemPoolId SeFXMemAllocStandIn::m_instanceUpper = SE_INVALID_POOL_ID;


SERESULT CSeEffectsMgrStandIn::RegisterPlugin(SePluginType type, uint32_t companyID, uint32_t pluginID,
                                              SeCreatePluginCallback, SeCreateParamCallback)
{
    SeTraceStandIn::Record("register-plugin type=%u company=%u id=%u", type, companyID, pluginID);
    return SE_Success;
}

namespace SEStreamMgrStandIn {

void Create() { sbStreamMgrCreated = true; }
void Destroy() { sbStreamMgrCreated = false; }
bool IsCreated() { return sbStreamMgrCreated; }

} // namespace SEStreamMgrStandIn
