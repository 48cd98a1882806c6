// The image codec manager: the queue and its order, refused formats, the
// thread's stop, and the outcome of encode, decode, file checks and
// deletion over the picture album (the album's results injected).
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../ImageTestSupport.h"
#include "Engine/GameObj/GOGameObjTestFixture.h"
#include "Engine/Graphics/GRImageMessages.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Graphics/Image/GRImageCodecMgr.h"
#include "host/faults.h"
#include "host/host.h"
#include "imgdb.h"

namespace GRImageCodecMgrTest_cpp {

namespace {

// At 4 bytes a pixel the picture takes 64 * 32 * 4 = 8192 bytes, the size used for each pixel
// buffer below.
constexpr uint16_t kWidth = 64, kHeight = 32;
constexpr uint8_t kGreen[4] = {20, 200, 40, 255};

// File checks record the names they are asked about; the name "wait"
// holds the thread until the test lets it go.
class RecordingCodecMgr : public GRImageCodecMgr {
public:
    using GRImageCodecMgrBC::ProcessOperationThreadFn;

    // Runs on the codec thread when operations are queued. The name is recorded before any wait,
    // so a test can see that the thread has reached "wait" while it is still held there. Names
    // beginning with A exist, all others do not, "wait" included.
    bool DynamicTextureFileExists(char* fileName) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mNames.emplace_back(fileName);
        mChanged.notify_all();
        // Waiting releases the mutex, which lets the test call Names and Go meanwhile.
        if (std::string(fileName) == "wait")
            mChanged.wait(lock, [this] { return mbGo; });
        return fileName[0] == 'A';
    }

    // Waits (a minute at most) until count names were asked about.
    bool WaitForNames(size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate is tested before sleeping, so names recorded before this call count too.
        // The result is false if the minute runs out.
        return mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mNames.size() >= count; });
    }

    void Go()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The flag stays set, so a "wait" reached after Go does not block.
        mbGo = true;
        mChanged.notify_all();
    }

    std::vector<std::string> Names()
    {
        // The copy is made under the lock because the codec thread may still be adding names.
        std::lock_guard<std::mutex> lock(mMutex);
        return mNames;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mNames;
    bool mbGo = false;
};

// Operations are run in two ways: queued with AddOperation and worked off by the thread that Init
// starts, or passed straight to ProcessOperationThreadFn on the test's own thread. Either way the
// outcome is read from the messages captured by mLogic.
class GRImageCodecMgrTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        host::TestStartUp({});
        host::Faults().Clear();
        mLogic = std::make_unique<CapturingLogicMgr>();
        gpLogicMgrPtr = mLogic.get();
        // An object the manager can resolve; operations that notify it have their messages posted.
        mhRequester = Listed()->GetHandle();
        mPixels.resize(size_t(kWidth) * kHeight * 4);
        FillTiled(mPixels.data(), kWidth, kHeight, kGreen);
    }

    void TearDown() override
    {
        // The thread posts through gpLogicMgrPtr, so it must have stopped before the logic manager
        // goes.
        mCodec.Stop();
        gpLogicMgrPtr = nullptr;
        mLogic.reset();
        imgdb::mnt::UnmountSdmc();
        host::Faults().Clear();
        host::TestShutDown();
        GOGameObjTestFixture::TearDown();
    }

    // Despite its name this serves for other operations that start from a file name: the tests
    // pass the decode and delete kinds as well.
    static GRImageCodecOperation FileCheck(const char* name, uint8_t kind = GR_IMAGE_OP_FILE_EXISTS)
    {
        GRImageCodecOperation operation;
        operation.mucKind = kind;
        GRImageCodecOperation::CopyName(operation.mInput.mszName, name);
        return operation;
    }

    GRImageData Picture()
    {
        // The data points into mPixels and is not a copy, so the picture is valid only as long as
        // the fixture's buffer keeps its size.
        return GRImageData{kWidth, kHeight, mPixels.data(), uint32_t(mPixels.size()), GR_IMAGE_FORMAT_JPEG};
    }

    // Runs an encode of the picture into the album on the test's thread.
    void Encode(GameObjHandle notify)
    {
        GRImageCodecOperation operation;
        operation.mucKind = GR_IMAGE_OP_ENCODE_DATA_TO_DATA;
        operation.meFormat = GR_IMAGE_FORMAT_JPEG;
        operation.mInput.mData = Picture();
        operation.mOutput.mData = Picture();
        operation.mhNotify = notify;
        // The call is direct, so the messages are already posted when Encode returns and no
        // waiting is needed.
        mCodec.ProcessOperationThreadFn(operation);
    }

    // The results of the operations' messages 158, in order.
    std::vector<std::vector<uint8_t>> Finished()
    {
        std::vector<std::vector<uint8_t>> out;
        for (const PostedRecord& record : mLogic->Posted())
            if (record.id == GRImageMessages::kMsgImageOperationFinished)
                out.push_back(record.payload);
        return out;
    }

    void Arm(const char* rule)
    {
        // Earlier rules are cleared first, so just the one given here is in force.
        host::Faults().Clear();
        std::string error;
        ASSERT_TRUE(host::Faults().Add(rule, error)) << error;
    }

    std::unique_ptr<CapturingLogicMgr> mLogic;
    RecordingCodecMgr mCodec;
    GameObjHandle mhRequester = kNoGameObjHandle;
    std::vector<uint8_t> mPixels;
};

