/*
 * Finds a video in a browser tab, publishes its state through change signals and sends commands
 * back to its page. Work that talks to a browser runs as queued operations, one at a time. A probe
 * pass ends in applyPayload() or resetNoVideo(); a command goes through runPageCommand() and is
 * followed by a delayed refresh(). Both share the remembered tab, the Picture in Picture target
 * and the last scan time kept per browser. An operation has to call its finished step, or the
 * queue stands still.
 */
#include "widgets/media/VideoBrowserController.h"

#include "widgets/media/VideoSettings.h"

#include "platform/browser/DevToolsAutomation.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/x11/WindowSystem.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/VideoPageScripts.h"
#include "widgets/media/VideoStreamingServiceBrand.h"

#include <QBuffer>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::media {

namespace {

// Answers that no browser runs: the remote before a browser layer is given to it.
class NoBrowserAutomation final : public platform::BrowserAutomation {
public:
    QList<VideoBrowserKind> browserProbeOrder() const override
    {
        return {VideoBrowserKind::safari, VideoBrowserKind::chrome};
    }
    // These methods answer before they return. A pass over this remote hears false from both
    // browsers and ends in resetNoVideo() within the same call, which the queue has to cope with.
    void isAppRunning(VideoBrowserKind, std::function<void(bool)> done) override { done(false); }
    void runInFrontDocument(VideoBrowserKind, const QString&, TextCallback done) override { done(std::nullopt); }
    void runInBrowserTab(VideoBrowserKind, const QString&, const platform::BrowserTabRef&, TextCallback done) override
    {
        done(std::nullopt);
    }
    void locateFrontTab(VideoBrowserKind, std::function<void(std::optional<platform::BrowserTabRef>)> done) override
    {
        done(std::nullopt);
    }
    void scanTabsForVideo(VideoBrowserKind, const QString&, std::function<bool(const QString&)>,
                          std::function<void(std::optional<platform::BrowserScanHit>)> done) override
    {
        done(std::nullopt);
    }
    void sendNextEpisodeKeystroke(VideoBrowserKind, const platform::BrowserTabRef&,
                                  std::function<void(bool)> done) override
    {
        done(false);
    }
};

// The page-answer convention: a command reached its page unless the answer is missing or "error".
bool accepted(const std::optional<QString>& answer)
{
    return answer && platform::unquoteScriptResult(*answer) != QLatin1String("error");
}

// The test given to tab scans: a tab is a hit only if its answer decodes as a probe result. A scan
// therefore has to run a probe script, not a command.
bool isPayload(const QString& answer)
{
    return decodeVideoProbeResult(answer).has_value();
}

// Frames come from the page, so their size is checked before anything is allocated for them.
QImage decodeFrame(const QString& dataUrl)
{
    if (!dataUrl.startsWith(QLatin1String("data:")))
        return {};
    const qsizetype comma = dataUrl.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    // Aborting on errors matters, because Qt otherwise skips invalid characters and returns
    // damaged bytes. A character outside Latin-1 becomes a question mark, which is not Base64
    // either, so it is refused too.
    auto bytes =
        QByteArray::fromBase64Encoding(dataUrl.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || bytes.decoded.isEmpty())
        return {};
    const strip::PictureSource source = strip::PictureSource::data(bytes.decoded);
    const QSize size = strip::pictureSize(source);
    // Each side may be up to 1920 pixels: 1920 by 1080 passes, 1921 by 10 is refused.
    if (!size.isValid() || size.width() > 1920 || size.height() > 1920)
        return {};
    return strip::decodePicture(source, 0).value_or(QImage());
}

} // namespace

VideoBrowserController::VideoBrowserController(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // A remote that is passed in is not owned and has to outlive the controller. Only the fallback
    // made here belongs to it.
    if (m_services.automation) {
        m_automation = m_services.automation;
    } else {
        m_ownedAutomation = std::make_unique<NoBrowserAutomation>();
        m_automation = m_ownedAutomation.get();
    }
    m_clock = m_services.clock ? m_services.clock : &platform::Clock::system();
    m_frameDecoder = new strip::PictureLoader(this);
    // With no scheduler given, delays use real timers. sleepThen() calls this without a check, so
    // it must be set before the first command or poll.
    if (!m_services.schedule)
        m_services.schedule = platform::scheduleOnTimer;
    // A lowered player is put back before the process ends, not on a later turn that never comes.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { restoreMusicVolume(true); });
}

VideoBrowserController::VideoBrowserController(QObject* parent) : VideoBrowserController(Services{}, parent)
{
}

VideoBrowserController::~VideoBrowserController() = default;

