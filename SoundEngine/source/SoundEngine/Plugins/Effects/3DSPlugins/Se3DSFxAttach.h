// What the DSP reverb and delay plug-ins share: giving their DSP effect
// work memory and attaching it to the bus's auxiliary bus, and the reverse.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "nn/snd.h"

namespace Se3DSFx {

// The auxiliary bus of the bus the effect runs on, or -1 without one.
inline int8_t AuxBusOf(SE::ISeEffectPluginContext* context)
{
    // Effects only ever run on an environmental bus, with its context.
    return context ? static_cast<CSeBusFXContext*>(context)->m_AuxBusID : -1;
}

// Work memory for fx (parameters set) from the allocator, then fx on the
// bus. SE_Fail, with nothing held, when either cannot be done.
template <class Fx>
SERESULT Attach(Fx& fx, SE::ISePluginMemAlloc* allocator, void*& buffer, int8_t auxBus)
{
    if (auxBus < 0 || auxBus >= nn::snd::NN_SND_AUX_BUS_NUM)
        return SE_Fail;
    const size_t size = fx.GetRequiredMemSize();
    if (size > UINT32_MAX)
        return SE_Fail;
    buffer = allocator->Malloc(static_cast<uint32_t>(size));
    if (!buffer)
        return SE_Fail;
    if (fx.AssignWorkBuffer(reinterpret_cast<uintptr_t>(buffer), size) &&
        nn::snd::SetEffect(static_cast<nn::snd::AuxBusId>(auxBus), &fx))
        return SE_Success;
    fx.ReleaseWorkBuffer();
    allocator->Free(buffer);
    buffer = nullptr;
    return SE_Fail;
}

// Detaches fx from the bus and gives its work memory back, if it has any.
template <class Fx>
void Detach(Fx& fx, SE::ISePluginMemAlloc* allocator, void*& buffer, int8_t auxBus)
{
    if (!buffer)
        return;
    nn::snd::ClearEffect(static_cast<nn::snd::AuxBusId>(auxBus));
    fx.ReleaseWorkBuffer();
    allocator->Free(buffer);
    buffer = nullptr;
}

} // namespace Se3DSFx