TEST_F(GRImageCodecMgrTest, AfterTheFrontOperationTheNewestRunsNext)
{
    // All three are queued before Init starts the thread, which makes the order in which they are
    // taken predictable.
    for (const char* name : {"A", "B", "C"}) {
        GRImageCodecOperation operation = FileCheck(name);
        operation.mhNotify = mhRequester;
        EXPECT_EQ(mCodec.AddOperation(operation), GR_IMAGE_RESULT_QUEUED);
    }
    mCodec.Init();
    ASSERT_TRUE(mCodec.WaitForNames(3));
    // A name is recorded while its operation still runs and the message follows later, so the
    // names alone do not prove that all three have finished.
    ASSERT_TRUE(WaitUntil([&] { return Finished().size() == 3; }));
    // A was at the front and runs first; of the remaining B and C, the newer C goes before B.
    EXPECT_EQ(mCodec.Names(), (std::vector<std::string>{"A", "C", "B"}));
    // A exists; the others do not.
    const std::vector<std::vector<uint8_t>> expected = {{6, 5}, {6, 4}, {6, 4}};
    EXPECT_EQ(Finished(), expected);
}

TEST_F(GRImageCodecMgrTest, OnlyFileChecksAreQueuedForAFormatWithoutACodec)
{
    for (GRImageFormat_e format : {GR_IMAGE_FORMAT_RAW, GRImageFormat_e(1), GR_IMAGE_FORMAT_JPEG}) {
        // Relies on the operation kinds being consecutive values from encoding to deletion.
        for (uint8_t kind = GR_IMAGE_OP_ENCODE_DATA_TO_DATA; kind <= GR_IMAGE_OP_DELETE_FILE; ++kind) {
            GRImageCodecOperation operation = FileCheck("x", kind);
            operation.meFormat = format;
            // Kinds from GR_IMAGE_OP_FILE_EXISTS up, deletion included, work on the file alone and
            // are accepted whatever the format.
            const bool fileCheck = kind >= GR_IMAGE_OP_FILE_EXISTS;
            const uint8_t expected =
                fileCheck || format == GR_IMAGE_FORMAT_JPEG ? GR_IMAGE_RESULT_QUEUED : GR_IMAGE_RESULT_UNSUPPORTED;
            // The thread is never started in this test, so nothing leaves the queue and the count
            // grows by exactly one for each accepted operation.
            const unsigned before = mCodec.GetQueuedCount();
            EXPECT_EQ(mCodec.AddOperation(operation), expected) << int(format) << " " << int(kind);
            EXPECT_EQ(mCodec.GetQueuedCount(), before + (expected == GR_IMAGE_RESULT_QUEUED ? 1 : 0));
        }
    }
}