VideoBrowserController& VideoBrowserController::shared()
{
    // Created on first use and kept for the rest of the process. The automation is static as well,
    // because the services hold only a pointer to it.
    static auto* instance = [] {
        static platform::HttpClient http;
        platform::DevToolsAutomation::Options options;
        options.port = [] {
            const qint64 port = platform::UserDefaults::shared().integer(
                platform::DevToolsAutomation::portPreferenceKey(), platform::DevToolsAutomation::kDefaultPort);
            // Ports run from 1 to 65535. A stored 0, -1 or 70000 falls back to the default, while
            // 9333 is used as it is.
            return port > 0 && port < 65536 ? int(port) : platform::DevToolsAutomation::kDefaultPort;
        };
        options.frontmostAppId = [] {
            auto& windows = platform::WindowSystem::shared();
            const auto active = windows.window(windows.activeWindow());
            return active ? active->wmClass : QString();
        };
        static platform::DevToolsAutomation automation(http, options);
        Services services;
        services.automation = &automation;
        services.store = &settings::WidgetSettingsStore::shared();
        services.music = &MusicController::shared();
        return new VideoBrowserController(std::move(services));
    }();
    return *instance;
}

QString VideoBrowserController::automationHintText()
{
    return QStringLiteral("Could not send playback command. Start Chrome or Chromium with its remote debugging port "
                          "(see Settings → Video).");
}

QString VideoBrowserController::noVideoText()
{
    return QStringLiteral("No video in the active Chrome or Chromium tab");
}

// --- Small helpers -------------------------------------------------------------------------------------

std::optional<platform::BrowserTabRef>& VideoBrowserController::videoTab(VideoBrowserKind browser)
{
    // Returns a reference to the member, so callers also set and forget the tab through it. A kind
    // other than safari uses the chrome field.
    return browser == VideoBrowserKind::safari ? m_safariVideoTabRef : m_chromeVideoTabRef;
}

std::optional<platform::BrowserTabRef>& VideoBrowserController::stickyTarget(VideoBrowserKind browser)
{
    return browser == VideoBrowserKind::safari ? m_safariStickyPipTargetRef : m_chromeStickyPipTargetRef;
}

QDateTime& VideoBrowserController::lastFullScan(VideoBrowserKind browser)
{
    // Also a reference: a scan records its start by assigning to it. The probe and command scans
    // share this time.
    return browser == VideoBrowserKind::safari ? m_lastSafariFullTabScan : m_lastChromeFullTabScan;
}

VideoBrowserKind VideoBrowserController::other(VideoBrowserKind browser)
{
    return browser == VideoBrowserKind::safari ? VideoBrowserKind::chrome : VideoBrowserKind::safari;
}

QDateTime VideoBrowserController::now() const
{
    return m_clock->now();
}

bool VideoBrowserController::showThumbnail() const
{
    // With no store both display settings count as on, whereas music ducking without a store
    // counts as off.
    return m_services.store ? m_services.store->videoShowThumbnail() : true;
}

bool VideoBrowserController::preferLivePreview() const
{
    return m_services.store ? videoSettings::showLivePreviewWhenAvailable.get(*m_services.store) : true;
}

QString VideoBrowserController::probeScript(bool thumbnail) const
{
    return buildVideoProbeScript(thumbnail, preferLivePreview());
}

// The wait takes place outside the queue. Callers have already finished their operation, so others
// can run in the meantime, and the next step must not assume that the state stood still.
void VideoBrowserController::sleepThen(int ms, Step next)
{
    m_services.schedule(std::chrono::milliseconds(ms), this, std::move(next));
}

// Operations run in order of arrival and do not overlap, so two of them cannot mix their changes
// to the remembered tabs. On an idle queue the operation starts inside this call, unless runNext()
// is already looping further up the stack; then that loop takes it.
void VideoBrowserController::enqueue(std::function<void(Step finished)> operation)
{
    m_queue.append(std::move(operation));
    if (!m_busy)
        runNext();
}

void VideoBrowserController::runNext()
{
    // An operation that finishes at once returns here and the loop takes the next; one that finishes
    // later starts the loop again itself.
    if (m_draining)
        return;
    m_draining = true;
    while (!m_busy && !m_queue.isEmpty()) {
        auto operation = m_queue.takeFirst();
        m_busy = true;
        // Copies of the step share this flag. A second call would otherwise clear m_busy while a
        // later operation is running and let two overlap.
        auto finishedOnce = std::make_shared<bool>(false);
        operation([this, finishedOnce] {
            if (*finishedOnce)
                return;
            *finishedOnce = true;
            m_busy = false;
            runNext();
        });
    }
    m_draining = false;
}

// --- Polling and the probe pass -----------------------------------------------------------------------

void VideoBrowserController::startPolling()
{
    // A new number retires the loop before it. If loop 1 is waiting when a second start makes the
    // number 2, loop 1 compares 1 with 2 and ends, so repeated starts leave one loop running.
    const quint64 generation = ++m_pollGeneration;
    pollPass(generation);
}

void VideoBrowserController::pollPass(quint64 generation)
{
    // The wait begins only after the pass is done, so a slow browser stretches the interval
    // instead of piling up passes. The number is checked after the pass and again after the wait,
    // since a restart can fall into either. The interval is chosen anew each round, so a changed
    // thumbnail setting takes effect by itself.
    refresh([this, generation] {
        if (generation != m_pollGeneration)
            return;
        sleepThen(showThumbnail() ? kThumbnailPollMs : kPlainPollMs, [this, generation] {
            if (generation == m_pollGeneration)
                pollPass(generation);
        });
    });
}

