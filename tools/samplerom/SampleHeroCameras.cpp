#include "SampleHeroCameras.h"

#include <cstring>
#include <vector>

#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorWallIdle.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushBack.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraFall.h"
#include "Gamelogic/Common/Camera/CameraGround.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Sample/SampleHeroCameraLayout.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace cameras;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kUpperScreen = 0;

// The lens of the upper screen.
constexpr float kLensNear = 0.5f;
constexpr float kLensFar = 60.0f;
constexpr float kLensFov = 1.0f;

// The stereo base plane the manager steers: the parallax limit and the
// plane's nearest and farthest distances.
constexpr float kParallaxLimit = 0.75f;
constexpr float kMinBasePlane = 0.2f;
constexpr float kMaxBasePlane = 1.0f;
constexpr uint16_t kParallaxCount = 1;
constexpr uint32_t kParallaxRecordWords = 3;

// The orbit cameras' records: the orbit's own fields and the ground
// camera's after them, the longest of the three.
constexpr size_t kOrbitArgsSize = 400;

// Blends between the hero's cameras: time, and the two control values of
// the ease curve.
constexpr float kBlendTime = 0.5f;
constexpr float kEaseIn = 1.0f / 3.0f;
constexpr float kEaseOut = 2.0f / 3.0f;
constexpr float kNotImposed = -1.0f;

// The orbit: pitch limits (degrees, up then down), how fast the stick
// turns it (degrees a second), and how fast it comes back behind him.
constexpr float kUpperPitch = -30.0f;
constexpr float kLowerPitch = 80.0f;
constexpr float kMaxYawSpeed = 180.0f;
constexpr float kMaxPitchSpeed = 90.0f;
constexpr float kRecoveryRate = 1.0f;

// The ground camera: a farther, higher framing while he runs, the rates
// that blend framings, how long it outlasts the run, and the landing.
constexpr float kAlternateDistance = 5.0f;
constexpr float kAlternateHeight = 1.5f;
constexpr float kDefaultRate = 2.0f;
constexpr float kAfterRunHold = 0.5f;
constexpr float kAlternateRate = 3.0f;
constexpr float kLandingDistance = 3.0f;
constexpr float kLandingHeight = 0.5f;

// An argument record of fixed size, filled by offset.
class ArgsByOffset {
public:
    explicit ArgsByOffset(size_t size) : mWords((size - ArgsRecordWriter::kHeaderSize) / sizeof(uint32_t), 0) {}

    ArgsByOffset& U32(size_t offset, uint32_t value)
    {
        mWords[(offset - ArgsRecordWriter::kHeaderSize) / sizeof(uint32_t)] = value;
        return *this;
    }

    ArgsByOffset& F32(size_t offset, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return U32(offset, bits);
    }

    Bytes Build(uint32_t typeId) const
    {
        ArgsRecordWriter writer(typeId);
        for (const uint32_t word : mWords)
            writer.U32(word);
        return writer.Build();
    }

private:
    std::vector<uint32_t> mWords;
};

GameObjLogic Logic(NameCrcFn crc, const char* logicClass, uint32_t blockName, const Bytes& args)
{
    GameObjLogic logic;
    logic.codeNameCrc = crc(logicClass);
    logic.paramBlock = ParamBlockChunk(blockName, args);
    return logic;
}

