// Emitters from a package's game-object chunk, read on a loading thread:
// the emitter record, its emission and force-field records in order, and an
// instance of a template that skips its own records; registered afterwards
// on the main thread.
#include <thread>

#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "GOEmitterTestFixture.h"
#include "support/writer/PackageWriter.h"

namespace GOEmitterLoadTest_cpp {

using namespace romwriter;

namespace {

// Writes game-object chunks, feeds them to the object manager on behalf of a package and looks the
// emitters up again by the name CRC in their records. Loading builds the emitter with its
// emissions and fields; the clip box gets its entry later, in Register, once the activity flags
// are set. A template is therefore loaded, registered and updated before its instance, and
// unregistered after it.
constexpr uint32_t kTemplate = 0xE7A1, kInstance = 0xE7A2;

// Adds a package with its manager and engine to the emitter fixture, which supplies the object
// manager. The package is preloaded and given its language map before a test feeds it objects.
class GOEmitterLoadTest : public GOEmitterTestFixture {
protected:
    void SetUp() override
    {
        GOEmitterTestFixture::SetUp();
        // Set before the package manager and the package exist, and cleared after both are gone.
        PKPackageBC::smpEngine = &mEngine;
        mPackages = std::make_unique<PKPackageMgr>();
        // The package is constructed on the manager, so TearDown releases the package first.
        mPackage = std::make_unique<PKPackage>(*mPackages);
        mPackage->Preload(kPackage, 0xFFFFFFFFu, 0, LOADING_PRIORITY_NORMAL, 100);
        Feed(LanguageMapChunk({LANGUAGE_ENGLISH}),
             [this](LDChunk& chunk, BUStream& stream) { mPackage->LoadLanguageMap(chunk, stream); });
    }

    void TearDown() override
    {
        mPackage.reset();
        mPackages.reset();
        PKPackageBC::smpEngine = nullptr;
        GOEmitterTestFixture::TearDown();
    }

    // Goes from name to handle to pointer, asking for the emitter type both times, which is what
    // makes the cast valid. A record that was refused yields null.
    GOEmitter* Named(uint32_t nameCrc)
    {
        const GameObjHandle handle = mManager->FindGameObjFromCRC(GAMEOBJ_EMITTER, nameCrc, false);
        return static_cast<GOEmitter*>(mManager->GetObj(handle, nullptr, nullptr, GAMEOBJ_EMITTER, false, false));
    }

    GEEngineMgrBC mEngine;
    std::unique_ptr<PKPackageMgr> mPackages;
    std::unique_ptr<PKPackage> mPackage;
};

TEST_F(GOEmitterLoadTest, TwoEmittersLoadOnALoadingThreadAndRegisterOnTheMainOne)
{
    // The life of 1 s matters for the ring sizes below.
    TypeLiving(1.0f, 1.0f);
    EmissionFields sparks = Emission(4.0f, 4);
    sparks.nameCrc = 0x5A;
    EmissionFields smoke = Emission(2.0f, 8);
    smoke.nameCrc = 0x5B;
    smoke.flags = GOEmitterData::kFlagSphere;
    smoke.shape = {2.0f, 0.0f, 0.0f};
    FieldFields gravity;
    gravity.kindCode = kFieldKindCodeBase + EMITTER_FIELD_GRAVITY;
    gravity.params = {9.8f};
    // A kind the engine does not know still takes a slot, with type -1, so gravity lands in slot 1
    // and the mask of enabled fields is 0x2.
    FieldFields unknown;
    unknown.kindCode = kFieldKindCodeBase + 9;
    GameObjRecord source = EmitterObject(kTemplate, {sparks, smoke}, {unknown, gravity});
    // The instance carries one emission and one field of its own, unlike the template's two and
    // two, so reading them by mistake would show in the counts and in field 0.
    GameObjRecord instance = EmitterObject(kInstance, {sparks}, {gravity});
    instance.instanceSourceCrc = kTemplate;
    // Element 12 is the x translation, which places the instance 10 units from its template.
    instance.matrix[12] = 10.0f;

    std::thread loader([&] {
        // The template comes first in the chunk, so it already exists when the instance names it
        // as its source.
        Feed(GameObjsChunk({GameObjChunk(source), GameObjChunk(instance)}),
             [this](LDChunk& chunk, BUStream& stream) { mManager->LoadChunk(chunk, stream, mPackage.get()); });
    });
    // Joined before anything is checked, so loading and checking do not overlap and the test needs
    // no lock.
    loader.join();

    GOEmitter* a = Named(kTemplate);
    GOEmitter* b = Named(kInstance);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->emissionCount, 2u);
    EXPECT_EQ(a->GetEmission(0)->name, 0x5Au);
    EXPECT_EQ(a->GetEmission(1)->name, 0x5Bu);
    // Two particles a second that live 1 s need two slots, fewer than the 8 the record allows.
    EXPECT_EQ(a->GetEmission(1)->capacity, 2u);
    EXPECT_EQ(a->GetFieldType(0), -1);
    EXPECT_EQ(a->GetFieldType(1), int32_t(EMITTER_FIELD_GRAVITY));
    EXPECT_EQ(a->enabledFields, 0x2u);
    // Still no entry after loading; the loading thread has not touched the clip system for this
    // emitter.
    EXPECT_EQ(a->clipBox.mpEntry, nullptr);
    EXPECT_EQ(b->sourceEmitter, a);
    EXPECT_EQ(b->emissionCount, 2u);
    EXPECT_EQ(b->GetFieldType(0), -1);
    EXPECT_EQ(a->instanceCount, 1u);

