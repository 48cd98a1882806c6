// Portable part of the particle emitter (game object type 259): up to eight
// emissions, each drawing particles of one particle type into a ring and
// advancing them, up to 32 force fields, a box clip entry for the renderer,
// distance- and visibility-dependent update throttling, and instances that
// show a source emitter's particles at their own place. Loading threads fill
// an emitter before it is registered; everything else runs on the main
// thread.
#pragma once

#include <cfloat>
#include <cstdint>

#include "BaseUtils/Math/BUBox.h"
#include "Engine/GEUpdateFrequencyData.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Graphics/Clipping/GRClipEntry.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

class BUStream;
class GOEmitterBC;
class GOEmitterBaseField;
class GOEmitterData;
class LDChunk;
class RZParticleType;
struct APIEmitterField_Base;
struct APIParticleData;
struct EmitterCollideParams;
struct GOEmitterDataBackup;

// An emitter's clip entry, which finds the emitter again.
class GOEmitterClipBox : public GRClippableObjBox {
public:
    GOEmitterBC* mpEmitter = nullptr;
};

class GOEmitterBC : public GOGameObj {
public:
    static constexpr unsigned kMaxEmissions = 8;
    static constexpr unsigned kMaxFields = 32;
    static constexpr uint32_t kEmissionRecordSize = 256;
    static constexpr uint32_t kChunkEmission = 513;
    static constexpr uint32_t kChunkField = 514;
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
    static constexpr GRClipObjType_e kClipKind = GRClipObjType_e(1);

    // Emitter flags.
    static constexpr uint32_t kFlagEmissionStopped = 0x1;
    static constexpr uint32_t kFlagOwnAxes = 0x2;
    static constexpr uint32_t kFlagHidden = 0x4;
    static constexpr uint32_t kFlagInstance = 0x10;
    static constexpr uint32_t kFlagCopiesAsInstances = 0x20;
    static constexpr uint32_t kFlagDrawnByOwner = 0x40;
    static constexpr uint32_t kFlagTellDeaths = 0x80;
    static constexpr uint32_t kFlagTellEmissions = 0x100;
    static constexpr uint32_t kFlagTypePlain = 0x200;
    static constexpr uint32_t kFlagTypeWaitFlag = 0x400;
    static constexpr uint32_t kFlagTypeSorted = 0x800;
    static constexpr uint32_t kFlagTypeSpecial = 0x2000;
    // Flags that keep the transparency pass from drawing the emitter.
    static constexpr uint32_t kRenderFlagsNotDrawn = kFlagHidden | kFlagDrawnByOwner;
    // Object flag: the box is expressed in the topmost parent's frame.
    static constexpr uint32_t kFlagBoxInParentFrame = 0x1000;

    // Update-frequency flags.
    static constexpr uint32_t kFreqStarted = 0x1;
    static constexpr uint32_t kFreqThrottled = 0x2;
    static constexpr uint32_t kFreqInitialDelays = 0x4;
    static constexpr uint32_t kUpdateOverride = 0x10;

    explicit GOEmitterBC(unsigned int nameCrc);
    ~GOEmitterBC() override;

    // Package loading (loading thread, before registration).
    void InitEmissionData(unsigned count);
    bool Load(LDChunk& chunk, BUStream& stream, unsigned index);
    bool LoadField(LDChunk& chunk, BUStream& stream, unsigned slot);
    void Preload(unsigned index, GOEmitterDataBackup& backup);
    void Postload(unsigned index, GOEmitterDataBackup& backup);
    void RepositionParticles(unsigned index, const APIParticleData* saved, uint32_t count, uint32_t nextSlot);

    // Game-object operations.
    bool CanBeDeleted() const override;
    void ResolveCRC() override;
    void Unregister(bool arg) override;
    void NotifyUpdateFrame() override;
    GRClippableObjBox* GetOwnClipBox() override { return &clipBox; }
    // Active and not removed, and so is the source of an instance.
    bool CanRender(unsigned int) const;

