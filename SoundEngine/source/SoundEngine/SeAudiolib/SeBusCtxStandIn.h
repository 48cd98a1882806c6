// Stand-in: the mixing bus of an instance as the lower engine asks it:
// environmental or not, and the effect it holds for an environment.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

namespace SE {

// An effect a bus node holds for an environment.
struct SeBusFXDesc {
    uint32_t uPluginID;
    SE::ISePluginParam* pParams;
    bool bBypass;
};

class CSeBusCtxStandIn {
public:
    bool IsEnvironmental() const { return m_bEnvironmental; }
    // The environment's effect (one effect for every environment here);
    // false without one.
    bool GetFX(SeUniqueID, uint32_t, SeBusFXDesc& out) const
    {
        out = {m_uFxPluginID, m_pFxParams, m_bFxBypass};
        return m_uFxPluginID != 0;
    }
    bool m_bEnvironmental = false;
    uint32_t m_uFxPluginID = 0;
    SE::ISePluginParam* m_pFxParams = nullptr;
    bool m_bFxBypass = false;
};
using CSeBusCtx = CSeBusCtxStandIn;

} // namespace SE