void VideoBrowserController::refresh(std::function<void()> done)
{
    enqueue([this, done](Step finished) {
        runPass([finished, done] {
            // Releasing the queue can start the next waiting operation at once, before done is
            // called. A done callback may therefore find state newer than the pass it belongs to.
            finished();
            if (done)
                done();
        });
    });
}

void VideoBrowserController::runPass(Step finished)
{
    // A hint left by a failed command goes away as soon as a pass starts, before it is known
    // whether there is a video.
    setAutomationHint(std::nullopt);
    const QString script = probeScript(showThumbnail());
    const auto order = std::make_shared<QList<VideoBrowserKind>>(m_automation->browserProbeOrder());
    // The chain refers to itself weakly; the callbacks waiting on the browser keep it alive.
    auto tryNext = std::make_shared<std::function<void(qsizetype)>>();
    *tryNext = [this, script, order, self = std::weak_ptr(tryNext), finished](qsizetype index) {
        // The index walks the probe order and the first browser with a payload wins. With safari
        // not running, index 1 asks chrome; if chrome has no video, index 2 equals the size and
        // the state is reset.
        if (index >= order->size()) {
            resetNoVideo();
            finished();
            return;
        }
        const VideoBrowserKind browser = order->at(index);
        m_automation->isAppRunning(
            browser, [this, browser, script, tryNext = self.lock(), index, finished](bool running) {
                if (!running) {
                    (*tryNext)(index + 1);
                    return;
                }
                probeBrowser(browser, script,
                             [this, browser, tryNext, index, finished](std::optional<VideoProbePayload> payload) {
                                 if (!payload) {
                                     (*tryNext)(index + 1);
                                     return;
                                 }
                                 // Applied before the queue is released, so the next operation
                                 // already sees the new active browser. Anything applyPayload()
                                 // queues waits behind this pass.
                                 applyPayload(*payload, browser);
                                 finished();
                             });
            });
    };
    (*tryNext)(0);
}

void VideoBrowserController::probeBrowser(VideoBrowserKind browser, const QString& script, PayloadCallback done)
{
    if (!m_stickyPictureInPictureEnabled) {
        probeFront(browser, script, done);
        return;
    }
    // Armed: the tab kept in Picture in Picture first, then the remembered tab, then the front tab.
    auto rememberedThenFront = [this, browser, script, done] {
        const auto tab = videoTab(browser);
        // A remembered tab equal to the target has just been asked and gave no video, so the front
        // tab comes next.
        if (!tab || tab == stickyTarget(browser)) {
            probeFront(browser, script, done);
            return;
        }
        probeRememberedTab(browser, script, *tab, done,
                           [this, browser, script, done] { probeFront(browser, script, done); });
    };
    const auto target = stickyTarget(browser);
    if (!target) {
        rememberedThenFront();
        return;
    }
    // A target that gives no payload is not forgotten here. It stays first in line for later
    // passes until sticky mode is disarmed or another target is chosen.
    m_automation->runInBrowserTab(browser, script, *target,
                                  [this, browser, target, done, rememberedThenFront](std::optional<QString> answer) {
                                      if (auto payload = answer ? decodeVideoProbeResult(*answer) : std::nullopt) {
                                          videoTab(browser) = target;
                                          // After a hit only one browser keeps a remembered tab,
                                          // so later steps do not pick up an old one from the
                                          // other.
                                          videoTab(other(browser)).reset();
                                          done(payload);
                                          return;
                                      }
                                      rememberedThenFront();
                                  });
}

void VideoBrowserController::probeFront(VideoBrowserKind browser, const QString& script, PayloadCallback done)
{
    m_automation->runInFrontDocument(browser, script, [this, browser, script, done](std::optional<QString> answer) {
        auto payload = answer ? decodeVideoProbeResult(*answer) : std::nullopt;
        if (!payload) {
            probeRememberedAndScan(browser, script, done);
            return;
        }
        m_automation->locateFrontTab(browser,
                                     [this, browser, payload, done](std::optional<platform::BrowserTabRef> tab) {
                                         // The payload is passed on even if the tab cannot be
                                         // located. The tabs remembered before then stay as they
                                         // were.
                                         if (tab) {
                                             videoTab(browser) = tab;
                                             videoTab(other(browser)).reset();
                                         }
                                         done(payload);
                                     });
    });
}

void VideoBrowserController::probeRememberedAndScan(VideoBrowserKind browser, const QString& script,
                                                    PayloadCallback done)
{
    const auto tab = videoTab(browser);
    // While armed, a remembered tab other than the sticky target was already asked before the front tab.
    const bool askRemembered = tab && (!m_stickyPictureInPictureEnabled || tab == stickyTarget(browser));
    if (!askRemembered) {
        scanForProbe(browser, script, done);
        return;
    }
    probeRememberedTab(browser, script, *tab, done,
                       [this, browser, script, done] { scanForProbe(browser, script, done); });
}

