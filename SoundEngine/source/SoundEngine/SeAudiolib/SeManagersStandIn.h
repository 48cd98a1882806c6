// Stand-in: the stream manager's presence and the effects manager's plug-in
// registry, until they land; registrations are recorded. Each name the
// engine uses is an alias of its stand-in.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"

// The stream manager, as far as the start-up needs it: whether it exists.
namespace SEStreamMgrStandIn {
void Create();
void Destroy();
bool IsCreated();
} // namespace SEStreamMgrStandIn

enum SePluginType : uint8_t {
    SePluginTypeSource = 2,
    SePluginTypeEffect = 3,
};

// Make a plug-in, or its parameter object, with the allocator given.
using SeCreatePluginCallback = void* (*)(void* allocator);
using SeCreateParamCallback = void* (*)(void* allocator);

// Plug-ins by type, company and id.
class CSeEffectsMgrStandIn {
public:
    static SERESULT RegisterPlugin(SePluginType type, uint32_t companyID, uint32_t pluginID,
                                   SeCreatePluginCallback create, SeCreateParamCallback createParams);
};
using CSeEffectsMgr = CSeEffectsMgrStandIn;

// The plug-in allocator's pool.
struct SeFXMemAllocStandIn {
    static SeMemPoolId m_instanceUpper;
};
using SeFXMemAlloc = SeFXMemAllocStandIn;
