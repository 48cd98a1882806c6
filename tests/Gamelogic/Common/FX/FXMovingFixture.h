// Fixture of the material, moving-effect and spawner tests: the effect
// emitter fixture's objects, records and recorders, with objects of any
// logic class built from a record and parameter blocks, effect templates
// that the engine copies, a recorder standing in for the material and
// motion-trail parts of the 3D object and environment families (every
// play and stop noted), a straight spline along +X and particle-type
// descriptions kept by resource.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "../Util/EffectCopies.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/Resources/ParticleTypeDesc.h"
#include "FXEmitterFixture.h"

class FXMovingFixture : public FXEmitterFixture {
public:
    // Materials answer for name hashes from kMaterialBase: their index is
    // the difference. Animations are found under their own hash.
    static constexpr uint32_t kMaterialBase = 0x1000;
    // Valid hashes run from 0x1000 to 0x100F: 0x1003 gives index 3, while 0x1010 gives the
    // no-index value.
    static constexpr uint32_t kMaterialCount = 16;
    static constexpr uint32_t kEnvironment = 0xE0;
    static constexpr EnvironmentHandle kEnvironmentHandle = 7;
    static constexpr uint32_t kSpline = 0x5A;
    static constexpr float kSplineLength = 10.0f;
    static constexpr uint32_t kParticleType = 0x7A;

protected:
    // The table entries are plain function pointers, so the lambdas behind them can capture
    // nothing; this slot is how they find the running fixture. It holds one fixture at a time.
    static FXMovingFixture*& Self()
    {
        static FXMovingFixture* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        // The base comes first because the entries of mResource and mEmitter replaced below belong
        // to it.
        FXEmitterFixture::SetUp();
        Self() = this;
        mSavedMoving = {gpAPI3dObj, gpAPIEnvironment, gpAPIBSpline};
        mCopies.Install();
        Install3dObj();
        InstallEnvironment();
        InstallSpline();
        // A particle type's handle is its name hash, so a test can put a description in mDescs
        // under the same number it writes into a record. Sounds from kSound to kStopSound get
        // kFirstEvent plus the hash; other requests find nothing.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_PARTICLE_TYPE)
                return crc;
            if (type == CM_RESOURCE_AUDIO_EVENT && crc >= kSound && crc <= kStopSound)
                return kFirstEvent + crc;
            return kNoResourceHandle;
        };
        // The map's operator[] adds a default description for a type nobody has set, so a read
        // always fills desc and never fails.
        mEmitter.GetParticleTypeDesc = [](ResourceHandle type, ParticleTypeDesc& desc) { desc = Self()->mDescs[type]; };
        mEmitter.SetParticleTypeDesc = [](ResourceHandle type, const ParticleTypeDesc& desc) {
            Self()->mDescs[type] = desc;
        };
    }

    void TearDown() override
    {
        // The blocks live in this fixture's containers, so the objects must let go of them before
        // the base teardown deals with the objects.
        for (GOGameObj* object : mEmitters)
            object->paramBlocks = nullptr;
        // Copies share their template's blocks, which the test owns.
        for (unsigned list = 0; list < GOGameObjMgrBC::kTypeCount; ++list)
            for (GOGameObj* object = gpGameObjMgrPtr->GetFirstObj(GameObjectTypes_e(GAMEOBJ_BASE + list));
                 object != nullptr; object = object->listNext)
                for (const GLParamBlockArray& array : mArrays)
                    if (object->paramBlocks == &array)
                        object->paramBlocks = nullptr;
        gpAPI3dObj = mSavedMoving.object;
        gpAPIEnvironment = mSavedMoving.environment;
        gpAPIBSpline = mSavedMoving.spline;
        FXEmitterFixture::TearDown();
        mCopies.Uninstall();
        // Cleared last, so that an entry called during the teardown above still finds a fixture.
        Self() = nullptr;
    }

    void Install3dObj()
    {
        // Starting from the table in use keeps the entries not replaced here working as before;
        // with no table, FillNotInit gives them a value first.
        if (gpAPI3dObj != nullptr)
            m3dObj = *gpAPI3dObj;
        else
            m3dObj.FillNotInit();
        m3dObj.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) {
            return crc >= kMaterialBase && crc < kMaterialBase + kMaterialCount ? crc - kMaterialBase
                                                                                : GLAPI3dObj::kNoIndex;
        };
        // The handle is the animation's hash itself, so the number after "a" in a note is the hash
        // the test wrote. Hash 0 and kNoName both mean no animation.
        m3dObj.FindMaterialAnimHandleFromCRC = [](GameObjHandle, GetObjParams*, uint32_t, uint32_t crc) {
            return crc == 0 || crc == kNoName ? kNoMaterialAnimHandle : MaterialAnimHandle(crc);
        };
        // Playing hash 5 on material 3 in mode 1 notes "play m3 a5 mode 1", with "copy " in front
        // when the object is not the traced one.
        m3dObj.MaterialAnimPlay = [](GameObjHandle object, GetObjParams*, uint32_t material, MaterialAnimHandle anim,
                                     uint32_t mode, GameObjHandle, GetObjParams*) {
            Self()->Note(Self()->Who(object) + "play m" + std::to_string(material) + " a" + std::to_string(anim) +
                         " mode " + std::to_string(mode));
        };
        m3dObj.MaterialAnimStop = [](GameObjHandle object, GetObjParams*, uint32_t material) {
            Self()->Note(Self()->Who(object) + "stop m" + std::to_string(material));
        };
        m3dObj.MaterialSwap = [](GameObjHandle object, GetObjParams*, uint32_t material, uint32_t with) {
            Self()->Note(Self()->Who(object) + "swap m" + std::to_string(material) + " m" + std::to_string(with));
        };
        m3dObj.MotionTrailGetCount = [](GameObjHandle, GetObjParams*) { return 0u; };
        gpAPI3dObj = &m3dObj;
    }

    void InstallEnvironment()
    {
        if (gpAPIEnvironment != nullptr)
            mEnvironment = *gpAPIEnvironment;
        else
            mEnvironment.FillNotInit();
        mEnvironment.FindEnvironmentFromCRC = [](uint32_t crc) {
            return crc == kEnvironment ? kEnvironmentHandle : GLAPIEnvironment::kNoEnvironment;
        };
        mEnvironment.FindMaterialIndexFromCRC = [](EnvironmentHandle, uint32_t crc) {
            return crc >= kMaterialBase && crc < kMaterialBase + kMaterialCount ? crc - kMaterialBase
                                                                                : GLAPIEnvironment::kNoIndex;
        };
        mEnvironment.FindMaterialAnimHandleFromCRC = [](EnvironmentHandle, uint32_t, uint32_t crc) {
            return crc == 0 || crc == kNoName ? kNoMaterialAnimHandle : MaterialAnimHandle(crc);
        };
        // Environment notes begin with "env" and carry no object prefix, which keeps them apart
        // from the notes of the 3D object table.
        mEnvironment.MaterialAnimPlay = [](EnvironmentHandle, uint32_t material, MaterialAnimHandle anim, uint32_t mode,
                                           GameObjHandle, GetObjParams*) {
            Self()->Note("env play m" + std::to_string(material) + " a" + std::to_string(anim) + " mode " +
                         std::to_string(mode));
            return 1;
        };
        mEnvironment.MaterialAnimStop = [](EnvironmentHandle, uint32_t material) {
            Self()->Note("env stop m" + std::to_string(material));
            return true;
        };
        gpAPIEnvironment = &mEnvironment;
    }

    void InstallSpline()
    {
        if (gpAPIBSpline != nullptr)
            mSpline = *gpAPIBSpline;
        else
            mSpline.FillNotInit();
        mSpline.GetLength = [](GameObjHandle, GetObjParams*) { return kSplineLength; };
        // Either output may be null. The distance is not clamped to kSplineLength: 12 on this
        // spline of length 10 gives x = 12, so a test can see a caller running past the end.
        mSpline.GetPosAtDistance = [](GameObjHandle, GetObjParams*, float distance, BUVector3* pos, BUVector3* dir,
                                      BSplineCursor*) {
            if (pos != nullptr)
                *pos = BUVector3(distance, 0.0f, 0.0f);
            if (dir != nullptr)
                *dir = BUVector3(1.0f, 0.0f, 0.0f);
        };
        gpAPIBSpline = &mSpline;
    }

    // "" for the object under test, else "<handle> ".
    std::string Who(GameObjHandle object) const
    {
        // The handle is resolved first, so that differing handles of one object compare equal.
        // Until an object is traced, the prefix is empty for everyone.
        const GameObjHandle resolved = GLAPIGameObj::GetGameObj(object, nullptr);
        return mhTraced == kNoGameObjHandle || resolved == mhTraced ? "" : "copy ";
    }

    // Builds, initialises and post-initialises an object of the class with
    // the record and blocks; named unless name is -1.
    GOGameObj* MakeObject(const char* className, const FXRecord& args, std::vector<FXRecord> blocks = {},
                          uint32_t name = kEmitterName, bool active = true)
    {
        // Kept in the fixture, because Create below reads the record through a pointer to this
        // stored copy.
        mArgs.push_back(args);
        GOGameObj* object = Object(className);
        object->nameCrc = name;
        // Through the engine, so that the active list agrees.
        if (!active)
            GLAPIGameObj::Activate(object->GetHandle(), nullptr, 0);
        if (name != kNoName)
            gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, name, object->GetHandle());
        EffectCopies::InPackage(object->GetHandle());
        if (!blocks.empty()) {
            // The caller's vector is moved from here on, so the code below reads the stored copy.
            // Objects built earlier still point into these containers, which therefore must not
            // relocate their elements when they grow.
            mBlockRecords.emplace_back(std::move(blocks));
            mBlocks.emplace_back(mBlockRecords.back().size());
            mPointers.emplace_back();
            for (size_t i = 0; i < mBlockRecords.back().size(); ++i) {
                mBlocks.back()[i].mpData = const_cast<BaseArgs*>(mBlockRecords.back()[i].Args());
                mPointers.back().push_back(&mBlocks.back()[i]);
            }
            mArrays.emplace_back();
            mArrays.back().muiCount = uint32_t(mPointers.back().size());
            // One block is referenced directly and several through a table of pointers. The
            // table's address is taken only after the loop has filled it, since push_back may move
            // its storage.
            if (mPointers.back().size() == 1)
                mArrays.back().mpBlock = mPointers.back()[0];
            else
                mArrays.back().mppBlocks = mPointers.back().data();
            object->paramBlocks = &mArrays.back();
        }
        // TearDown goes through this list to detach the blocks.
        mEmitters.push_back(object);
        // Set before the constructor runs, so that notes made during initialisation already count
        // as the object's own. After several calls the newest object is the traced one.
        mhTraced = object->GetHandle();
        // The parameter block must be filled before the constructor and Init, which may read it.
        gpParamBlockMgrPtr->Create(mArgs.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        Flush();
        return object;
    }

    // A word-array (u16 offset, u16 count) of the values at offset.
    static void Words(FXRecord& r, uint32_t offset, const std::vector<uint32_t>& words)
    {
        // Append gives the offset where the words begin, and Array then writes that offset and the
        // count into the field.
        const uint32_t first = r.Append(words);
        r.Array(offset, first, uint32_t(words.size()));
    }

    // Records of stride bytes at offset, each filled by fill(record, i).
    template <class Fill>
    static void Records(FXRecord& r, uint32_t offset, uint32_t count, uint32_t stride, Fill fill)
    {
        // Two records of 24 bytes reserve 12 zeroed words and start at first and first + 24. The
        // stride must be a multiple of 4 and at least 12, as each record begins with three header
        // words.
        const uint32_t first = r.Append(std::vector<uint32_t>(count * stride / 4, 0));
        for (uint32_t i = 0; i < count; ++i) {
            r.W(first + i * stride) = stride;
            r.W(first + i * stride + 4) = 0xB0;
            r.W(first + i * stride + 8) = 1;
            // Called after the header is written, so fill may change the header too. It gets the
            // record's byte offset, not a pointer.
            fill(first + i * stride, i);
        }
        r.Array(offset, first, count);
    }

    static BXVector3 PosOf(GameObjHandle object)
    {
        BUVector3 p;
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &p);
        return BXVector3(p);
    }

    // The pointers as they were before SetUp; each may be null, and TearDown puts it back as it
    // was.
    struct SavedMoving {
        API3dObj* object;
        APIEnvironment* environment;
        APIBSpline* spline;
    } mSavedMoving{};
    // The global pointers refer to these three members while a test runs, so they must be restored
    // before the fixture is destroyed.
    API3dObj m3dObj{};
    APIEnvironment mEnvironment{};
    APIBSpline mSpline{};
    EffectCopies mCopies;
    std::map<ResourceHandle, ParticleTypeDesc> mDescs;
    GameObjHandle mhTraced = kNoGameObjHandle;
};
