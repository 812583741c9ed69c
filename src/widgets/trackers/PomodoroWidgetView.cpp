/*
 * Shows the focus timer in full and lets the user start, pause and reset it. The view holds no
 * timer state of its own: clicks call the manager, the manager's signals run refresh, and refresh
 * reads the manager and the display settings again and sets every changing part at once.
 * Start/Pause can come from the play button or, while that button is hidden, from a click on the
 * view.
 */
#include "widgets/trackers/PomodoroWidgetView.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/PomodoroCycleRow.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

using settings::WidgetSettingsStore;

namespace {

QPushButton* makeButton(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFont(textStyleFont(TextStyle::subheadline));
    return button;
}

} // namespace

PomodoroWidgetView::PomodoroWidgetView(PomodoroManager& manager, WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("pomodoroWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    m_cycleRow = new PomodoroCycleRow(manager, store, {8, 1.5, 4, QSize(0, 8)}, this);
    layout->addWidget(m_cycleRow);

    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("pomodoroTime"));
    m_time->setTextFormat(Qt::PlainText);
    m_time->setAlignment(Qt::AlignCenter);
    // A fixed-pitch font gives all digits the same width, so the centred time does not shift
    // sideways as the seconds change. Only the point size is taken from the title style.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(textStyleFont(TextStyle::title2).pointSizeF());
    mono.setWeight(QFont::Medium);
    m_time->setFont(mono);
    layout->addWidget(m_time);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_play = makeButton(QStringLiteral("pomodoroStartPause"), this);
    m_play->setDefault(true);
    // Whether to pause or start is asked at the moment of the click and not read from the button's
    // label.
    connect(m_play, &QPushButton::clicked, this,
            [this] { m_manager.isRunning() ? m_manager.pause() : m_manager.start(); });
    m_reset = makeButton(QStringLiteral("pomodoroReset"), this);
    m_reset->setText(QStringLiteral("Reset"));
    connect(m_reset, &QPushButton::clicked, &m_manager, &PomodoroManager::reset);
    buttons->addWidget(m_play);
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_phase = new QLabel(this);
    m_phase->setObjectName(QStringLiteral("pomodoroPhase"));
    m_phase->setTextFormat(Qt::PlainText);
    m_phase->setAlignment(Qt::AlignCenter);
    applyTextStyle(m_phase, TextStyle::caption, QFont::Normal, Shade::secondary);
    layout->addWidget(m_phase);

    // The four signals share one handler because a phase change can affect the time, the button
    // and the phase name together. The braced list works only while all four signals have the same
    // signature.
    for (auto signal : {&PomodoroManager::timeRemainingChanged, &PomodoroManager::isRunningChanged,
                        &PomodoroManager::isBreakChanged, &PomodoroManager::isLongBreakChanged})
        connect(&m_manager, signal, this, &PomodoroWidgetView::refresh);
    for (const auto* setting : {&trackerSettings::pomodoroShowPlayButton, &trackerSettings::pomodoroShowFillBar,
                                &trackerSettings::pomodoroShowTime})
        setting->onChange(m_store, this, [this] { refresh(); });
    for (const auto* length : {&trackerSettings::pomodoroWorkMinutes, &trackerSettings::pomodoroBreakMinutes,
                               &trackerSettings::pomodoroLongBreakMinutes})
        length->onChange(m_store, &m_manager, [this] { m_manager.syncDurationIfIdle(); });
    trackerSettings::pomodoroLongBreakAfterCycles.onChange(m_store, &m_manager,
                                                           [this] { m_manager.syncDurationIfIdle(); });
    // The reset symbol does not depend on the timer's state, so it is set once here and refresh
    // leaves it alone.
    setButtonSymbol(m_reset, QStringLiteral("arrow.counterclockwise"));
    refresh();
}

// The long-break flag counts only during a break: (false, true) still gives "Focus time".
QString PomodoroWidgetView::phaseName(bool isBreak, bool isLongBreak)
{
    if (!isBreak)
        return QStringLiteral("Focus time");
    return isLongBreak ? QStringLiteral("Long break") : QStringLiteral("Break time");
}

void PomodoroWidgetView::refresh()
{
    const bool showFillBar = trackerSettings::pomodoroShowFillBar.get(m_store);
    m_cycleRow->setVisible(showFillBar);
    // With the bar off the time is shown even if pomodoroShowTime is false, since otherwise
    // neither would be left to show progress. Only bar on and pomodoroShowTime off hides it.
    m_time->setVisible(!showFillBar || trackerSettings::pomodoroShowTime.get(m_store));
    m_time->setText(m_manager.formattedTime(PomodoroManager::TimeFormat::padded));
    m_play->setVisible(trackerSettings::pomodoroShowPlayButton.get(m_store));
    m_play->setText(m_manager.isRunning() ? QStringLiteral("Pause") : QStringLiteral("Start"));
    setButtonSymbol(m_play, m_manager.isRunning() ? QStringLiteral("pause.circle") : QStringLiteral("play.circle"));
    m_phase->setText(phaseName(m_manager.isBreak(), m_manager.isLongBreak()));
}

// Sets both symbols again after a palette change, so that they follow the new colours. The play
// button's symbol depends on the state, so its name is read back from the button's "symbol"
// property, while the reset name is fixed.
void PomodoroWidgetView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        setButtonSymbol(m_reset, QStringLiteral("arrow.counterclockwise"));
        setButtonSymbol(m_play, m_play->property("symbol").toString());
    }
}

void PomodoroWidgetView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || trackerSettings::pomodoroShowPlayButton.get(m_store))
        return;
    m_manager.isRunning() ? m_manager.pause() : m_manager.start();
}

} // namespace tessarine::widgets::trackers

#include "moc_PomodoroWidgetView.cpp"
