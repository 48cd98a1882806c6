// An indexed object that can be the instigator of a play: the renderer asks
// it for the play instances of the sounds played on its behalf.
#pragma once

#include "SoundEngine/SeAudiolib/CSeIndexable.h"

class CSeLimiter;
class CSePBI;
class CSeSoundBase;
class CSeSource;
struct PriorityInfoCurrent;
struct SePBIParams;

class CSePBIAware : public CSeIndexable {
public:
    using CSeIndexable::CSeIndexable;

    // The play instance of a sound played through this object: a plain one
    // here; null without memory.
    virtual CSePBI* CreatePBI(CSeSoundBase* sound, CSeSource* source, const SePBIParams& params,
                              const PriorityInfoCurrent& priority, CSeLimiter* amLimiter, CSeLimiter* busLimiter);
};
