/*
 * Keeps one published picture of what the music players are doing and carries the playback
 * commands back to them. A poll lists the players, asks those in the two slots for their status,
 * merges the answers into one target, publishes it through the setters and last refreshes the
 * artwork. Each setter emits only on a real change, so listeners can simply reread. Replies arrive
 * through callbacks, so polls can overlap: a generation number retires old loops, and a poll
 * number keeps a late answer from overwriting a newer one. Commands go to the target the last
 * published poll chose, then poll again to pick up the result.
 */
#include "widgets/media/MusicController.h"

#include "platform/mpris/MprisPlayers.h"
#include "widgets/media/MusicArtwork.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessarine::widgets::media {

using platform::MprisPlayers;
using platform::MprisSlot;
using platform::MprisStatus;

// An empty title or artist stays unset instead of becoming an empty string. applyPollResult relies
// on this: its value_or puts in kUnknownArtist only when the artist is unset.
PollSnapshot PollSnapshot::fromStatus(const MprisStatus& status, bool countsUpNext)
{
    PollSnapshot snapshot;
    snapshot.isPlaying = status.isPlaying();
    if (!status.title.isEmpty())
        snapshot.title = status.title;
    if (!status.artist.isEmpty())
        snapshot.artist = status.artist;
    // A negative count becomes 0, since hasContent and the merge test for more than 0. With
    // `countsUpNext` false the player's count is ignored altogether.
    snapshot.upNextCount = countsUpNext ? qMax(0, status.upNextCount) : 0;
    snapshot.artUrl = status.artUrl;
    return snapshot;
}

MusicController::MusicController(QObject* parent) : MusicController(nullptr, nullptr, platform::scheduleOnTimer, parent)
{
}

// Both pointers are kept but never deleted here, so the players and the artwork must outlive the
// controller. Either may be null, and the methods that use them check for that.
MusicController::MusicController(MprisPlayers* players, MusicArtwork* artwork, platform::DelayScheduler schedule,
                                 QObject* parent)
    : QObject(parent), m_players(players), m_artwork(artwork), m_schedule(std::move(schedule))
{
}

MusicController::~MusicController() = default;

MusicController& MusicController::shared()
{
    // Created on first use and never deleted, so no destructor runs at exit while other static
    // objects are going away.
    static auto* instance =
        new MusicController(&MprisPlayers::shared(), &MusicArtwork::shared(), platform::scheduleOnTimer);
    return *instance;
}

// Computed from the three fields on each call, not stored. A setter that changes one of them must
// therefore compare the value before and after through updateHasContent.
bool MusicController::hasContent() const
{
    return m_isPlaying || m_nowPlaying.has_value() || m_upNextTrackCount > 0;
}

void MusicController::restartPollLoop()
{
    // Raising the number retires a turn that is still waiting: if loop 3 sleeps and this makes it
    // 4, the wake-up carrying 3 returns at the top of runLoop.
    const quint64 generation = ++m_loopGeneration;
    m_polling = true;
    emit pollTaskChanged();
    // The first poll runs on the next turn of the event loop, as a freshly started task would.
    m_schedule(std::chrono::milliseconds(0), this, [this, generation] { runLoop(generation); });
}

void MusicController::stopPollLoop()
{
    // Raised before the early return, so a turn already scheduled finds itself outdated in every
    // case. The signal goes out only when a loop was really running.
    ++m_loopGeneration;
    if (!m_polling)
        return;
    m_polling = false;
    emit pollTaskChanged();
}