void VideoBrowserController::probeRememberedTab(VideoBrowserKind browser, const QString& script,
                                                const platform::BrowserTabRef& tab, PayloadCallback done,
                                                std::function<void()> otherwise)
{
    // A tab that no longer answers with a video is forgotten before the next place is asked.
    m_automation->runInBrowserTab(
        browser, script, tab, [this, browser, done, otherwise = std::move(otherwise)](std::optional<QString> answer) {
            if (auto payload = answer ? decodeVideoProbeResult(*answer) : std::nullopt) {
                // The tab that answered is already this browser's remembered one, so only the
                // other browser's needs clearing.
                videoTab(other(browser)).reset();
                done(payload);
                return;
            }
            videoTab(browser).reset();
            otherwise();
        });
}

void VideoBrowserController::scanForProbe(VideoBrowserKind browser, const QString& script, PayloadCallback done)
{
    QDateTime& last = lastFullScan(browser);
    // Asking all tabs is costly, so a browser is scanned again only after kFullScanSpacingMs. An
    // invalid time means it has not been scanned yet. Inside the gap the answer is simply none,
    // and the pass moves on to the next browser.
    if (last.isValid() && last.msecsTo(now()) < kFullScanSpacingMs) {
        done(std::nullopt);
        return;
    }
    // Recorded before the scan starts, so a scan that finds nothing also counts towards the
    // spacing.
    last = now();
    m_automation->scanTabsForVideo(browser, script, isPayload,
                                   [this, browser, done](std::optional<platform::BrowserScanHit> hit) {
                                       auto payload = hit ? decodeVideoProbeResult(hit->result) : std::nullopt;
                                       if (!payload) {
                                           done(std::nullopt);
                                           return;
                                       }
                                       videoTab(browser) = hit->tab;
                                       videoTab(other(browser)).reset();
                                       done(payload);
                                   });
}

void VideoBrowserController::showThumbnailFor(const VideoProbePayload& payload)
{
    const QString serviceId = payload.svc.value_or(QString()).trimmed();
    const auto brand = streamingBrandFromRawValue(serviceId);
    // The page's frame is wanted for a service without a brand, or for youtube with live preview
    // on. Another brand shows its poster even if a frame came along, and with neither frame nor
    // brand the picture is cleared.
    const bool wantsFrame =
        payload.th && (!brand || (*brand == VideoStreamingServiceBrand::youtube && preferLivePreview()));
    if (!wantsFrame) {
        // A frame from an earlier probe may still be decoding and would otherwise replace the
        // poster when it arrives.
        m_frameDecoder->cancel();
        setThumbnailImage(brand ? brandPosterImage(*brand) : QImage());
        return;
    }
    // The page's frame is decoded on a worker; the picture shown stays until it is in.
    m_frameDecoder->run([frame = *payload.th]() -> std::optional<QImage> { return decodeFrame(frame); },
                        [this, brand](std::optional<QImage> frame) {
                            // A refused frame arrives as a null image and is treated like a
                            // missing one: the brand's poster, or an empty picture without a
                            // brand.
                            if (frame && !frame->isNull())
                                setThumbnailImage(*frame);
                            else
                                setThumbnailImage(brand ? brandPosterImage(*brand) : QImage());
                        });
}

bool VideoBrowserController::isDecodingThumbnail() const
{
    return m_frameDecoder->isBusy();
}

// Publishes one probe result and then draws the consequences for sticky mode and the music volume.
// It runs inside the queued pass, so it must not wait for other queued work.
void VideoBrowserController::applyPayload(const VideoProbePayload& payload, VideoBrowserKind browser)
{
    setPageTitle(payload.t.isEmpty() ? QStringLiteral("Video") : payload.t);
    setIsPlaying(payload.p);
    setCurrentTimeSeconds(payload.c);
    setDurationSeconds(payload.d);
    setActiveBrowser(browser);
    setAutomationHint(std::nullopt);
    if (showThumbnail()) {
        showThumbnailFor(payload);
    } else {
        m_frameDecoder->cancel();
        setThumbnailImage(QImage());
    }

    // The order from here on matters. The last Picture in Picture moment is recorded before the
    // close test reads it, the prior flag is read before it is overwritten, and automatic re-entry
    // comes last because it depends on all of these.
    setIsPictureInPictureActive(payload.pip);
    if (payload.pip) {
        m_lastWallClockWhenPipTrue = now();
        m_lastCurrentTimeWhenPipTrue = payload.c;
        m_stickyPiPAutoReentrySuspendedUntil.reset();
    } else if (m_priorProbeReportedPip && m_stickyPictureInPictureEnabled) {
        // Reached only on the first probe after Picture in Picture ended, as the prior flag is
        // then false for the next one. The pause in re-entry is thus set once per exit and not
        // extended by later probes.
        m_stickyPiPAutoReentrySuspendedUntil = now().addMSecs(kReentrySuspensionMs);
    }
    checkUserClosedPictureInPicture(payload);
    m_priorProbeReportedPip = payload.pip;

    updateMusicDucking(payload.p);
    autoReenterPictureInPictureIfNeeded();
}