TEST_F(GRImageCodecMgrTest, StopEndsAfterTheRunningOperationAndDropsTheQueued)
{
    // "wait" is at the front, so it is the operation that holds the thread while B and C stay
    // queued.
    for (const char* name : {"wait", "B", "C"}) {
        GRImageCodecOperation operation = FileCheck(name);
        operation.mhNotify = mhRequester;
        mCodec.AddOperation(operation);
    }
    mCodec.Init();
    ASSERT_TRUE(mCodec.WaitForNames(1));
    // The stop is requested while the thread is still held. Were Go called first, the thread could
    // take another operation before it saw the request.
    mCodec.RequestStop();
    mCodec.Go();
    mCodec.Stop();
    EXPECT_EQ(mCodec.Names(), std::vector<std::string>{"wait"});
    EXPECT_EQ(mCodec.GetQueuedCount(), 0u);
    // The running operation still reports its end: kind 6, the file check, with result 4, as
    // "wait" does not exist.
    EXPECT_EQ(Finished(), (std::vector<std::vector<uint8_t>>{{6, 4}}));
}

TEST_F(GRImageCodecMgrTest, ANameFillingItsFieldIsCutBeforeTheThreadReadsIt)
{
    GRImageCodecOperation operation;
    operation.mucKind = GR_IMAGE_OP_FILE_EXISTS;
    // Fills the whole field and leaves no terminating zero, so reading it as a string would run
    // past its end unless it is cut first.
    std::memset(operation.mInput.mszName, 'n', sizeof operation.mInput.mszName);
    mCodec.AddOperation(operation);
    mCodec.Init();
    ASSERT_TRUE(mCodec.WaitForNames(1));
    // One character fewer than the field holds, as the last byte is needed for the terminator.
    EXPECT_EQ(mCodec.Names()[0], std::string(kGRImageNameBytes - 1, 'n'));
}

TEST_F(GRImageCodecMgrTest, ASavedPictureIsAnnouncedBeforeTheOperationEnds)
{
    Encode(mhRequester);
    const std::vector<PostedRecord> posted = mLogic->Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].id, GRImageMessages::kMsgPictureSaved);
    EXPECT_EQ(posted[0].target, mhRequester);
    ASSERT_EQ(posted[0].payload.size(), GRImageMessages::kPicturePathBytes);
    // The album starts empty in each test, so the first picture saved gets number 1.
    EXPECT_STREQ(reinterpret_cast<const char*>(posted[0].payload.data()), "sdmc:/album/PIC_00001.JPG");
    EXPECT_EQ(posted[1].id, GRImageMessages::kMsgImageOperationFinished);
    // The payload of a finished operation is two bytes, the kind and then the result.
    EXPECT_EQ(posted[1].payload, (std::vector<uint8_t>{GR_IMAGE_OP_ENCODE_DATA_TO_DATA, GR_IMAGE_RESULT_DONE}));
}

TEST_F(GRImageCodecMgrTest, NoMessageGoesToAnObjectThatDoesNotResolve)
{
    // The handle decides only whether messages are posted. All three encodes still save their
    // picture, which is why number 3 exists below.
    for (GameObjHandle notify : {GameObjHandle(0x80000006u), kNoGameObjHandle, GameObjHandle(0x00770001u)})
        Encode(notify);
    EXPECT_TRUE(mLogic->Posted().empty());
    EXPECT_TRUE(imgdb::util::IsSamePictureTitleUniqueId(u"sdmc:/album/PIC_00003.JPG",
                                                        GRImageCodecImp::TitleUniqueId()));
}

