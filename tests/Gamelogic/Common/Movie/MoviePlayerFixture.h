// Fixture of the movie player tests: a player object over a scripted movie
// service (each movie is prepared and finished after a set number of frames,
// or fails to open), with every posted message recorded and the player's own
// posts delivered at the end of each frame.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Movie/MoviePlayer.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/MovieAPIStandIn.h"

// Plays the part of the movie service without showing anything. The player's calls only change the
// state of a handle and are logged; Tick later turns that state into the messages a service would
// send.
class ScriptedMovies : public MovieAPIStandIn::Hooks {
public:
    // State of one handle. The framesLeft counter serves both preparing and playing, and with
    // neither flag set the movie is idle and Tick passes over it.
    struct Playback {
        std::string path;
        MovieParams params;
        uint32_t framesLeft = 0;
        bool preparing = false;
        bool playing = false;
        bool paused = false;
        bool failed = false;
    };
    static constexpr MovieHandle kFirstHandle = 40;

    // Handles count up from kFirstHandle and are not used again after release, so a test can name
    // the first movie's handle as 40. With mbNoHandles set the request fails and nothing is added
    // to mLive.
    MovieHandle GetNewMovieHandle() override
    {
        if (mbNoHandles)
            return kInvalidMovieHandle;
        const MovieHandle handle = muiNext++;
        mLive[handle] = Playback{};
        return handle;
    }
    // Erasing the entry also ends its reports, since Tick visits only mLive.
    void ReleaseMovieHandle(MovieHandle handle) override
    {
        mReleased.push_back(handle);
        mLive.erase(handle);
    }
    // Failure is decided here from the full path but reported later by Tick, like a file that
    // turns out not to open. The logs filled here run in parallel: the same index in mStarted,
    // mFlags, mLanguages and mParams is the same movie.
    void PrepareMovie(MovieHandle handle, const MovieParams& params) override
    {
        Playback& movie = mLive[handle];
        movie.path = params.mszName;
        movie.params = params;
        movie.preparing = true;
        movie.failed = mMissing.count(movie.path) != 0;
        movie.framesLeft = muiPrepareFrames;
        mStarted.push_back(movie.path);
        mFlags.push_back(params.muiFlags);
        mLanguages.push_back(params.mucSoundOption);
        mParams.push_back(params);
    }
    void PlayPreparedMovie(MovieHandle handle) override
    {
        Playback& movie = mLive[handle];
        movie.playing = true;
        movie.framesLeft = muiPlayFrames;
    }
    // Goes through PrepareMovie to fill the same logs, then clears preparing so that no prepared
    // message is sent for a movie that starts at once.
    void PlayMovieFromResource(MovieHandle handle, ResourceHandle, const MovieParams& params) override
    {
        PrepareMovie(handle, params);
        mLive[handle].preparing = false;
        PlayPreparedMovie(handle);
    }
    // Stopping does not report at once. It sets the counter to zero and lifts a pause, so the next
    // Tick reaches the movie and sends the finished message.
    void StopMovie(MovieHandle handle) override
    {
        mStopped.push_back(handle);
        Playback& movie = mLive[handle];
        movie.playing = true;
        movie.paused = false;
        movie.framesLeft = 0;
    }
    void PauseMovie(MovieHandle handle) override { mLive[handle].paused = true; }
    void UnPauseMovie(MovieHandle handle) override { mLive[handle].paused = false; }
    float GetMovieDuration(MovieHandle) override { return kDuration; }

    // The service's frame: a movie that fails to open reports 115 and 14;
    // others report 114 once prepared and 14 once played.
    void Tick(GLLogicInstance* player)
    {
        // Reports are gathered first and sent after the loop, because the player may release or
        // request handles while it handles one, which would change mLive during the iteration.
        std::vector<std::pair<MovieHandle, uint32_t>> reports;
        for (auto& [handle, movie] : mLive) {
            if (movie.paused || (!movie.preparing && !movie.playing))
                continue;
            // A count of n passes n ticks and reports on the one after. With the default prepare
            // count of 1, the first tick lowers it to 0 and the second reports.
            if (movie.framesLeft > 0) {
                --movie.framesLeft;
                continue;
            }
            if (movie.preparing && movie.failed) {
                reports.push_back({handle, kMsgFailed});
                reports.push_back({handle, MoviePlayer::kMsgMovieFinished});
            } else {
                reports.push_back(
                    {handle, movie.preparing ? MoviePlayer::kMsgMoviePrepared : MoviePlayer::kMsgMovieFinished});
            }
            // Cleared before any report goes out. A player that answers the prepared message by
            // starting playback sets playing again, and clearing it afterwards would lose that
            // start.
            movie.preparing = movie.playing = false;
        }
        for (auto [handle, id] : reports) {
            MovieHandle copy = handle;
            player->SendMessageFromGL(id, &copy);
        }
    }