void VideoBrowserController::resetNoVideo()
{
    setPageTitle(std::nullopt);
    m_frameDecoder->cancel();
    setThumbnailImage(QImage());
    setIsPlaying(false);
    setCurrentTimeSeconds(0);
    setDurationSeconds(0);
    setActiveBrowser(std::nullopt);
    setIsPictureInPictureActive(false);
    m_safariVideoTabRef.reset();
    m_chromeVideoTabRef.reset();
    m_priorProbeReportedPip = false;
    m_lastWallClockWhenPipTrue.reset();
    m_lastCurrentTimeWhenPipTrue.reset();
    m_stickyPiPAutoReentrySuspendedUntil.reset();
    // While sticky mode is armed the targets survive a pass without a video, so the next pass asks
    // that tab first again. Otherwise they are forgotten along with the remembered tabs.
    if (!m_stickyPictureInPictureEnabled) {
        m_safariStickyPipTargetRef.reset();
        m_chromeStickyPipTargetRef.reset();
    }
    restoreMusicVolume();
}

// --- Commands ------------------------------------------------------------------------------------------

void VideoBrowserController::runPageCommand(const QString& script, std::function<void(std::optional<QString>)> done)
{
    enqueue([this, script, done](Step finished) {
        QList<VideoBrowserKind> order = m_automation->browserProbeOrder();
        // The browser that last had the video goes first: safari, chrome becomes chrome, safari
        // when chrome is active.
        if (m_activeBrowser) {
            order.removeAll(*m_activeBrowser);
            order.prepend(*m_activeBrowser);
        }
        auto tryNext = std::make_shared<std::function<void(qsizetype)>>();
        *tryNext = [this, script, order, self = std::weak_ptr(tryNext), finished, done](qsizetype index) {
            if (index >= order.size()) {
                // No page took the command. The hint stays until the next pass starts, and done is
                // still called, with no answer, so the callers' follow-up refresh takes place
                // either way.
                setAutomationHint(automationHintText());
                finished();
                done(std::nullopt);
                return;
            }
            const VideoBrowserKind browser = order.at(index);
            m_automation->isAppRunning(
                browser, [this, browser, script, tryNext = self.lock(), index, finished, done](bool running) {
                    if (!running) {
                        (*tryNext)(index + 1);
                        return;
                    }
                    commandInBrowser(browser, script,
                                     [this, browser, tryNext, index, finished, done](std::optional<QString> answer) {
                                         if (!accepted(answer)) {
                                             (*tryNext)(index + 1);
                                             return;
                                         }
                                         setActiveBrowser(browser);
                                         finished();
                                         done(answer);
                                     });
                });
        };
        (*tryNext)(0);
    });
}

// Tries the known tabs before searching: the sticky target while armed, then the remembered tab
// unless it is the same one. A tab that refuses a command is not forgotten here; that is left to
// the probes.
void VideoBrowserController::commandInBrowser(VideoBrowserKind browser, const QString& script, AnswerCallback done)
{
    QList<platform::BrowserTabRef> candidates;
    if (m_stickyPictureInPictureEnabled && stickyTarget(browser))
        candidates.append(*stickyTarget(browser));
    if (videoTab(browser) && !candidates.contains(*videoTab(browser)))
        candidates.append(*videoTab(browser));
    auto tryNext = std::make_shared<std::function<void(qsizetype)>>();
    *tryNext = [this, browser, script, candidates, self = std::weak_ptr(tryNext), done](qsizetype index) {
        if (index >= candidates.size()) {
            commandFrontAndScan(browser, script, done);
            return;
        }
        const platform::BrowserTabRef tab = candidates.at(index);
        m_automation->runInBrowserTab(
            browser, script, tab,
            [this, browser, tab, tryNext = self.lock(), index, done](std::optional<QString> answer) {
                if (accepted(answer)) {
                    videoTab(browser) = tab;
                    done(answer);
                    return;
                }
                (*tryNext)(index + 1);
            });
    };
    (*tryNext)(0);
}

void VideoBrowserController::commandFrontAndScan(VideoBrowserKind browser, const QString& script, AnswerCallback done)
{
    m_automation->runInFrontDocument(browser, script, [this, browser, script, done](std::optional<QString> answer) {
        if (accepted(answer)) {
            m_automation->locateFrontTab(browser,
                                         [this, browser, answer, done](std::optional<platform::BrowserTabRef> tab) {
                                             if (tab)
                                                 videoTab(browser) = tab;
                                             done(answer);
                                         });
            return;
        }
        QDateTime& last = lastFullScan(browser);
        if (last.isValid() && last.msecsTo(now()) < kFullScanSpacingMs) {
            done(std::nullopt);
            return;
        }
        last = now();
        // The scan runs the probe script, and only the tab it finds gets the command. Scanning
        // with the command itself would run it in tab after tab, and isPayload() would not
        // recognise its answer.
        m_automation->scanTabsForVideo(browser, probeScript(false), isPayload,
                                       [this, browser, script, done](std::optional<platform::BrowserScanHit> hit) {
                                           if (!hit) {
                                               done(std::nullopt);
                                               return;
                                           }
                                           videoTab(browser) = hit->tab;
                                           videoTab(other(browser)).reset();
                                           m_automation->runInBrowserTab(
                                               browser, script, hit->tab, [done](std::optional<QString> commandAnswer) {
                                                   done(accepted(commandAnswer) ? commandAnswer : std::nullopt);
                                               });
                                       });
    });
}

