/*
 * Lays a translucent colour over the desktop of each screen while a focus phase runs, and fades it
 * in, out and between phases. The controller decides whether panels exist: once start() has
 * connected it, running changes, timer ticks and cleared() signals lead to update(), which builds,
 * keeps or removes the whole set. Each panel holds one view, which listens to the phase source and
 * the settings itself and animates towards its own target. On a pause the two meet through
 * cleared(): panels stay until their views have faded to nothing.
 */
#include "desktop/DesktopTint.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/FocusPhaseSource.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDesktopTint, "tessarine.desktoptint", QtInfoMsg)

namespace tessarine::desktop {

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

} // namespace

// The long-break flag counts only during a break. A stopped phase keeps its colour and only loses
// opacity: work at a tint alpha of 0.3 gives the work colour with 0.3 while running and the same
// colour with 0.0 when paused, so the fade-out does not shift in hue.
DesktopTintTarget DesktopTintTarget::make(bool isRunning, bool isBreak, bool isLongBreak, const QColor& work,
                                          const QColor& shortBreak, const QColor& longBreak, double tintAlpha)
{
    QColor color = isBreak ? (isLongBreak ? longBreak : shortBreak) : work;
    // Drops any alpha stored in the chosen colour, so the strength comes from the opacity alone.
    color.setAlphaF(1.0f);
    return {color, isRunning ? tintAlpha : 0.0};
}

// --- DesktopTintView ----------------------------------------------------------------------------

DesktopTintView::DesktopTintView(strip::FocusPhaseSource& manager, settings::WidgetSettingsStore& store,
                                 QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    m_target = computeTarget();
    // Starts from the target's own hue at zero alpha, so the first fade changes only the opacity.
    m_current = withOpacity(m_target.color, 0);

    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_current = value.value<QColor>();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_current.alpha() == 0)
            emit cleared();
    });
    // A view built during a running phase has missed the change signal, so it starts its fade-in
    // here.
    if (m_target.opacity > 0) {
        m_animation.setDuration(kRunningFadeMs);
        m_animation.setStartValue(m_current);
        m_animation.setEndValue(withOpacity(m_target.color, m_target.opacity));
        m_animation.start();
    }

    using strip::FocusPhaseSource;
    connect(&manager, &FocusPhaseSource::isRunningChanged, this, [this] { follow(Cause::running); });
    connect(&manager, &FocusPhaseSource::isBreakChanged, this, [this] { follow(Cause::phase); });
    connect(&manager, &FocusPhaseSource::isLongBreakChanged, this, [this] { follow(Cause::phase); });
    using settings::WidgetSettingsStore;
    for (auto signal :
         {&WidgetSettingsStore::pomodoroTintAlphaChanged, &WidgetSettingsStore::pomodoroWorkTintColorChanged,
          &WidgetSettingsStore::pomodoroBreakTintColorChanged, &WidgetSettingsStore::pomodoroLongBreakTintColorChanged})
        connect(&store, signal, this, [this] { follow(Cause::setting); });
}

DesktopTintTarget DesktopTintView::computeTarget() const
{
    return DesktopTintTarget::make(m_manager.isRunning(), m_manager.isBreak(), m_manager.isLongBreak(),
                                   m_store.pomodoroWorkTintColor(), m_store.pomodoroBreakTintColor(),
                                   m_store.pomodoroLongBreakTintColor(), m_store.pomodoroTintAlpha());
}

// Recomputes the target and moves to it, at once for a setting and by a fade for the rest.
void DesktopTintView::follow(Cause cause)
{
    const DesktopTintTarget next = computeTarget();
    // Signals that leave the target alone must not restart a fade, for example a new break colour
    // during work, or the second of two phase signals.
    if (next == m_target)
        return;
    m_target = next;
    const QColor end = withOpacity(next.color, next.opacity);
    // The animation is stopped first, or its next step would overwrite the new colour. No fade
    // ends here, so cleared() has to be emitted by hand.
    if (cause == Cause::setting) {
        m_animation.stop();
        m_current = end;
        update();
        if (m_current.alpha() == 0)
            emit cleared();
        return;
    }
    // A fade already under way continues from where it is, so a quick pause and restart never jumps.
    m_animation.stop();
    m_animation.setDuration(cause == Cause::phase ? kPhaseFadeMs : kRunningFadeMs);
    m_animation.setStartValue(m_current);
    m_animation.setEndValue(end);
    m_animation.start();
}

void DesktopTintView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces the pixels, alpha included, instead of blending over them, so the
    // window is exactly as opaque as the current colour.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), m_current);
}

