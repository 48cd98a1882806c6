// A force field of an emitter (kind none, and the base of the five kinds):
// where it is, which particles it reaches (no bound, a box, a sphere or an
// oriented box, on the emissions of its mask) and, in the kinds, how it
// changes their velocities. Each step a field is set up once (InitUpdate)
// and then applied to 64-particle batches through one mask word per 32
// particles (BatchCheckBound, then BatchProcess).
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/APIParticleData.h"

class BUStream;
class GOEmitterData;
class RZParticleType;

// The field's settings without its kind.
struct GOEmitterFieldData {
    static constexpr uint8_t kFrameEmission = 0;
    static constexpr uint8_t kFrameWorld = 1;
    static constexpr uint32_t kBoundNone = 0;
    static constexpr uint32_t kBoundBox = 0x1;
    static constexpr uint32_t kBoundSphere = 0x2;
    static constexpr uint32_t kBoundOrientedBox = 0x4;

    uint8_t frameMode = kFrameEmission;
    BUVector3 position{0.0f, 0.0f, 0.0f};
    BUVector3 direction{0.0f, 1.0f, 0.0f};
    BUVector3 secondAxis{0.0f, 0.0f, 0.0f};
    uint32_t boundKind = kBoundNone;
    BUVector3 boxOffset{0.0f, 0.0f, 0.0f};
    BUVector3 boxHalfExtents{0.0f, 0.0f, 0.0f};
    BUVector3 sphereOffset{0.0f, 0.0f, 0.0f};
    float sphereRadius = 0.0f;
    uint32_t emissionMask = 0;
};

// The bounds of one step.
struct GOEmitterBounds {
    BUVector3 centre{0.0f, 0.0f, 0.0f};
    BUVector3 min{0.0f, 0.0f, 0.0f};
    BUVector3 max{0.0f, 0.0f, 0.0f};
    BUVector3 axes[3] = {};
    float radiusSq = 0.0f;
};

class GOEmitterBaseField {
public:
    static constexpr uint32_t kKindCodeBase = 1700;
    static constexpr uint32_t kCommonRecordSize = 76;
    static constexpr unsigned kBatchWordBits = 32;
    static constexpr unsigned kParamCount = APIEmitterField_Base::kParamCount;

    explicit GOEmitterBaseField(EmitterField_FieldType_e kind = EMITTER_FIELD_NONE) : muiKind(kind) {}
    virtual ~GOEmitterBaseField() = default;
    GOEmitterBaseField(const GOEmitterBaseField&) = delete;
    GOEmitterBaseField& operator=(const GOEmitterBaseField&) = delete;

    // A field of the kind (kind none for an unknown one); null without memory.
    static GOEmitterBaseField* Create(uint32_t kind);

    // Reads the common record and the kind's parameters; false when the
    // stream breaks. enabled: the record's enable bit.
    virtual bool LoadFromStream(BUStream& stream, bool& enabled);
    virtual void GetParams(APIEmitterField_Base* out, bool unused) const;
    virtual void SetParams(const APIEmitterField_Base* in, bool unused);
    virtual GOEmitterBaseField* Clone() const;
    virtual void InitUpdate(GOEmitterData* emission, RZParticleType* type, float step, const BUMatrix& m, bool notLocal,
                            float scaleMax);
    virtual void BatchProcess(APIParticleData* batch, unsigned count, const uint32_t* masks);

    // One mask word per 32 particles: bit k for a live particle inside.
    void BatchCheckBound(const APIParticleData* batch, unsigned count, uint32_t* masks) const;

    uint32_t GetKind() const { return muiKind; }
    const GOEmitterFieldData& GetData() const { return mData; }
    const GOEmitterBounds& GetBounds() const { return mBounds; }
    unsigned GetParamCount() const;

protected:
    // The frame transform of the step: M for an emission-frame field on a
    // world emission, M's inverse for a world field on a local emission,
    // none otherwise. False for none.
    bool FrameTransform(const BUMatrix& m, bool notLocal, BUMatrix& out) const;
    void ComputeBounds(const BUMatrix& m, bool notLocal, float s);
    // The field's position and direction in the particles' frame.
    BUVector3 Centre(const BUMatrix& m, bool notLocal) const;
    BUVector3 Direction(const BUMatrix& m, bool notLocal) const;
    // Calls fn(particle) for every particle whose mask bit is set.
    template <class Fn>
    static void ForMasked(APIParticleData* batch, unsigned count, const uint32_t* masks, Fn fn);

    GOEmitterFieldData mData;
    uint32_t muiKind;
    GOEmitterBounds mBounds;
    float mafParams[kParamCount] = {};
};

template <class Fn>
void GOEmitterBaseField::ForMasked(APIParticleData* batch, unsigned count, const uint32_t* masks, Fn fn)
{
    for (unsigned i = 0; i < count; ++i) {
        if (masks[i / kBatchWordBits] & (1u << (i % kBatchWordBits)))
            fn(batch[i]);
    }
}
