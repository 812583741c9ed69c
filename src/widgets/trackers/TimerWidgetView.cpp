/*
 * Shows the countdown at full size with start, reset, presets and a custom length. User actions go
 * to the manager, whose signals come back to refresh(), and that one method sets the time, the
 * main button and the caption from current state. No handler updates a label itself, so changes
 * made from the strip or by the alarm appear here the same way. Presets and the custom field both
 * set the length and then reset, which leaves the countdown stopped at the new length.
 */
#include "widgets/trackers/TimerWidgetView.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/FlowLayout.h"
#include "widgets/trackers/MinutesField.h"
#include "widgets/trackers/TimerManager.h"
#include "widgets/trackers/TimerPresets.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

namespace {

} // namespace

TimerWidgetView::TimerWidgetView(TimerManager& manager, settings::WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("timerWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);

    auto* section = new QGroupBox(QStringLiteral("Timer"), this);
    section->setObjectName(QStringLiteral("timerSection"));
    auto* content = new QVBoxLayout(section);
    content->setSpacing(12);

    m_time = new QLabel(section);
    m_time->setObjectName(QStringLiteral("timerTime"));
    m_time->setTextFormat(Qt::PlainText);
    m_time->setAlignment(Qt::AlignCenter);
    // A fixed-width font keeps the digits from shifting sideways as the time counts down.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(48);
    mono.setWeight(QFont::Medium);
    m_time->setFont(mono);
    content->addWidget(m_time);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_startPause = new QPushButton(section);
    m_startPause->setObjectName(QStringLiteral("timerStartPause"));
    m_startPause->setFont(textStyleFont(TextStyle::subheadline));
    m_startPause->setDefault(true);
    connect(m_startPause, &QPushButton::clicked, this, [this] {
        // The alarm is checked first, in the same order as in refresh(), so the press does what
        // the label says: while it rings the button reads "Stop".
        if (m_manager.isAlarmActive())
            m_manager.stopAlarm();
        else
            m_manager.isRunning() ? m_manager.pause() : m_manager.start();
    });
    m_reset = new QPushButton(QStringLiteral("Reset"), section);
    m_reset->setObjectName(QStringLiteral("timerReset"));
    m_reset->setFont(textStyleFont(TextStyle::subheadline));
    connect(m_reset, &QPushButton::clicked, &m_manager, &TimerManager::reset);
    buttons->addWidget(m_startPause);
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    content->addLayout(buttons);

    auto* quickSet = new QLabel(QStringLiteral("Quick set"), section);
    quickSet->setTextFormat(Qt::PlainText);
    applyTextStyle(quickSet, TextStyle::subheadline, QFont::Medium);
    content->addWidget(quickSet);
    auto* presets = new strip::FlowLayout(8);
    // reset() must follow, because setDuration() leaves the remainder of a running countdown
    // untouched.
    m_presets = addTimerPresetButtons(presets, section, [this](qint64 minutes) {
        m_manager.setDuration(minutes);
        m_manager.reset();
    });
    content->addLayout(presets);

    auto* custom = new QHBoxLayout;
    custom->addWidget(new QLabel(QStringLiteral("Custom"), section));
    // Starts at 5 whatever the manager's current length is; the value has no effect until it is
    // submitted.
    m_field = new MinutesField(5, section);
    m_field->setFixedWidth(60);
    m_field->setPlaceholderText(QStringLiteral("Minutes"));
    m_field->setAccessibleName(QStringLiteral("Minutes"));
    // Return in the field and the Set button share one slot, so both apply the value the same way.
    connect(m_field, &MinutesField::submitted, this, &TimerWidgetView::applyCustom);
    custom->addWidget(m_field);
    m_set = new QPushButton(QStringLiteral("Set"), section);
    m_set->setObjectName(QStringLiteral("timerSet"));
    connect(m_set, &QPushButton::clicked, this, &TimerWidgetView::applyCustom);
    custom->addWidget(m_set);
    custom->addStretch(1);
    content->addLayout(custom);
    layout->addWidget(section);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("timerCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    applyTextStyle(m_caption, TextStyle::caption, QFont::Normal, Shade::secondary);
    layout->addWidget(m_caption);

    connect(&m_manager, &TimerManager::secondsRemainingChanged, this, &TimerWidgetView::refresh);
    connect(&m_manager, &TimerManager::isRunningChanged, this, &TimerWidgetView::refresh);
    connect(&m_manager, &TimerManager::isAlarmActiveChanged, this, &TimerWidgetView::refresh);
    // The manager has no signal for this setting, so the caption follows the store directly.
    trackerSettings::timerSoundEnabled.onChange(m_store, this, [this] { refresh(); });
    // refresh() does not touch the Reset button's symbol, so it is set once here and again when
    // the palette changes.
    setButtonSymbol(m_reset, QStringLiteral("arrow.counterclockwise"));
    refresh();
}

qint64 TimerWidgetView::customMinutes() const
{
    return m_field->value();
}

// Depends on the flag alone, not on whether the sound can be played.
QString TimerWidgetView::captionText(bool soundEnabled)
{
    return soundEnabled
               ? QStringLiteral("When the timer ends, an alarm will sound until you click Stop.")
               : QStringLiteral("When the timer ends, an alert appears (enable sound in Configure \u2192 Timer).");
}

void TimerWidgetView::applyCustom()
{
    // The field's value goes through the manager's clamp, so anything below 1 minute counts as 1.
    m_manager.setDuration(m_field->value());
    m_manager.reset();
}

void TimerWidgetView::refresh()
{
    m_time->setText(m_manager.formattedTime());
    const bool running = m_manager.isRunning();
    if (m_manager.isAlarmActive()) {
        m_startPause->setText(QStringLiteral("Stop"));
        setButtonSymbol(m_startPause, QStringLiteral("stop.fill"));
        // An alarm usually rings with 0 seconds left, where the rule below would disable the
        // button; it has to stay usable to stop the alarm.
        m_startPause->setEnabled(true);
    } else {
        m_startPause->setText(running ? QStringLiteral("Pause") : QStringLiteral("Start"));
        setButtonSymbol(m_startPause, running ? QStringLiteral("pause.circle") : QStringLiteral("play.circle"));
        // At 0 a start would do nothing. In the last beat before the alarm the countdown still
        // runs, so the button reads "Pause" but is disabled.
        m_startPause->setEnabled(m_manager.secondsRemaining() != 0);
    }
    m_caption->setText(captionText(trackerSettings::timerSoundEnabled.get(m_store)));
}

void TimerWidgetView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        setButtonSymbol(m_reset, QStringLiteral("arrow.counterclockwise"));
        // Reads the name back from the button's "symbol" property, so the current icon is set
        // again without working out the alarm and running state a second time.
        setButtonSymbol(m_startPause, m_startPause->property("symbol").toString());
    }
}

} // namespace tessarine::widgets::trackers

#include "moc_TimerWidgetView.cpp"