// --- DesktopTintController ----------------------------------------------------------------------

DesktopTintController::DesktopTintController(settings::WidgetSettingsStore& store, strip::FocusPhaseSource& manager,
                                             Options options, QObject* parent)
    : QObject(parent), m_store(store), m_manager(manager), m_options(std::move(options))
{
    m_updateTimer.setInterval(kUpdateIntervalMs);
    // Each tick runs the update after the timer's own work has returned.
    connect(&m_updateTimer, &QTimer::timeout, this,
            [this] { QTimer::singleShot(0, this, &DesktopTintController::update); });
}

// The panels have no parent widget, so they are not deleted along with the controller by
// ownership.
DesktopTintController::~DesktopTintController()
{
    removePanels();
}

DesktopTintController& DesktopTintController::shared()
{
    // Never deleted, so the destructor does not touch widgets during program exit.
    static auto* instance =
        new DesktopTintController(settings::WidgetSettingsStore::shared(), strip::FocusPhaseSource::program(),
                                  Options{&DesktopLayerPanel::compositorActive});
    return *instance;
}

void DesktopTintController::start()
{
    // Has no effect while the setting is off; the second test keeps the signals from being
    // connected twice.
    if (!m_store.pomodoroDesktopTint() || m_following)
        return;
    m_following = true;
    m_followers.push_back(connect(&m_store, &settings::WidgetSettingsStore::pomodoroDesktopTintChanged, this,
                                  &DesktopTintController::update));
    m_followers.push_back(
        connect(&m_manager, &strip::FocusPhaseSource::isRunningChanged, this, &DesktopTintController::followPhase));
    // Picks up a phase that is already running, since the signal reports only changes.
    followPhase();
}

void DesktopTintController::followPhase()
{
    if (m_following && m_manager.isRunning())
        m_updateTimer.start();
    else
        m_updateTimer.stop();
    update();
}

// Can be called at any time and repeatedly. Switching the setting off removes the panels without a
// fade, while a pause keeps them as long as a view still shows colour.
void DesktopTintController::update()
{
    if (!m_store.pomodoroDesktopTint()) {
        removePanels();
        return;
    }
    const bool fading =
        std::any_of(m_views.begin(), m_views.end(), [](const auto& view) { return view && !view->isClear(); });
    if (!m_manager.isRunning() && !fading) {
        removePanels();
        return;
    }
    if (m_panels.empty())
        buildPanels();
    // Leaves visible panels where they are and brings back one that was hidden.
    for (const auto& panel : m_panels) {
        if (panel)
            panel->orderBack();
    }
}

void DesktopTintController::stop()
{
    m_updateTimer.stop();
    for (const auto& connection : m_followers)
        disconnect(connection);
    m_followers.clear();
    // Lets a later start() connect again.
    m_following = false;
    removePanels();
}

void DesktopTintController::buildPanels()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    // Returning with no panels leaves the list empty, so the next update() tries again and the
    // tint appears once a compositor runs. An unset function skips the check.
    if (m_options.translucencyAvailable && !m_options.translucencyAvailable()) {
        if (!m_warnedNoCompositor) {
            qCInfo(lcDesktopTint) << "No compositing manager runs; the desktop tint stays off";
            // Logged once per controller, as the check can repeat on each tick.
            m_warnedNoCompositor = true;
        }
        return;
    }
    for (QScreen* screen : screens) {
        auto* panel = new DesktopLayerPanel(screen->geometry());
        panel->setObjectName(QStringLiteral("desktopTintPanel"));
        // A window of the program like the others: a screen reader lists it by what it is.
        panel->setWindowTitle(QStringLiteral("Desktop tint"));
        // Has to be set before the panel is first shown, because the native window takes its alpha
        // channel at creation.
        panel->setAttribute(Qt::WA_TranslucentBackground);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        auto* view = new DesktopTintView(m_manager, m_store, panel);
        // Once the tint has faded out, the panels go.
        connect(view, &DesktopTintView::cleared, this,
                [this] { QTimer::singleShot(0, this, &DesktopTintController::update); });
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        m_views.emplace_back(view);
        m_panels.emplace_back(panel);
        panel->orderBack();
    }
}

// Hides at once but deletes later, so pending work on a panel can finish. The lists are emptied
// straight away, which lets the next update() build a fresh set.
void DesktopTintController::removePanels()
{
    for (const auto& panel : m_panels) {
        if (panel) {
            panel->orderOut();
            panel->deleteLater();
        }
    }
    m_panels.clear();
    m_views.clear();
}

} // namespace tessarine::desktop

#include "moc_DesktopTint.cpp"