// The hero's cameras share one orbit: behind him at rest, the point looked
// at above his feet, no curves, bones or anchor of their own (the hero is
// the anchor).
ArgsByOffset OrbitArgs(float restPitch)
{
    ArgsByOffset args(kOrbitArgsSize);
    args.F32(BaseCameraController::kArgBlendTime, kBlendTime)
        .F32(BaseCameraController::kArgCurveControl1, kEaseIn)
        .F32(BaseCameraController::kArgCurveControl2, kEaseOut)
        .F32(BaseCameraController::kArgRegisterProbability, 1.0f)
        .F32(BaseCameraController::kArgImposedBlendTime, kNotImposed)
        .F32(Camera3rd::kArgRestDistance, kRestDistance)
        .F32(Camera3rd::kArgHeight, kHeight)
        .F32(Camera3rd::kArgRestPitch, restPitch)
        .F32(Camera3rd::kArgUpperPitch, kUpperPitch)
        .F32(Camera3rd::kArgLowerPitch, kLowerPitch)
        .F32(Camera3rd::kArgMaxYawSpeed, kMaxYawSpeed)
        .F32(Camera3rd::kArgMaxPitchSpeed, kMaxPitchSpeed)
        .F32(Camera3rd::kArgRecoveryRate, kRecoveryRate)
        .U32(Camera3rd::kArgAttachRestPitch, 1)
        .F32(Camera3rd::kArgPoiHeight, kLookHeight);
    for (const size_t offset : {Camera3rd::kArgDistanceCurve, Camera3rd::kArgSideCurve, Camera3rd::kArgHeightCurve,
                                Camera3rd::kArgRaycastBone, Camera3rd::kArgAnchorBone, Camera3rd::kArgAnchorName})
        args.U32(offset, kNoName);
    return args;
}

GameObjRecord HeroCamera(NameCrcFn crc, uint32_t name, const char* display, const char* logicClass,
                         const ArgsByOffset& args)
{
    GameObjRecord camera = PlacedObject(name, display, kNoNameHash, 0.0f, 0.0f, 0.0f);
    camera.logic = Logic(crc, logicClass, name, args.Build(crc(display)));
    return camera;
}

GameObjRecord GroundCamera(NameCrcFn crc, float restPitch, float landingPitch)
{
    ArgsByOffset args = OrbitArgs(restPitch);
    args.F32(CameraGround::kArgAlternateDistance, kAlternateDistance)
        .F32(CameraGround::kArgAlternateHeight, kAlternateHeight)
        .F32(CameraGround::kArgDefaultRate, kDefaultRate)
        .F32(CameraGround::kArgAfterRunHold, kAfterRunHold)
        .F32(CameraGround::kArgLandingPitch, landingPitch)
        .F32(CameraGround::kArgAlternateRate, kAlternateRate)
        .F32(CameraGround::kArgLandingDistance, kLandingDistance)
        .F32(CameraGround::kArgLandingHeight, kLandingHeight);
    return HeroCamera(crc, kGroundName, "HeroGroundCamera", kGroundClass, args);
}

GameObjRecord FallCamera(NameCrcFn crc, float restPitch)
{
    ArgsByOffset args = OrbitArgs(restPitch);
    args.U32(CameraFall::kArgPitchCurve, kNoName);
    return HeroCamera(crc, kFallName, "HeroFallCamera", kFallClass, args);
}

