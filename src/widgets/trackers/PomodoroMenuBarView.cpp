/*
 * Shows the focus timer as a row in the strip: an icon, the cycle row, the time left and a play
 * button. Signals from the manager and changes to the settings lead to refresh(), which reads
 * everything again instead of tracking what changed. It ends in refreshSymbols(), which also runs
 * alone when the palette changes. Input goes the other way: clicks call the manager, whose signals
 * then bring the view up to date. A waiting phase-end alert takes precedence over starting and
 * pausing.
 */
#include "widgets/trackers/PomodoroMenuBarView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/MenuBarTimeText.h"
#include "widgets/trackers/PomodoroCycleRow.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <cmath>

namespace tessarine::widgets::trackers {

using settings::WidgetSettingsStore;

PomodoroMenuBarView::PomodoroMenuBarView(PomodoroManager& manager, WidgetSettingsStore& store, bool preview,
                                         QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_preview(preview)
{
    setObjectName(QStringLiteral("pomodoroMenuBarView"));
    auto* layout = makeStripItemRow(this);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("pomodoroIcon"));
    m_cycleRow = new PomodoroCycleRow(manager, store, {6, 1, 3, QSize(40, 6)}, this);
    m_time = new strip::MenuBarTimeText(QString(), this);
    m_play = new QToolButton(this);
    m_play->setObjectName(QStringLiteral("pomodoroPlayButton"));
    m_play->setAutoRaise(true);
    m_play->setFocusPolicy(Qt::NoFocus);
    m_play->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    connect(m_play, &QToolButton::clicked, this, [this] {
        // While the alert waits the time left is normally 0, where start() does nothing, so the
        // button leads the user to the question instead.
        if (m_manager.isPhaseEndAlertShown())
            m_manager.bringPhaseEndAlertForward();
        else
            m_manager.isRunning() ? m_manager.pause() : m_manager.start();
    });
    // The casts give the list one element type, since the four widgets have different classes. The
    // order here is the order in the row.
    for (QWidget* child : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_cycleRow),
                           static_cast<QWidget*>(m_time), static_cast<QWidget*>(m_play)})
        layout->addWidget(child, 0, Qt::AlignVCenter);

    connect(&m_manager, &PomodoroManager::timeRemainingChanged, this, &PomodoroMenuBarView::refresh);
    connect(&m_manager, &PomodoroManager::isRunningChanged, this, &PomodoroMenuBarView::refresh);
    connect(&m_manager, &PomodoroManager::isPhaseEndAlertShownChanged, this, &PomodoroMenuBarView::refresh);
    connect(&m_store, &WidgetSettingsStore::tessarineMenuBarScaleChanged, this, &PomodoroMenuBarView::refresh);
    for (const auto* setting : {&trackerSettings::pomodoroShowIcon, &trackerSettings::pomodoroShowPlayButton,
                                &trackerSettings::pomodoroShowFillBar, &trackerSettings::pomodoroShowTime})
        setting->onChange(m_store, this, [this] { refresh(); });
    // A stopped timer shows a new length at once; the preview leaves the timer alone.
    if (!m_preview) {
        for (const auto* length : {&trackerSettings::pomodoroWorkMinutes, &trackerSettings::pomodoroBreakMinutes,
                                   &trackerSettings::pomodoroLongBreakMinutes})
            length->onChange(m_store, &m_manager, [this] { m_manager.syncDurationIfIdle(); });
        trackerSettings::pomodoroLongBreakAfterCycles.onChange(m_store, &m_manager,
                                                               [this] { m_manager.syncDurationIfIdle(); });
    }
    // The signals report only later changes, so the first texts, sizes and visibilities are filled
    // in here.
    refresh();
}

// The preview ignores the strip's scale setting and is drawn at 1.
double PomodoroMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