    for (GOEmitter* emitter : {a, b}) {
        emitter->flags |= GOGameObj::kFlagsFullyActive;
        emitter->Register();
    }
    // Asserted first, since two null rings would also compare equal on the next line.
    ASSERT_NE(a->GetEmission(1)->particles, nullptr);
    EXPECT_EQ(b->GetEmission(1)->particles, a->GetEmission(1)->particles);
    EXPECT_NE(b->clipBox.mpEntry, nullptr);
    // The source moves its particles and box first; the instance then derives its own box from
    // them.
    a->Update(0.3f);
    b->Update(0.3f);
    // The instance's box is the source's, moved to where the instance stands.
    const BUBox& own = a->clipBox.GetBoundingVolume();
    const BUBox& shown = b->clipBox.GetBoundingVolume();
    EXPECT_NEAR(shown.mCenter.x - own.mCenter.x, 10.0f, kEps);
    EXPECT_NEAR(shown.mHalfExtents.y, own.mHalfExtents.y, kEps);
    b->Unregister(false);
    a->Unregister(false);
}

// Records a package may hold that do not fit: each emitter is built within
// its tables (a record that is short is passed over, leaving its emission
// empty) or refused whole, and nothing reads past its record; each then
// registers and updates.
TEST_F(GOEmitterLoadTest, HostileEmitterRecordsStayWithinTheTablesOrAreRefused)
{
    TypeLiving(1.0f, 1.0f);
    ChunkWriter shortEmission(kChunkEmission);
    shortEmission.Raw(Bytes(40, 0xFF));
    ChunkWriter shortField(kChunkEmitterField);
    // The kind is complete and valid, and the parameters after it are cut off at 8 bytes, so a
    // reader that checks nothing but the kind would run past the end.
    shortField.U32(kFieldKindCodeBase + EMITTER_FIELD_GRAVITY).Raw(Bytes(8, 0xFF));
    // The last field counts the emission slots that are filled, not the records that were read.
    const struct Case {
        const char* name;
        GameObjRecord record;
        bool built;
        uint32_t emissions;
    } cases[] = {
        {"more emissions than the table", EmitterObject(0xE801, std::vector(12, Emission(4.0f, 4)), {}), true,
         GOEmitterBC::kMaxEmissions},
        {"a count claiming billions",
         [] {
             // The type record starts with the emission count. Four bytes of 0xFF make it
             // 4294967295, which is cut to the size of the table although one emission record
             // follows.
             GameObjRecord r = EmitterObject(0xE802, {Emission(4.0f, 4)}, {});
             r.typeRecord[0] = r.typeRecord[1] = r.typeRecord[2] = r.typeRecord[3] = 0xFF;
             return r;
         }(),
         true, GOEmitterBC::kMaxEmissions},
        {"a short emission record",
         [&] {
             GameObjRecord r = EmitterObject(0xE803, {}, {});
             // The object is written without emissions, so the count is raised to 1 by hand, low
             // byte first, to announce the short record added next.
             r.typeRecord[0] = 1;
             r.typeChunks.push_back(shortEmission);
             return r;
         }(),
         true, 1},
        {"a short field record",
         [&] {
             GameObjRecord r = EmitterObject(0xE804, {Emission(4.0f, 4)}, {});
             r.typeChunks.push_back(shortField);
             return r;
         }(),
         true, 1},
        {"more fields than the table", EmitterObject(0xE805, {Emission(4.0f, 4)}, std::vector(40, FieldFields{})), true,
         1},
        {"a short type record",
         [] {
             GameObjRecord r = EmitterObject(0xE806, {Emission(4.0f, 4)}, {});
             // Four bytes hold the count and nothing after it; without the rest of the record no
             // emitter is made.
             r.typeRecord.resize(4);
             return r;
         }(),
         false, 0},
    };
    // The records travel in one chunk, so a bad one must also leave its neighbours readable.
    std::vector<ChunkWriter> chunks;
    for (const Case& c : cases)
        chunks.push_back(GameObjChunk(c.record));
    Feed(GameObjsChunk(chunks),
         [this](LDChunk& chunk, BUStream& stream) { mManager->LoadChunk(chunk, stream, mPackage.get()); });
    for (const Case& c : cases) {
        GOEmitter* emitter = Named(c.record.nameCrc);
        EXPECT_EQ(emitter != nullptr, c.built) << c.name;
        if (emitter == nullptr)
            continue;
        EXPECT_LE(emitter->emissionCount, GOEmitterBC::kMaxEmissions) << c.name;
        unsigned made = 0;
        // Walks the whole table instead of stopping at emissionCount, so a slot filled beyond the
        // count would be noticed.
        for (unsigned i = 0; i < GOEmitterBC::kMaxEmissions; ++i)
            made += emitter->GetEmission(i) != nullptr ? 1 : 0;
        EXPECT_EQ(made, c.emissions) << c.name;
        emitter->flags |= GOGameObj::kFlagsFullyActive;
        emitter->Register();
        emitter->Update(0.1f);
        emitter->Unregister(false);
    }
}

} // namespace

} // namespace GOEmitterLoadTest_cpp
