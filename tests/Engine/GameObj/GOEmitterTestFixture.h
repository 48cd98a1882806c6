// Emitters made from their package records in a game-object manager of
// their own, with a resource manager for their particle types, a
// visibility manager and camera manager for their clip entries, and a
// logic recorder that sees the messages an emitter sends its logic (and may
// answer them in place).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "../Graphics/Cameras/TestRenderCameras.h"
#include "BaseUtils/Math/BURand.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/GameObj/GOEmitterMessages.h"
#include "Engine/Resources/RZParticleType.h"
#include "GOGameObjTestFixture.h"
#include "support/writer/EmitterWriter.h"

// The logic of an emitter: every message with a copy of its record, and an
// answer that may change the record before the emitter reads it back.
class EmitterLogicRecorder : public LogicRecorder {
public:
    struct Message {
        unsigned id;
        EmitterUserEmit_MsgData emit;
        EmitterUserUpdate_MsgData update;
        EmitterParticlesDied_MsgData died;
    };

    int SendMessage(GLLogicInstance* i, unsigned id, void* payload, bool fromGL) override
    {
        Message message{id, {}, {}, {}};
        if (id == EMITTER_MSG_USER_EMIT)
            message.emit = *static_cast<EmitterUserEmit_MsgData*>(payload);
        if (id == EMITTER_MSG_USER_UPDATE || id == EMITTER_MSG_POST_UPDATE)
            message.update = *static_cast<EmitterUserUpdate_MsgData*>(payload);
        if (id == EMITTER_MSG_PARTICLES_DIED)
            message.died = *static_cast<EmitterParticlesDied_MsgData*>(payload);
        mMessages.push_back(message);
        if (mAnswer)
            mAnswer(id, payload);
        return LogicRecorder::SendMessage(i, id, payload, fromGL);
    }

    std::vector<unsigned> Ids() const
    {
        std::vector<unsigned> ids;
        for (const Message& message : mMessages)
            ids.push_back(message.id);
        return ids;
    }

    std::vector<Message> mMessages;
    std::function<void(unsigned, void*)> mAnswer;
};

class GOEmitterTestFixture : public GOGameObjTestFixture {
protected:
    static constexpr unsigned kPackage = 7;
    static constexpr uint32_t kType = 0x7E0001;
    static constexpr float kEps = 1e-4f;

    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        GOLogicStandIn::SetHooks(&mEmitterLogic);
        UseResources();
        mCameras = std::make_unique<TestRenderCameras>();
        BURandSeed() = 12345;
    }

    void TearDown() override
    {
        for (auto it = mEmitters.rbegin(); it != mEmitters.rend(); ++it)
            delete *it;
        mEmitters.clear();
        mCameras.reset();
        GOGameObjTestFixture::TearDown();
    }

    template <class F>
    static void Feed(const romwriter::ChunkWriter& chunk, F&& reader)
    {
        romwriter::Bytes bytes = chunk.Build();
        bytes.resize(bytes.size() + romwriter::ChunkWriter::kHeaderSize, 0);
        BUMemStream stream(bytes.data(), static_cast<unsigned>(bytes.size()), BUStream::kAccRead);
        LDChunk root;
        if (root.Read(stream))
            reader(root, stream);
    }

    // A particle type in the resource manager, found by its name hash.
    RZParticleType* Type(const romwriter::ParticleTypeFields& fields, uint32_t crc = kType)
    {
        romwriter::ResourceLibrary library;
        library.chunkType = romwriter::kChunkParticleTypeLibrary;
        library.records = {romwriter::ParticleTypeRecord(crc, fields)};
        Feed(romwriter::ResourceLibraryChunk(library),
             [this](LDChunk& chunk, BUStream& stream) { mResources->LoadRezLibrary(chunk, stream, kPackage); });
        RZResource* type = mResources->GetResourceByCRC(CM_RESOURCE_PARTICLE_TYPE, crc, false);
        if (type != nullptr)
            type->Release();
        return static_cast<RZParticleType*>(type);
    }

    // Life bounds in seconds; no frames, sizes 1.
    RZParticleType* TypeLiving(float lifeMin, float lifeMax, uint32_t crc = kType)
    {
        romwriter::ParticleTypeFields fields;
        fields.lifeMin = lifeMin;
        fields.lifeMax = lifeMax;
        return Type(fields, crc);
    }

    // An emitter with its emissions loaded from their records, not
    // registered.
    GOEmitter* Loaded(const std::vector<romwriter::EmissionFields>& emissions,
                      const std::vector<romwriter::FieldFields>& fields = {})
    {
        GOEmitter* emitter = new GOEmitter(0xE0 + static_cast<unsigned>(mEmitters.size()));
        mEmitters.push_back(emitter);
        emitter->InitEmissionData(static_cast<unsigned>(emissions.size()));
        for (unsigned i = 0; i < emissions.size(); ++i) {
            Feed(romwriter::EmissionChunk(emissions[i]),
                 [&](LDChunk& chunk, BUStream& stream) { EXPECT_TRUE(emitter->Load(chunk, stream, i)); });
        }
        for (unsigned i = 0; i < fields.size(); ++i) {
            Feed(romwriter::FieldChunk(fields[i]),
                 [&](LDChunk& chunk, BUStream& stream) { EXPECT_TRUE(emitter->LoadField(chunk, stream, i)); });
        }
        return emitter;
    }

    // Active, with a handle, a logic instance and its rings; registered.
    GOEmitter* Registered(const std::vector<romwriter::EmissionFields>& emissions,
                          const std::vector<romwriter::FieldFields>& fields = {})
    {
        return Register(Loaded(emissions, fields));
    }

    GOEmitter* Register(GOEmitter* emitter)
    {
        emitter->GetHandle();
        emitter->flags |= GOGameObj::kFlagsFullyActive;
        if (emitter->logicInstances == nullptr)
            emitter->AddLogicInstance(new GLLogicInstance);
        emitter->Register();
        return emitter;
    }

    // One emission of the type kType.
    static romwriter::EmissionFields Emission(float rate, uint32_t capacity)
    {
        romwriter::EmissionFields emission;
        emission.typeCrc = kType;
        emission.rate = rate;
        emission.capacity = capacity;
        return emission;
    }

    static unsigned Live(const GOEmitterData& emission)
    {
        unsigned live = 0;
        for (uint32_t i = 0; i < emission.capacity; ++i)
            live += emission.particles[i].age >= 0.0f;
        return live;
    }

    EmitterLogicRecorder mEmitterLogic;
    std::unique_ptr<TestRenderCameras> mCameras;
    std::vector<GOEmitter*> mEmitters;
};