    // Emitter API.
    void SetEmitterFlags(uint32_t flags);
    void KillParticles();
    void Reset(unsigned index);
    void SetRenderCamMask(uint32_t mask);
    void SetUpdateFrequencyParams(const UpdateFrequencyParams& params);
    void SetUpdateFrequencyInitDelays(float seen, float unseen, float distance);
    bool SetFieldParams(unsigned slot, const APIEmitterField_Base* params);
    bool GetFieldParams(unsigned slot, APIEmitterField_Base* params) const;
    int32_t GetFieldType(unsigned slot) const;
    void EnableField(unsigned slot, bool on);
    bool IsFieldEnabled(unsigned slot) const;
    bool IsCollidingWith(const EmitterCollideParams* params);
    // The emission of the slot, null for an empty or out-of-range one.
    GOEmitterData* GetEmission(unsigned index) const { return index < kMaxEmissions ? emissions[index] : nullptr; }

    // Emits one particle into the emission (-1: the current one); a null
    // position or velocity is drawn from the emission's settings.
    void Emit(float step, unsigned index, const BUVector3* position, const BUVector3* velocity);

    void ComputeBoundingVolume();
    bool AllocateParticles(unsigned index);
    void UpdateClipDistance();
    void UpdateUpdFreqOverride();
    void OptimizeParams(GOEmitterData* emission);

    // emission frame M = local x world, with its largest axis length.
    BUMatrix EmissionMatrix(const GOEmitterData& emission) const;

    GOEmitterClipBox clipBox;
    uint32_t emitterFlags = 0;
    float clipDistance = FLT_MAX;
    uint32_t emissionCount = 0;
    GOEmitterData* emissions[kMaxEmissions] = {};
    uint32_t particleCounters[kMaxEmissions] = {};
    uint32_t currentEmission = 0;
    uint32_t lastUpdateFrame = 0;
    BUVector3 axisA{0.0f, 1.0f, 0.0f};
    BUVector3 axisB{1.0f, 0.0f, 0.0f};
    UpdateFrequencyParams emitterFrequencyParams;
    GEUpdateFrequencyData emitterFrequency;
    uint32_t emitterFrequencyFlags = 0;
    GOEmitterBC* sourceEmitter = nullptr;
    uint32_t instanceCount = 0;
    float staleAnimTime = 0.0f;
    uint32_t typeExtraBits = 0;
    GOEmitterBaseField* fields[kMaxFields] = {};
    uint32_t enabledFields = 0;
    uint32_t enabledFieldCount = 0;
    uint32_t updateOverride = 0;
    BUVector3 smoothedCentre{0.0f, 0.0f, 0.0f};

protected:
    // One step of an emission's living particles, then of its timer.
    void UpdateEmitterType(GOEmitterData* emission, unsigned index, float step);
    void PostUpdateEmitterType(GOEmitterData* emission, unsigned index, float step);
    void UpdateType(GOEmitterData* emission, RZParticleType* type, float step);
    void UpdateTypeSinglePart(GOEmitterData* emission, RZParticleType* type, float step, APIParticleData* particle);
    void RecalculateBoundingBoxAndAnim(GOEmitterData* emission, bool recalcAnim, const RZParticleType* type);
    void UpdateTypeAnims(GOEmitterData* emission, const RZParticleType* type);
    void FreeParticles(GOEmitterData& emission);
    // Gives the ring of a new capacity (all free, pre-warm due); a
    // failed allocation leaves the emission without ring and capacity.
    bool AllocateRing(GOEmitterData& emission);
    // Shared by copies and instances: flags, counts, update frequency.
    void CopyCommonTo(GOEmitterBC& target, uint32_t packageIndex) const;
    void TakeParticleType(GOEmitterData& emission, RZParticleType* type);
    void CopyFieldsTo(GOEmitterBC& target) const;
    void DestroyFields();
    void DestroyEmissions();
    void Uninstanciate();
    // Box of the emitter's clip entry after the emissions' boxes.
    BUBox EmissionsBox() const;

private:
    struct ActiveFields;
    void CollectActiveFields(GOEmitterData* emission, RZParticleType* type, float step, const BUMatrix& m,
                             float scaleMax, ActiveFields& out);
    static void ApplyFields(const ActiveFields& active, APIParticleData* batch, unsigned count);
    void TellDeaths(unsigned died);
    void ApplyEmissionRecord(GOEmitterData& emission, const uint8_t* record);
    BUVector3 ShapeOffset(const GOEmitterData& emission, bool& inFrame);
    BUVector3 EmitPosition(const GOEmitterData& emission, float step, const BUMatrix& m);
    BUVector3 EmitVelocity(const GOEmitterData& emission, const BUMatrix& m);
    void SetParticleAxes(APIParticleData& particle, const RZParticleType& type, const BUMatrix& m) const;
};