void VideoBrowserController::togglePlayPause()
{
    // The new state shows at once; the page's own answer follows with the probe.
    m_isPlaying = !m_isPlaying;
    emit isPlayingChanged();
    // The follow-up also runs when no page took the command, so a state flipped for nothing is
    // corrected by the next probe.
    runPageCommand(videoToggleScript(),
                   [this](std::optional<QString>) { sleepThen(kPlayPauseFollowUpMs, [this] { refresh(); }); });
}

void VideoBrowserController::seekBackward()
{
    // Without a store the step is 10 seconds. The sign gives the direction: a setting of 15 builds
    // a script for -15 here and for 15 in seekForward().
    const int step = m_services.store ? int(videoSettings::seekSeconds.get(*m_services.store)) : 10;
    runPageCommand(buildSeekScript(-step),
                   [this](std::optional<QString>) { sleepThen(kSeekFollowUpMs, [this] { refresh(); }); });
}

void VideoBrowserController::seekForward()
{
    const int step = m_services.store ? int(videoSettings::seekSeconds.get(*m_services.store)) : 10;
    runPageCommand(buildSeekScript(step),
                   [this](std::optional<QString>) { sleepThen(kSeekFollowUpMs, [this] { refresh(); }); });
}

void VideoBrowserController::playNextEpisode()
{
    runPageCommand(videoNextEpisodeScript(), [this](std::optional<QString> answer) {
        auto followUp = [this] { sleepThen(kNextEpisodeFollowUpMs, [this] { refresh(); }); };
        // Only the answer "clicked" skips the key press. A missing answer becomes an empty string
        // and so takes the key path as well. On both paths followUp runs once.
        if (platform::unquoteScriptResult(answer.value_or(QString())) == QLatin1String("clicked")) {
            followUp();
            return;
        }
        sendNextEpisodeKeystroke(followUp);
    });
}

void VideoBrowserController::sendNextEpisodeKeystroke(Step done)
{
    // The key goes to the video's own tab as a trusted key press: nothing is raised, so nothing has to
    // be handed back, and no other page can receive it.
    enqueue([this, done](Step finished) {
        // The Picture in Picture target is preferred to the remembered tab, since the remembered
        // one can have moved to another video.
        auto tabOf = [this](VideoBrowserKind browser) {
            return stickyTarget(browser) ? stickyTarget(browser) : videoTab(browser);
        };
        // Each path below has to reach this exactly once, because it both frees the queue and
        // starts the follow-up refresh.
        auto end = [finished, done] {
            finished();
            done();
        };
        // Used when the active browser is unknown, has no tab, is not running or did not take the
        // key. It starts over with safari and turns to chrome only if safari has no tab or is not
        // running.
        auto fallback = [this, tabOf, end] {
            auto tryBrowser = [this, tabOf, end](VideoBrowserKind browser, std::function<void()> otherwise) {
                const auto tab = tabOf(browser);
                if (!tab) {
                    otherwise();
                    return;
                }
                m_automation->isAppRunning(browser, [this, browser, tab, end, otherwise](bool running) {
                    if (!running) {
                        otherwise();
                        return;
                    }
                    // The result is not looked at: once a key press has been tried in the
                    // fallback, the operation ends.
                    m_automation->sendNextEpisodeKeystroke(browser, *tab, [end](bool) { end(); });
                });
            };
            tryBrowser(VideoBrowserKind::safari, [tryBrowser, end] { tryBrowser(VideoBrowserKind::chrome, end); });
        };
        const auto browser = m_activeBrowser;
        const auto tab = browser ? tabOf(*browser) : std::nullopt;
        if (!browser || !tab) {
            fallback();
            return;
        }
        m_automation->isAppRunning(*browser, [this, browser, tab, end, fallback](bool running) {
            if (!running) {
                fallback();
                return;
            }
            m_automation->sendNextEpisodeKeystroke(*browser, *tab, [end, fallback](bool sent) {
                if (sent)
                    end();
                else
                    fallback();
            });
        });
    });
}