    static constexpr uint32_t kMsgFailed = 115;
    static constexpr float kDuration = 1.0f;
    uint32_t muiPrepareFrames = 1;
    uint32_t muiPlayFrames = 2;
    bool mbNoHandles = false;
    MovieHandle muiNext = kFirstHandle;
    std::map<MovieHandle, Playback> mLive;
    std::vector<std::string> mStarted;
    std::vector<uint32_t> mFlags;
    std::vector<uint8_t> mLanguages;
    std::vector<MovieParams> mParams;
    std::vector<MovieHandle> mReleased;
    std::vector<MovieHandle> mStopped;
    // Only the presence of a path counts; the number stored with it is not read.
    std::map<std::string, int> mMissing;
};

// Connects a player object to the scripted service and holds back posted messages until Deliver
// hands them over, so a test decides when each one arrives.
class MoviePlayerFixture : public UtilityObjFixture {
protected:
    // One posted message. The payload is a copy of the bytes, since the sender's data may be gone
    // by the time the post is delivered.
    struct PostRecord {
        GameObjHandle target;
        uint32_t id;
        std::vector<uint8_t> payload;
    };

    // Gives the capture-free lambdas of the engine tables access to the running test.
    static MoviePlayerFixture*& Current()
    {
        static MoviePlayerFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        // Clears what an earlier test may have left in the static flags, before a player can read
        // them.
        ResetStatics();
        mSaved = {gpAPIEngine, gpAPIInput, gpAPILogic};
        mEngine = *gpAPIEngine;
        mEngine.GetActiveLanguage = [] { return static_cast<Languages_e>(Current()->muiLanguage); };
        gpAPIEngine = &mEngine;
        mInput.FillNotInit();
        // Reports a press only for the skip input together with its context, so a query for any
        // other input or mask reads as not pressed.
        mInput.IsInputDown = [](uint32_t index, uint32_t mask) {
            return Current()->mbSkipDown && index == MoviePlayer::kSkipInput && mask == MoviePlayer::kSkipInputContext;
        };
        mInput.AddInputMask = [](uint32_t bits) { Current()->mInputMasks.push_back(bits); };
        mInput.RemoveInputMask = [](uint32_t) {};
        gpAPIInput = &mInput;
        mLogic = *gpAPILogic;
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            Current()->mPosts.push_back({target, id, std::vector<uint8_t>(bytes, bytes + length)});
        };
        gpAPILogic = &mLogic;
        MovieAPIStandIn::SetHooks(&mMovies);
        // Receives the player's notices. Deliver does not touch posts to this object, so they stay
        // in mPosts, where Notices() reads them.
        mListener = Built("listener");
    }

    void TearDown() override
    {
        // The player is terminated while the movie hooks and the replaced tables are still in
        // place, since it gives back its handles and flags then. A test that terminates it itself
        // must set mpPlayer to null.
        if (mpPlayer != nullptr)
            Instance(mpPlayer)->Terminate();
        MovieAPIStandIn::SetHooks(nullptr);
        gpAPIEngine = mSaved.engine;
        gpAPIInput = mSaved.input;
        gpAPILogic = mSaved.logic;
        ResetStatics();
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // Used before and after each test. The flags, the manager slot, the HUD state and the input
    // masks are static and would otherwise carry over from one test to the next.
    static void ResetStatics()
    {
        using GSM = GameStateManager;
        for (FlagHelper* flags :
             std::initializer_list<FlagHelper*>{&GSM::smBusyFlag, &GSM::smPauseFlag, &GSM::smHUDManagerFlag})
            flags->Reset();
        Managers::smManagers[Managers::MANAGER_MOVIEPLAYER] = kNoGameObjHandle;
        HUDManager::ResetStatics();
        while (GSM::smInputMask.GetCount() != 0)
            GSM::smInputMask.RemoveEntry(GSM::smInputMask.GetTopKey());
    }

    // The order matters: arguments go into the parameter block before Constructor can read them,
    // and the instance is on the logic stack while Constructor runs. With null args no block is
    // created here.
    GOGameObj* Player(const std::vector<uint32_t>* args = nullptr)
    {
        mpPlayer = Object("MoviePlayer");
        if (args != nullptr)
            gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(args->data()),
                                       Instance(mpPlayer)->mpParamBlock);
        GLLogicMgrBC::PushLogicInstance(Instance(mpPlayer));
        Instance(mpPlayer)->Constructor();
        GLLogicMgrBC::PopLogicInstance();
        Instance(mpPlayer)->Init();
        Instance(mpPlayer)->HandleStateTransition();
        return mpPlayer;
    }

    const MoviePlayer& Logic() const { return *As<MoviePlayer>(mpPlayer); }

    // One frame: the player's update, the posts meant for it, then the
    // movie service.
    void Step()
    {
        // The service ticks last, so what it reports in this step is first seen by the player's
        // frame update in the next one.
        Frame(mpPlayer, kStep);
        Deliver();
        mMovies.Tick(Instance(mpPlayer));
    }

    void Steps(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            Step();
    }

    void Deliver()
    {
        // The posts are taken out of mPosts before any is sent, because a handler may post again
        // and grow the list. Such new posts wait for the next Deliver.
        std::vector<PostRecord> mine;
        for (auto it = mPosts.begin(); it != mPosts.end();) {
            if (it->target == mpPlayer->GetHandle() || (mpOther != nullptr && it->target == mpOther->GetHandle())) {
                mine.push_back(*it);
                it = mPosts.erase(it);
            } else {
                ++it;
            }
        }
        for (PostRecord& post : mine)
            Send(post.target == mpPlayer->GetHandle() ? mpPlayer : mpOther, post.id, post.payload.data());
    }

    static Movie MakeMovie(uint32_t id, const char* name)
    {
        Movie movie;
        movie.muiId = id;
        movie.SetName(name);
        return movie;
    }

    // Fills count and size so that they agree, which the player checks. The count covers all
    // movies given, but no more than kMaxMovies are copied, so a test wanting an oversized request
    // sets the count and size by hand.
    BaseMovieSequence Sequence(uint32_t id, std::vector<Movie> movies, bool loop = false)
    {
        BaseMovieSequence sequence;
        sequence.muiCount = static_cast<uint32_t>(movies.size());
        sequence.muiSize = BaseMovieSequence::SizeFor(sequence.muiCount);
        sequence.muiId = id;
        sequence.mhListener = mListener->GetHandle();
        sequence.mucLoop = loop ? 1 : 0;
        for (size_t i = 0; i < movies.size() && i < BaseMovieSequence::kMaxMovies; ++i)
            sequence[static_cast<unsigned>(i)] = movies[i];
        return sequence;
    }

    void Play(const BaseMovieSequence& sequence)
    {
        // The request is only a post, so it is delivered at once; the entries exist when Play
        // returns, before any frame has run.
        MoviePlayer::PlaySequence(sequence);
        Deliver();
    }

    // The listener's notices: (id, movie id, skipped) in order.
    struct Notice {
        uint32_t id;
        uint32_t movie;
        uint32_t detail;
        bool operator==(const Notice&) const = default;
    };
    // Rebuilds the list from all posts since the test began, so a later call includes the earlier
    // notices. The payload is raw bytes and is copied into the message type before its fields are
    // read.
    std::vector<Notice> Notices() const
    {
        std::vector<Notice> out;
        for (const PostRecord& post : mPosts) {
            if (post.target != mListener->GetHandle())
                continue;
            if (post.id == MoviePlayer::kMsgMovieStarted) {
                MoviePlayer::MovieStarted_MsgData data;
                std::memcpy(&data, post.payload.data(), sizeof data);
                out.push_back({post.id, data.muiMovieId, 0});
            } else if (post.id == MoviePlayer::kMsgMovieEnded) {
                MoviePlayer::MovieEnded_MsgData data;
                std::memcpy(&data, post.payload.data(), sizeof data);
                out.push_back({post.id, data.muiMovieId, data.mucSkipped});
            }
        }
        return out;
    }

    static Notice Started(uint32_t movie) { return {MoviePlayer::kMsgMovieStarted, movie, 0}; }
    static Notice Ended(uint32_t movie, uint32_t skipped = 0) { return {MoviePlayer::kMsgMovieEnded, movie, skipped}; }

    // Thirty frames make one second, which turns the player's time limits into step counts.
    static constexpr float kStep = 1.0f / 30.0f;

    struct Saved {
        APIEngine* engine;
        APIInput* input;
        APILogic* logic;
    } mSaved{};
    APIEngine mEngine{};
    APIInput mInput{};
    APILogic mLogic{};
    ScriptedMovies mMovies;
    std::vector<PostRecord> mPosts;
    GOGameObj* mpPlayer = nullptr;
    GOGameObj* mListener = nullptr;
    // A second object whose posts are delivered with the player's.
    GOGameObj* mpOther = nullptr;
    std::vector<uint32_t> mInputMasks;
    uint32_t muiLanguage = 1;
    // Works like a held button: it reads as pressed on each query until the test clears it.
    bool mbSkipDown = false;
};
