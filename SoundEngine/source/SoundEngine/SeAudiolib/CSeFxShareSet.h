// A shared effect definition (hierarchy item type 18), found by id in the
// share-set index; environments also give it a volume and a bypass flag.
#pragma once

#include "SoundEngine/SeAudiolib/CSeFxBase.h"

class CSeFxShareSet : public CSeFxBase {
public:
    // Indexed in the share-set table; null without memory.
    static CSeFxShareSet* Create(SeUniqueID id);
    explicit CSeFxShareSet(SeUniqueID id) : CSeFxBase(id) {}

    void AddRef() override;
    void Release() override;

    float m_fVolume = 1.0f;
    bool m_bBypassed = false;
};