void VideoBrowserController::togglePictureInPicture()
{
    const bool wasActive = m_isPictureInPictureActive;
    // Holds off automatic re-entry from the click until the follow-up refresh is done. A poll in
    // between could otherwise see armed mode without Picture in Picture and send a second enter
    // command.
    m_stickyPiPManualToggleInProgress = true;
    if (wasActive) {
        runPageCommand(videoExitPictureInPictureScript(), [this](std::optional<QString>) {
            // Happens whatever the page answered. If the mode stayed armed, a later pass would
            // find the video inline and put it back into Picture in Picture.
            disarmStickyPictureInPicture();
            sleepThen(kPictureInPictureFollowUpMs,
                      [this] { refresh([this] { m_stickyPiPManualToggleInProgress = false; }); });
        });
        return;
    }
    runPageCommand(videoEnterPictureInPictureScript(), [this](std::optional<QString>) {
        setStickyPictureInPictureEnabled(true);
        sleepThen(kPictureInPictureFollowUpMs, [this] {
            refresh([this] {
                // Chosen only after the refresh, because that probe sets the active browser and
                // the remembered tab from which the target is taken. The manual flag falls last,
                // once the target is settled.
                rememberStickyPictureInPictureTarget([this] { m_stickyPiPManualToggleInProgress = false; });
            });
        });
    });
}

void VideoBrowserController::rememberStickyPictureInPictureTarget(Step done)
{
    // With no active browser the remembered tabs decide, safari before chrome. If there is none
    // either, the targets stay as they are.
    if (!m_activeBrowser) {
        if (m_safariVideoTabRef) {
            m_safariStickyPipTargetRef = m_safariVideoTabRef;
            m_chromeStickyPipTargetRef.reset();
        } else if (m_chromeVideoTabRef) {
            m_chromeStickyPipTargetRef = m_chromeVideoTabRef;
            m_safariStickyPipTargetRef.reset();
        }
        done();
        return;
    }
    const VideoBrowserKind browser = *m_activeBrowser;
    // At most one browser holds a target, so choosing one here drops the other's.
    stickyTarget(other(browser)).reset();
    if (videoTab(browser)) {
        stickyTarget(browser) = videoTab(browser);
        done();
        return;
    }
    enqueue([this, browser, done](Step finished) {
        // The last resort when the browser is known but its tab is not. This scan neither checks
        // nor records the scan spacing. Without a hit there is no target, though the mode stays
        // armed.
        m_automation->scanTabsForVideo(browser, probeScript(false), isPayload,
                                       [this, browser, finished, done](std::optional<platform::BrowserScanHit> hit) {
                                           if (hit) {
                                               videoTab(browser) = hit->tab;
                                               stickyTarget(browser) = hit->tab;
                                           }
                                           finished();
                                           done();
                                       });
    });
}

// Clears the whole sticky state, including the times it is judged by, so arming again later starts
// afresh. When the close test calls it during applyPayload(), the re-entry step that follows finds
// the mode off and does nothing.
void VideoBrowserController::disarmStickyPictureInPicture()
{
    setStickyPictureInPictureEnabled(false);
    m_safariStickyPipTargetRef.reset();
    m_chromeStickyPipTargetRef.reset();
    m_lastStickyPiPAutoAttempt.reset();
    m_stickyPiPAutoReentrySuspendedUntil.reset();
    m_lastWallClockWhenPipTrue.reset();
    m_lastCurrentTimeWhenPipTrue.reset();
    m_priorProbeReportedPip = false;
}

void VideoBrowserController::checkUserClosedPictureInPicture(const VideoProbePayload& payload)
{
    // The test needs a playing video that was seen in Picture in Picture earlier and is not there
    // now. A paused one proves nothing, since its position stands still either way.
    if (!m_stickyPictureInPictureEnabled || payload.pip || !payload.p || !m_lastWallClockWhenPipTrue
        || !m_lastCurrentTimeWhenPipTrue)
        return;
    const double elapsed = m_lastWallClockWhenPipTrue->msecsTo(now()) / 1000.0;
    // Too little time has passed to tell normal playback from a jump. The recorded moment is kept,
    // so a later probe repeats the test over a longer span.
    if (elapsed < kCloseTestMinimumMs / 1000.0)
        return;
    // Example: last seen at 100 s, with 6.4 s gone by and the minimum reached. The upper limit is
    // 100 + 6 + 4 = 110, so 98 to 110 disarms, except 100 itself. Positions 97 and 111 keep the
    // mode armed.
    const int last = *m_lastCurrentTimeWhenPipTrue;
    const int current = payload.c;
    // Time that moved on about as far as the clock did means playback went on inline: the user closed it.
    // A frozen position, a jump back or a leap ahead (an episode boundary) keeps it armed.
    if (current != last && current >= last - 2 && current >= 0 && current <= last + int(std::floor(elapsed)) + 4)
        disarmStickyPictureInPicture();
}

void VideoBrowserController::autoReenterPictureInPictureIfNeeded()
{
    // The first two conditions say whether re-entry is allowed, the other two whether there is a
    // reason for it: a video that plays outside Picture in Picture.
    if (m_stickyPiPManualToggleInProgress || !m_stickyPictureInPictureEnabled || !m_isPlaying
        || m_isPictureInPictureActive)
        return;
    const QDateTime current = now();
    if (m_stickyPiPAutoReentrySuspendedUntil && current < *m_stickyPiPAutoReentrySuspendedUntil)
        return;
    if (m_lastStickyPiPAutoAttempt && m_lastStickyPiPAutoAttempt->msecsTo(current) < kReentryGapMs)
        return;
    // Must be set before the refresh below. That pass ends in applyPayload(), which comes back
    // here, and without the new time it could queue another attempt straight away.
    m_lastStickyPiPAutoAttempt = current;
    // Called from inside a running pass, so this refresh waits behind it. The enter command
    // follows only after the fresh probe, so it goes to the browser and tab found last.
    refresh([this] {
        runPageCommand(videoEnterPictureInPictureScript(),
                       [this](std::optional<QString>) { sleepThen(kReentryFollowUpMs, [this] { refresh(); }); });
    });
}