// The manager places the holder named in its arguments and steers the
// stereo base plane with one parallax record.
GameObjRecord Manager(NameCrcFn crc)
{
    GameObjRecord manager = PlacedObject(crc(kManagerName), kManagerName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    constexpr uint16_t kRecordAfterArray = sizeof(uint32_t);
    const uint32_t recordSize = ArgsRecordWriter::kHeaderSize + kParallaxRecordWords * sizeof(float);
    const Bytes args = ArgsRecordWriter(crc("CameraManagerArgs"))
                           .U32(crc(kHolderName))
                           .U16(kRecordAfterArray)
                           .U16(kParallaxCount)
                           .U32(recordSize)
                           .U32(crc("CameraParallaxArgs"))
                           .U32(1)
                           .F32(kParallaxLimit)
                           .F32(kMinBasePlane)
                           .F32(kMaxBasePlane)
                           .Build();
    manager.logic = Logic(crc, kManagerClass, crc(kManagerName), args);
    return manager;
}

// A 3D object on a skeleton of its own, without a model, that carries the
// lens on its root bone; no rest animation and no shakes.
GameObjRecord Holder(NameCrcFn crc)
{
    GameObjRecord holder = PlacedObject(crc(kHolderName), kHolderName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    holder.type = kGameObj3d;
    Obj3dRecord model;
    model.hierarchyCrc = crc(kHolderSkeleton);
    holder.typeRecord = Obj3dTypeRecord(model);
    const Bytes args = ArgsRecordWriter(crc("CameraHolderArgs")).U32(kNoName).U16(0).U16(0).U32(kLensName).Build();
    holder.logic = Logic(crc, kHolderClass, crc(kHolderName), args);
    return holder;
}

GameObjRecord Lens()
{
    GameObjRecord lens = PlacedObject(kLensName, "HeroLens", kNoNameHash, 0.0f, 0.0f, 0.0f);
    lens.type = kGameObjCamera;
    lens.typeRecord = CameraRecord(0, kLensNear, kLensFar, kLensFov, kUpperScreen);
    return lens;
}

// Freezes the view on screen when a switch interrupts a blend.
GameObjRecord TransitionCamera(NameCrcFn crc)
{
    GameObjRecord camera = PlacedObject(kTransitionName, "HeroTransitionCamera", kNoNameHash, 0.0f, 0.0f, 0.0f);
    camera.logic = Logic(crc, kTransitionClass, kTransitionName, ArgsByOffset(kOrbitArgsSize).Build(kTransitionName));
    return camera;
}

} // namespace

std::vector<GameObjRecord> CameraRig(NameCrcFn crc, float restPitch, float landingPitch)
{
    return {Lens(),
            Holder(crc),
            Manager(crc),
            TransitionCamera(crc),
            GroundCamera(crc, restPitch, landingPitch),
            HeroCamera(crc, kJumpName, "HeroJumpCamera", kJumpClass, OrbitArgs(restPitch)),
            FallCamera(crc, restPitch),
            HeroCamera(crc, kGuidedJumpName, "HeroGuidedJumpCamera", kJumpClass, OrbitArgs(restPitch)),
            HeroCamera(crc, kOutOfWaterName, "HeroOutOfWaterCamera", kJumpClass, OrbitArgs(restPitch))};
}

std::vector<GameObjRecord> TraversalCameras(NameCrcFn crc, float restPitch)
{
    return {HeroCamera(crc, kLedgeRunName, "HeroLedgeRunCamera", kJumpClass, OrbitArgs(restPitch)),
            HeroCamera(crc, kWebSwingName, "HeroWebSwingCamera", kJumpClass, OrbitArgs(restPitch)),
            HeroCamera(crc, kCrawlName, "HeroCrawlCamera", kJumpClass, OrbitArgs(restPitch)),
            HeroCamera(crc, VantorWebRush::kRushCameraName, "HeroWebRushCamera", kWebRushClass, OrbitArgs(restPitch))};
}

std::vector<GameObjRecord> WallIdleCameras(NameCrcFn crc)
{
    return {HeroCamera(crc, VantorWallIdle::kCameraName, "HeroWallIdleCamera", kWallIdleClass,
                       OrbitArgs(cameras::kRestPitch)),
            HeroCamera(crc, VantorCrawl::kVentExitCameraName, "HeroVentExitCamera", kJumpClass,
                       OrbitArgs(cameras::kRestPitch))};
}

GameObjRecord WebRushBackCamera(NameCrcFn crc)
{
    return HeroCamera(crc, VantorWebRushBack::kCameraName, "HeroWebRushBackCamera", kWebRushBackClass,
                      OrbitArgs(cameras::kRestPitch));
}

GameObjRecord OrbitCamera(NameCrcFn crc, const char* name, const char* logicClass)
{
    return HeroCamera(crc, crc(name), name, logicClass, OrbitArgs(cameras::kRestPitch));
}

std::vector<const char*> CameraRigClasses()
{
    return {kManagerClass, kHolderClass, kTransitionClass, kGroundClass, kJumpClass, kFallClass};
}

samplestatue::SkeletonNames CameraHolderSkeleton(NameCrcFn crc)
{
    samplestatue::SkeletonNames names;
    names.skeleton = crc(kHolderSkeleton);
    names.bones = {CameraHolder::kCameraBone, crc("HeroCameraHolderTip"), crc("HeroCameraHolderCrown")};
    return names;
}

} // namespace samplehero