// The album's results as the operations report them.
TEST_F(GRImageCodecMgrTest, AlbumResultsMapToOperationResults)
{
    // Puts PIC_00001.JPG into the album for the decode and delete cases to name.
    Encode(kNoGameObjHandle);
    struct Case {
        uint8_t kind;
        const char* rule;
        uint8_t expected;
    };
    // The same album result can map differently for each operation. Result 9 is a full SD card
    // when saving or deleting but a plain failure when loading; result 10 is a broken picture when
    // saving but a plain failure when deleting; a mount refused with 3 means no SD card to an
    // encode but a plain failure to a decode.
    const Case cases[] = {
        {GR_IMAGE_OP_ENCODE_DATA_TO_DATA, "imgdb:save:8", GR_IMAGE_RESULT_ALBUM_FULL},
        {GR_IMAGE_OP_ENCODE_DATA_TO_DATA, "imgdb:save:9", GR_IMAGE_RESULT_SD_FULL},
        {GR_IMAGE_OP_ENCODE_DATA_TO_DATA, "imgdb:save:10", GR_IMAGE_RESULT_BROKEN},
        {GR_IMAGE_OP_ENCODE_DATA_TO_DATA, "imgdb:save:3", GR_IMAGE_RESULT_NO_SD_CARD},
        {GR_IMAGE_OP_ENCODE_DATA_TO_DATA, "imgdb:save:14", GR_IMAGE_RESULT_NOT_FOUND},
        {GR_IMAGE_OP_ENCODE_DATA_TO_DATA, "imgdb:save:5", GR_IMAGE_RESULT_WRITE_PROTECTED},
        {GR_IMAGE_OP_ENCODE_DATA_TO_DATA, "imgdb:save:2", GR_IMAGE_RESULT_FAILED},
        {GR_IMAGE_OP_ENCODE_DATA_TO_DATA, "imgdb:mount:3", GR_IMAGE_RESULT_NO_SD_CARD},
        {GR_IMAGE_OP_ENCODE_DATA_TO_DATA, "sd:remove", GR_IMAGE_RESULT_NO_SD_CARD},
        {GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE, "imgdb:load:8", GR_IMAGE_RESULT_ALBUM_FULL},
        {GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE, "imgdb:load:14", GR_IMAGE_RESULT_NOT_FOUND},
        {GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE, "imgdb:load:9", GR_IMAGE_RESULT_FAILED},
        {GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE, "imgdb:mount:3", GR_IMAGE_RESULT_FAILED},
        {GR_IMAGE_OP_DELETE_FILE, "imgdb:delete:8", GR_IMAGE_RESULT_ALBUM_FULL},
        {GR_IMAGE_OP_DELETE_FILE, "imgdb:delete:9", GR_IMAGE_RESULT_SD_FULL},
        {GR_IMAGE_OP_DELETE_FILE, "imgdb:delete:14", GR_IMAGE_RESULT_NOT_FOUND},
        {GR_IMAGE_OP_DELETE_FILE, "imgdb:delete:10", GR_IMAGE_RESULT_FAILED},
    };
    GRTexture texture;
    std::vector<uint8_t> texels(size_t(kWidth) * kHeight * 4);
    CMTextureHeader3DS header;
    header.muiWidth = kWidth;
    header.muiHeight = kHeight;
    texture.SetTextureHeader(header, uint32_t(texels.size()));
    texture.SetTextureData(texels.data());
    for (const Case& c : cases) {
        Arm(c.rule);
        // Drops the messages of the previous case, so exactly one finished message is expected for
        // each case. An encode that fails must not announce a saved picture either, but Finished
        // looks at message 158 alone.
        mLogic->ClearPosted();
        GRImageCodecOperation operation = FileCheck("sdmc:/album/PIC_00001.JPG", c.kind);
        operation.meFormat = GR_IMAGE_FORMAT_JPEG;
        if (c.kind == GR_IMAGE_OP_ENCODE_DATA_TO_DATA) {
            operation.mInput.mData = Picture();
            operation.mOutput.mData = Picture();
        } else if (c.kind == GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE) {
            // A decode to a texture writes into a texture that already has its size and memory, so
            // both are set up before the loop.
            operation.mOutput.mpTexture = &texture;
        }
        operation.mhNotify = mhRequester;
        mCodec.ProcessOperationThreadFn(operation);
        EXPECT_EQ(Finished(), (std::vector<std::vector<uint8_t>>{{c.kind, c.expected}})) << c.rule;
    }
    // The vector owns the texels and is destroyed before the texture, so the texture must let go
    // of them here.
    texture.SetTextureData(nullptr);
    host::Faults().Clear();
    // The picture is still there, so none of the failed deletions removed it.
    EXPECT_TRUE(imgdb::util::IsSamePictureTitleUniqueId(u"sdmc:/album/PIC_00001.JPG",
                                                        GRImageCodecImp::TitleUniqueId()));
}