// --- Music ducking -------------------------------------------------------------------------------------

void VideoBrowserController::updateMusicDucking(bool videoIsPlaying)
{
    const bool enabled = m_services.store && videoSettings::musicDuckingEnabled.get(*m_services.store);
    if (!videoIsPlaying || !enabled) {
        restoreMusicVolume();
        return;
    }
    MusicController* music = m_services.music;
    if (!music || !music->isMusicAppRunning())
        return;
    // Clamped as a 64-bit number before the conversion to int, so an outsized setting cannot wrap
    // around: 150 becomes 100 and -5 becomes 0.
    const int target = int(std::clamp<qint64>(videoSettings::musicDuckingVolume.get(*m_services.store), 0, 100));
    // The original volume is read only once per ducking; a second reading would save the lowered
    // value. With the player at 70 and a target of 20, 70 is saved and 20 set. Changing the
    // setting to 30 sets 30, and restoring still gives 70.
    if (!m_musicVolumeBeforeDuck) {
        const auto volume = music->readMusicVolume();
        // If the volume cannot be read there would be nothing to go back to, so the player is not
        // lowered.
        if (!volume)
            return;
        m_musicVolumeBeforeDuck = volume;
    } else if (m_lastAppliedDuckingVolume == target) {
        // Probes come again and again, and the target is sent only when it differs from the last
        // one applied.
        return;
    }
    m_lastAppliedDuckingVolume = target;
    music->setMusicVolume(target);
}

void VideoBrowserController::restoreMusicVolume(bool waitForReply)
{
    // A saved volume is the only sign that the player was lowered. Without one this does nothing,
    // so it can be called on each pass without a playing video.
    if (!m_musicVolumeBeforeDuck)
        return;
    // A player the user has quit is left alone: addressing it must not bring it back.
    if (m_services.music && m_services.music->isMusicAppRunning())
        m_services.music->setMusicVolume(*m_musicVolumeBeforeDuck, waitForReply);
    // Forgotten even when the player is not running, so the next ducking reads a current volume
    // instead of an old one.
    m_musicVolumeBeforeDuck.reset();
    m_lastAppliedDuckingVolume.reset();
}

// --- Setters -------------------------------------------------------------------------------------------

template <typename T>
void VideoBrowserController::assign(T& field, const T& value, void (VideoBrowserController::*changed)())
{
    // Passes often report what is already known; without this test they would emit a signal each
    // time.
    if (field == value)
        return;
    // Stored before the signal goes out, so a slot that reads the getter finds the new value.
    field = value;
    emit(this->*changed)();
}

void VideoBrowserController::setIsPlaying(bool value)
{
    assign(m_isPlaying, value, &VideoBrowserController::isPlayingChanged);
}

void VideoBrowserController::setPageTitle(const std::optional<QString>& value)
{
    assign(m_pageTitle, value, &VideoBrowserController::pageTitleChanged);
}

void VideoBrowserController::setThumbnailImage(const QImage& value)
{
    // Images compare by identity: a new frame is a change even when it looks the same.
    if ((m_thumbnailImage.isNull() && value.isNull()) || m_thumbnailImage.cacheKey() == value.cacheKey())
        return;
    // Two null images count as equal, which keeps repeated clearing from emitting.
    m_thumbnailImage = value;
    emit thumbnailImageChanged();
}

void VideoBrowserController::setCurrentTimeSeconds(int value)
{
    assign(m_currentTimeSeconds, value, &VideoBrowserController::currentTimeSecondsChanged);
}

void VideoBrowserController::setDurationSeconds(int value)
{
    assign(m_durationSeconds, value, &VideoBrowserController::durationSecondsChanged);
}

void VideoBrowserController::setActiveBrowser(std::optional<VideoBrowserKind> value)
{
    assign(m_activeBrowser, value, &VideoBrowserController::activeBrowserChanged);
}

void VideoBrowserController::setAutomationHint(const std::optional<QString>& value)
{
    assign(m_automationHint, value, &VideoBrowserController::automationHintChanged);
}

void VideoBrowserController::setIsPictureInPictureActive(bool value)
{
    assign(m_isPictureInPictureActive, value, &VideoBrowserController::isPictureInPictureActiveChanged);
}

void VideoBrowserController::setStickyPictureInPictureEnabled(bool value)
{
    assign(m_stickyPictureInPictureEnabled, value, &VideoBrowserController::stickyPictureInPictureEnabledChanged);
}

} // namespace tessarine::widgets::media

#include "moc_VideoBrowserController.cpp"
