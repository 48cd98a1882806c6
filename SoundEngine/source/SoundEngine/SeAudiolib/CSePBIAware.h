// An indexed object that can be the instigator of a play: the renderer asks
// it for the play instances of the sounds played on its behalf.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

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

    // An instigator that strings chains one after another (a dynamic
    // sequence) says whether a continuous instance whose chain has run out
    // asks it for the node that follows; the preliminary ask comes while the
    // instance starts, the last as it ends.
    virtual bool ChainsItems(bool isPreliminary) const
    {
        (void)isPreliminary;
        return false;
    }
    // The node that follows a finished chain (0 for none), the wait before
    // it in samples and whether it joins sample-accurately.
    virtual SeUniqueID NextChainedItem(bool isPreliminary, uint32_t& out_delaySamples, bool& out_sampleAccurate)
    {
        (void)isPreliminary;
        out_delaySamples = 0;
        out_sampleAccurate = false;
        return 0;
    }
    // The user parameters the node it gave plays with (its own external
    // sources); null to keep the finished chain's.
    virtual const UserParams* ChainedUserParams() const { return nullptr; }
    // The last instance of the current item has ended; handsOver when it
    // is about to start the node the instigator gave.
    virtual void NotifyChainEnd(bool handsOver) { (void)handsOver; }
};
