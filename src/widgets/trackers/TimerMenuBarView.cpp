/*
 * Shows the countdown as a strip item and turns clicks into calls on the manager. The manager's
 * signals and the store's scale signal lead to refresh(), which redraws from current state, so the
 * view keeps no copy of the time. A left click stops an alarm or toggles the countdown, and a
 * right click opens the popover. The open state lives in m_showPopover, and updatePopover() passes
 * it to the anchor together with a factory for the content.
 */
#include "widgets/trackers/TimerMenuBarView.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/FlowLayout.h"
#include "strip/MenuBarTimeText.h"
#include "strip/PopoverAnchor.h"
#include "widgets/trackers/TimerManager.h"
#include "widgets/trackers/TimerPresets.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::trackers {

// --- TimerMenuBarView ---------------------------------------------------------------------------------

TimerMenuBarView::TimerMenuBarView(TimerManager& manager, settings::WidgetSettingsStore& store, bool preview,
                                   QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_preview(preview)
{
    setObjectName(QStringLiteral("timerMenuBarView"));
    auto* layout = makeStripItemRow(this);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("timerIcon"));
    m_time = new strip::MenuBarTimeText(QString(), this);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_time, 0, Qt::AlignVCenter);
    // The popover keeps its size unless the desktop's fonts make its content need more.
    m_anchor = new strip::PopoverAnchor(
        this, {kPopoverSize, true, false, strip::PopoverSizeRange{kPopoverSize, kPopoverSizeLimit}});

    connect(&m_manager, &TimerManager::secondsRemainingChanged, this, &TimerMenuBarView::refresh);
    connect(&m_manager, &TimerManager::isAlarmActiveChanged, this, &TimerMenuBarView::refresh);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, &TimerMenuBarView::refresh);
    refresh();
}

double TimerMenuBarView::scale() const
{
    // The preview ignores the store's scale, so a change of scale still refreshes it but leaves
    // its size alone.
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

void TimerMenuBarView::refresh()
{
    setStripTextSize(m_time, scale());
    m_time->setText(m_manager.menuBarTimeString());
    setToolTip(m_manager.isAlarmActive() ? QStringLiteral("Click to stop the alarm") : QString());
    refreshSymbol();
}

void TimerMenuBarView::refreshSymbol()
{
    setStripSymbol(m_icon, QStringLiteral("timer"), scale(), palette().color(QPalette::WindowText));
}

void TimerMenuBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The symbol is drawn in a colour taken from the palette, so a theme change needs it set
    // again; the time and the tooltip do not depend on that colour here.
    if (event->type() == QEvent::PaletteChange)
        refreshSymbol();
}

void TimerMenuBarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        leftClick();
    else if (event->button() == Qt::RightButton)
        rightClick();
}

void TimerMenuBarView::leftClick()
{
    // The alarm stops here whether or not its alert could be seen.
    if (m_manager.isAlarmActive()) {
        m_manager.stopAlarm();
        return;
    }
    // Also covers the beat between reaching 0 and the alarm: the countdown still runs then, and a
    // click does not pause it, so the alarm still comes.
    if (m_manager.secondsRemaining() < 1)
        return;
    m_manager.isRunning() ? m_manager.pause() : m_manager.start();
}

void TimerMenuBarView::rightClick()
{
    // Whole minutes, at least 1: a target of 1500 s gives 25. It is set before the popover opens
    // because the content factory passes it to the field.
    m_customMinutes = std::max<qint64>(m_manager.targetSeconds() / 60, 1);
    setShowPopover(true);
}

void TimerMenuBarView::setShowPopover(bool show)
{
    // Several paths ask to close (Set, Reset, a preset, the anchor's own callback); a repeated
    // request ends here without reaching the anchor again.
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

TimerPopoverContent* TimerMenuBarView::popoverContent() const
{
    return m_anchor->popover() ? qobject_cast<TimerPopoverContent*>(m_anchor->popover()->content()) : nullptr;
}

void TimerMenuBarView::updatePopover()
{
    m_anchor->updatePopover(
        m_showPopover, [this] { setShowPopover(false); },
        [this]() -> QWidget* {
            TimerPopoverContent::Actions actions;
            // Edits are kept in the view as they are made, so onSet below uses the latest value
            // without asking the field.
            actions.customMinutesChanged = [this](qint64 minutes) { m_customMinutes = minutes; };
            actions.onSet = [this] {
                // The length must be set first, since reset() loads the remainder from the target.
                // It also pauses, so a new length waits for a start.
                m_manager.setDuration(m_customMinutes);
                m_manager.reset();
                setShowPopover(false);
            };
            actions.onReset = [this] {
                m_manager.reset();
                setShowPopover(false);
            };
            actions.onDismiss = [this] { setShowPopover(false); };
            return new TimerPopoverContent(m_manager, m_customMinutes, std::move(actions));
        });
}

} // namespace tessarine::widgets::trackers

#include "moc_TimerMenuBarView.cpp"