// One turn of the loop: poll, then arrange the next turn from the poll's completion, so a slow
// player delays the next poll and the loop's own polls don't pile up. The generation is checked on
// entry for a wake-up that waited too long, and again after the poll, because a stop or restart
// may have come meanwhile.
void MusicController::runLoop(quint64 generation)
{
    if (generation != m_loopGeneration)
        return;
    pollPlayersOnce([this, generation] {
        if (generation != m_loopGeneration)
            return;
        // With no player in either slot nothing can change until a player comes or goes, which the bus
        // tells: waking every interval to find none again would cost a wake-up for nothing.
        const auto next = [this, generation] { runLoop(generation); };
        // When whenPlayersChange returns false, the loop falls through to the timed wait. `next`
        // carries the generation, so a notice that arrives after a stop does nothing.
        if (m_players && !m_foundPlayer && m_players->whenPlayersChange(this, next))
            return;
        m_schedule(std::chrono::milliseconds(kPollIntervalMs), this, next);
    });
}

// The order of the tests is the priority. A paused desktop player with a title loses to a playing
// Spotify, but wins when both are paused. Answers that are neither playing, titled nor queued give
// none and no snapshot.
MergedPoll MusicController::mergePollSnapshots(const std::optional<PollSnapshot>& music,
                                               const std::optional<PollSnapshot>& spotify)
{
    using Target = MusicWidgetPlaybackTarget;
    auto hasTitle = [](const std::optional<PollSnapshot>& s) { return s && s->title && !s->title->isEmpty(); };
    if (music && music->isPlaying)
        return {Target::appleMusic, music};
    if (spotify && spotify->isPlaying)
        return {Target::spotify, spotify};
    if (hasTitle(music))
        return {Target::appleMusic, music};
    if (hasTitle(spotify))
        return {Target::spotify, spotify};
    // Only the desktop player's queue is tested, because Spotify's snapshot is built with
    // `countsUpNext` false and its count is 0.
    if (music && music->upNextCount > 0)
        return {Target::appleMusic, music};
    return {};
}

void MusicController::applyPollResult(bool musicRunning, MusicWidgetPlaybackTarget target,
                                      const std::optional<PollSnapshot>& snapshot)
{
    setIsMusicAppRunning(musicRunning);
    // Target and art address are stored before the playing, track and queue signals go out, so a
    // slot that reads activePlaybackTarget then sees the player these values belong to.
    m_target = target;
    m_targetArtUrl = snapshot ? snapshot->artUrl : QString();
    if (!snapshot) {
        setIsPlaying(false);
        setNowPlayingValue(std::nullopt);
        setUpNextTrackCount(0);
        return;
    }
    setIsPlaying(snapshot->isPlaying);
    if (snapshot->title && !snapshot->title->isEmpty())
        setNowPlayingValue(NowPlaying{*snapshot->title, snapshot->artist.value_or(kUnknownArtist)});
    else
        setNowPlayingValue(std::nullopt);
    setUpNextTrackCount(target == MusicWidgetPlaybackTarget::appleMusic ? snapshot->upNextCount : 0);
}

