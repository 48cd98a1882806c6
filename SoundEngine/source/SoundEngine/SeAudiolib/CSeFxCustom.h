// An effect definition owned by one object (hierarchy item type 19), found
// by id in the custom-effect index; a source plug-in's definition is one.
#pragma once

#include "SoundEngine/SeAudiolib/CSeFxBase.h"

class CSeFxCustom : public CSeFxBase {
public:
    // Indexed in the custom-effect table; null without memory.
    static CSeFxCustom* Create(SeUniqueID id);
    explicit CSeFxCustom(SeUniqueID id) : CSeFxBase(id) {}

    void AddRef() override;
    void Release() override;
};