TEST_F(GRImageCodecMgrTest, APictureDecodesFromTheAlbumAndFromMemory)
{
    Encode(kNoGameObjHandle);
    std::vector<uint8_t> jpeg;
    {
        // Reads the saved file through the host directory that stands for the SD card, to get the
        // same JPEG bytes for the decode from memory.
        FILE* f = std::fopen((host::Config().sdDir + "/album/PIC_00001.JPG").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // An int, since a JPEG contains bytes of 255 that a char could confuse with EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            jpeg.push_back(uint8_t(c));
        std::fclose(f);
    }
    std::vector<uint8_t> fromFile(mPixels.size(), 0), fromMemory(mPixels.size(), 0);
    GRTexture texture;
    CMTextureHeader3DS header;
    header.muiWidth = kWidth;
    header.muiHeight = kHeight;
    texture.SetTextureHeader(header, uint32_t(fromFile.size()));
    texture.SetTextureData(fromFile.data());
    GRImageCodecOperation file = FileCheck("sdmc:/album/PIC_00001.JPG", GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE);
    file.meFormat = GR_IMAGE_FORMAT_JPEG;
    file.mOutput.mpTexture = &texture;
    file.mhNotify = mhRequester;
    mCodec.ProcessOperationThreadFn(file);
    GRImageCodecOperation memory;
    memory.mucKind = GR_IMAGE_OP_DECODE_DATA_TO_DATA;
    memory.meFormat = GR_IMAGE_FORMAT_JPEG;
    // The input gives its size as 0 by 0; the expected 64 by 32 is stated by the output alone.
    memory.mInput.mData = GRImageData{0, 0, jpeg.data(), uint32_t(jpeg.size()), GR_IMAGE_FORMAT_JPEG};
    memory.mOutput.mData = GRImageData{kWidth, kHeight, fromMemory.data(), uint32_t(fromMemory.size()),
                                       GR_IMAGE_FORMAT_RAW};
    memory.mhNotify = mhRequester;
    mCodec.ProcessOperationThreadFn(memory);
    // fromFile belongs to this test, so the texture is detached from it before it goes.
    texture.SetTextureData(nullptr);
    const std::vector<std::vector<uint8_t>> expected = {{GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE, GR_IMAGE_RESULT_DONE},
                                                        {GR_IMAGE_OP_DECODE_DATA_TO_DATA, GR_IMAGE_RESULT_DONE}};
    EXPECT_EQ(Finished(), expected);
    // Both ways must give the same bytes, so the checks on fromFile below hold for fromMemory too.
    EXPECT_EQ(fromFile, fromMemory);
    for (size_t i = 0; i < fromFile.size(); i += 4) {
        // JPEG is lossy, so green may be off by 16 either way, from 184 to 216. It carries no
        // alpha, so the decoder has to fill in exactly 255.
        EXPECT_NEAR(fromFile[i + 1], kGreen[1], 16) << i;
        EXPECT_EQ(fromFile[i + 3], 255) << i;
    }
}

} // namespace

} // namespace GRImageCodecMgrTest_cpp