void MusicController::pollPlayersOnce(std::function<void()> done)
{
    ++m_pollRounds;
    // Outdated polls end here too, so a caller waiting on `done` is answered even when its result
    // was dropped.
    auto finish = [this, done = std::move(done)] {
        emit pollFinished();
        if (done)
            done();
    };
    if (!m_players) {
        // Queued so that `done` doesn't run inside the caller's own call, even though there is
        // nobody to ask.
        QMetaObject::invokeMethod(
            this,
            [this, finish] {
                m_targetService.clear();
                applyPollResult(false, MusicWidgetPlaybackTarget::none, std::nullopt);
                setArtworkImage(QImage());
                finish();
            },
            Qt::QueuedConnection);
        return;
    }
    // The replies can arrive after the controller is gone; each callback checks this pointer
    // before it touches a member.
    QPointer<MusicController> self(this);
    // Polls overlap (a command polls at once while the loop's own poll may still wait for a slow
    // player); one asked earlier that answers later must not put back what a newer one replaced.
    const quint64 asked = ++m_pollsAsked;
    // Asking also records the poll as applied, so call it right before publishing. After poll 5
    // has published, a late poll 4 gets true and is dropped, while poll 6 gets false and moves the
    // mark to 6.
    const auto outdated = [this, asked] {
        if (asked < m_pollApplied)
            return true;
        m_pollApplied = asked;
        return false;
    };
    m_players->listPlayers([this, self, finish, outdated](const QStringList& names) {
        if (!self)
            return;
        const std::optional<QString> musicService = MprisPlayers::serviceForSlot(MprisSlot::music, names);
        const std::optional<QString> spotifyService = MprisPlayers::serviceForSlot(MprisSlot::spotify, names);
        m_foundPlayer = musicService || spotifyService;
        // The video remote lowers and restores the "music" player's volume: keep it at hand.
        m_musicService = musicService.value_or(QString());
        if (!musicService)
            m_musicVolume.reset();
        else
            m_players->readVolume(*musicService, [this, self, service = *musicService](std::optional<double> volume) {
                // The service is compared again because another player may have taken the slot
                // since the question. Rounding matters: 0.29 * 100 is slightly under 29 in
                // floating point and would be cut to 28. A volume of 1.3 ends at 100. The poll
                // doesn't wait for this answer.
                if (self && m_musicService == service)
                    m_musicVolume =
                        volume ? std::optional<int>(std::clamp(int(std::lround(*volume * 100)), 0, 100)) : std::nullopt;
            });
        // With no status query to send, settle would never run, so this branch must publish the
        // empty state and finish by itself.
        if (!musicService && !spotifyService) {
            if (outdated()) {
                finish();
                return;
            }
            m_targetService.clear();
            applyPollResult(false, MusicWidgetPlaybackTarget::none, std::nullopt);
            setArtworkImage(QImage());
            finish();
            return;
        }
        // Both players are asked at once; the choice is made when both have answered or timed out.
        struct Answers {
            std::optional<PollSnapshot> music;
            std::optional<PollSnapshot> spotify;
            int pending = 0;
        };
        auto answers = std::make_shared<Answers>();
        // Set in full before the first query goes out, so one early answer can't settle the poll
        // alone. With two players it goes from 2 to 1 and returns, then to 0 and merges. A failed
        // query counts down as well and leaves its snapshot unset.
        answers->pending = (musicService ? 1 : 0) + (spotifyService ? 1 : 0);
        auto settle = [this, self, answers, finish, outdated, musicService, spotifyService] {
            if (--answers->pending > 0 || !self)
                return;
            if (outdated()) {
                finish();
                return;
            }
            const MergedPoll merged = mergePollSnapshots(answers->music, answers->spotify);
            switch (merged.target) {
            case MusicWidgetPlaybackTarget::appleMusic:
                // The optional holds a value here: the merge picks this target only from a music
                // snapshot, which exists only when the service was found.
                m_targetService = *musicService;
                break;
            case MusicWidgetPlaybackTarget::spotify:
                m_targetService = *spotifyService;
                break;
            case MusicWidgetPlaybackTarget::none:
                m_targetService.clear();
                break;
            }
            // The first argument says whether the slot is filled, so it is true even when Spotify
            // was chosen or the music player gave no status.
            applyPollResult(musicService.has_value(), merged.target, merged.snapshot);
            refreshArtwork(finish);
        };
        if (musicService) {
            m_players->queryStatus(*musicService, [answers, settle](const std::optional<MprisStatus>& status) {
                if (status)
                    answers->music = PollSnapshot::fromStatus(*status, true);
                settle();
            });
        }
        if (spotifyService) {
            m_players->queryStatus(*spotifyService, [answers, settle](const std::optional<MprisStatus>& status) {
                if (status)
                    answers->spotify = PollSnapshot::fromStatus(*status, false);
                settle();
            });
        }
    });
}

void MusicController::refreshArtwork(std::function<void()> done)
{
    if (!m_artwork) {
        done();
        return;
    }
    // A target without a track, such as one with only a queue, still goes on to the lookup, as the
    // player may name its own art address.
    if (m_target == MusicWidgetPlaybackTarget::none && !m_nowPlaying) {
        setArtworkImage(QImage());
        done();
        return;
    }
    ArtworkRequest request{m_target, m_targetService, m_targetArtUrl, m_nowPlaying};
    QPointer<MusicController> self(this);
    m_artwork->artwork(request, [self, done = std::move(done)](const QImage& image) {
        if (!self)
            return;
        self->setArtworkImage(image);
        done();
    });
}