void PomodoroMenuBarView::refresh()
{
    const bool showFillBar = trackerSettings::pomodoroShowFillBar.get(m_store);
    m_icon->setVisible(trackerSettings::pomodoroShowIcon.get(m_store));
    m_cycleRow->setVisible(showFillBar);
    // The time can be hidden only while the fill bar is shown. With both settings off it still
    // appears, so the item does not lose its reading of the timer.
    m_time->setVisible(!showFillBar || trackerSettings::pomodoroShowTime.get(m_store));
    m_play->setVisible(trackerSettings::pomodoroShowPlayButton.get(m_store));
    setStripTextSize(m_time, scale());
    m_time->setText(m_manager.formattedTime(PomodoroManager::TimeFormat::unpadded));
    // At 0:00 the timer waits for an answer the user may not see (a notification held back).
    setToolTip(!m_preview && m_manager.isPhaseEndAlertShown() ? kQuestionWaitsToolTip : QString());
    refreshSymbols();
}

void PomodoroMenuBarView::refreshSymbols()
{
    // The side is 17 at scale 1 and rounds to the nearest whole number: 1.5 gives 25.5 and so 26.
    // The lower limit of 1 keeps a very small scale from producing an empty icon.
    const int side = std::max(1, int(std::lround(17 * scale())));
    const QColor label = palette().color(QPalette::WindowText);
    const qreal dpr = devicePixelRatioF();
    setStripSymbol(m_icon, QStringLiteral("hourglass"), scale(), palette().color(QPalette::WindowText));
    // The symbol and the accessible name describe what a click will do, not the present state: a
    // running timer shows pause.
    const QString play = m_manager.isRunning() ? QStringLiteral("pause.circle") : QStringLiteral("play.circle");
    m_play->setAccessibleName(m_manager.isRunning() ? QStringLiteral("Pause") : QStringLiteral("Start"));
    m_play->setProperty("symbol", play);
    platform::setSymbolIcon(m_play, play, side, label, dpr);
    m_play->setIconSize({side, side});
    m_play->setFixedSize(side, side);
}

void PomodoroMenuBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The symbols are drawn in the palette's text colour, so a change of theme leaves them in the
    // old colour until they are drawn again.
    if (event->type() == QEvent::PaletteChange)
        refreshSymbols();
}

void PomodoroMenuBarView::mousePressEvent(QMouseEvent* event)
{
    // The menu opens on the press, in the preview as well.
    if (event->button() == Qt::RightButton) {
        openContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Checked before the play-button setting, so a press on the item brings the question forward
    // even when the button is shown.
    if (!m_preview && m_manager.isPhaseEndAlertShown()) {
        m_manager.bringPhaseEndAlertForward();
        return;
    }
    // With the play button shown, it is the only control that starts and pauses.
    if (m_preview || trackerSettings::pomodoroShowPlayButton.get(m_store))
        return;
    m_manager.isRunning() ? m_manager.pause() : m_manager.start();
}

// Opens the menu of phases and returns while it is still showing, because popup() does not wait as
// exec() would. The menu deletes itself on closing, so a caller may use the pointer only until
// then.
QMenu* PomodoroMenuBarView::openContextMenu(const QPoint& globalPosition)
{
    // Closes a menu left from an earlier call, so that two are not open together.
    if (m_menu)
        m_menu->close();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pomodoroContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSection(QStringLiteral("Set to"));
    // The actions call the manager directly, and the view follows through its signals. Each of the
    // three phase entries leaves the timer paused at that phase's full length.
    menu->addAction(QStringLiteral("Work"), &m_manager, &PomodoroManager::switchToWork);
    menu->addAction(QStringLiteral("Break"), &m_manager, &PomodoroManager::switchToBreak);
    menu->addAction(QStringLiteral("Long break"), &m_manager, &PomodoroManager::switchToLongBreak);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Reset"), &m_manager, &PomodoroManager::reset);
    m_menu = menu;
    menu->popup(globalPosition);
    return menu;
}

} // namespace tessarine::widgets::trackers

#include "moc_PomodoroMenuBarView.cpp"