void MusicController::sendCommand(const QString& method)
{
    if (m_players && m_target != MusicWidgetPlaybackTarget::none && !m_targetService.isEmpty())
        m_players->sendCommand(m_targetService, method);
}

// The published state flips at once so the button responds without waiting. The poll after
// kPlayPauseSettleMs then publishes what the player really reports, which undoes the flip if the
// player did not follow.
void MusicController::togglePlayPause()
{
    setIsPlaying(!m_isPlaying);
    sendCommand(QStringLiteral("PlayPause"));
    m_schedule(std::chrono::milliseconds(kPlayPauseSettleMs), this, [this] { pollPlayersOnce(); });
}

void MusicController::nextTrack(std::function<void()> done)
{
    sendCommand(QStringLiteral("Next"));
    pollPlayersOnce(std::move(done));
}

void MusicController::previousTrack(std::function<void()> done)
{
    sendCommand(QStringLiteral("Previous"));
    pollPlayersOnce(std::move(done));
}

// `before` must be read before the field changes. Clearing the title while still playing gives
// true both times, so nothing is emitted.
void MusicController::updateHasContent(bool before)
{
    if (before != hasContent())
        emit hasContentChanged();
}

void MusicController::setIsPlaying(bool value)
{
    if (m_isPlaying == value)
        return;
    const bool before = hasContent();
    m_isPlaying = value;
    emit isPlayingChanged();
    updateHasContent(before);
}

void MusicController::setNowPlayingValue(const std::optional<NowPlaying>& value)
{
    // An equal track is not announced again: the strip rebuilds on every change it hears.
    if (m_nowPlaying == value)
        return;
    const bool before = hasContent();
    m_nowPlaying = value;
    emit nowPlayingChanged();
    updateHasContent(before);
}

// An empty title clears the track whatever the artist is. The value lasts until the next published
// poll replaces it.
void MusicController::setNowPlaying(const QString& title, const QString& artist)
{
    if (title.isEmpty())
        setNowPlayingValue(std::nullopt);
    else
        setNowPlayingValue(NowPlaying{title, artist.isEmpty() ? kUnknownArtist : artist});
}

void MusicController::setUpNextTrackCount(int value)
{
    if (m_upNextTrackCount == value)
        return;
    const bool before = hasContent();
    m_upNextTrackCount = value;
    emit upNextTrackCountChanged();
    updateHasContent(before);
}

void MusicController::setIsMusicAppRunning(bool value)
{
    if (m_isMusicAppRunning == value)
        return;
    m_isMusicAppRunning = value;
    emit isMusicAppRunningChanged();
}

void MusicController::setArtworkImage(const QImage& image)
{
    if (m_artworkImage.isNull() && image.isNull())
        return;
    // The key identifies the shared image data, so copies of one picture match without comparing
    // pixels. Equal pixels in a separately made image count as a change.
    if (m_artworkImage.cacheKey() == image.cacheKey())
        return;
    m_artworkImage = image;
    emit artworkImageChanged();
}

std::optional<int> MusicController::readMusicVolume() const
{
    return m_musicService.isEmpty() ? std::nullopt : m_musicVolume;
}

bool MusicController::setMusicVolume(int volume, bool waitForReply)
{
    if (!m_players || m_musicService.isEmpty())
        return false;
    volume = std::clamp(volume, 0, 100);
    // Stored before sending, so readMusicVolume gives the new value without waiting for the next
    // poll. In the call that doesn't wait, true means only that the volume was handed on.
    m_musicVolume = volume;
    if (waitForReply)
        return m_players->setVolumeBlocking(m_musicService, volume / 100.0);
    m_players->setVolume(m_musicService, volume / 100.0);
    return true;
}

} // namespace tessarine::widgets::media

#include "moc_MusicController.cpp"
