/*
 * Puts habits on the strip as a row of toggle buttons, or as a heart with a count, and keeps a
 * popover sized to the full habit list. Signals from the manager and changes in the settings store
 * run refresh(), which picks the form and passes the visible habits to placeButtons(). A click on
 * a button just tells the manager; the new look comes back through its signals. m_showPopover
 * holds whether the popover is wanted, and updatePopover() brings the anchor in line with it.
 */
#include "widgets/trackers/HabitsMenuBarView.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/trackers/HabitsWidgetView.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

#include <cmath>

namespace tessarine::widgets::trackers {

// --- HabitsMenuBarView --------------------------------------------------------------------------------

HabitsMenuBarView::HabitsMenuBarView(HabitManager& manager, settings::WidgetSettingsStore& store, bool preview,
                                     QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_preview(preview)
{
    setObjectName(QStringLiteral("habitsMenuBarView"));
    m_row = makeStripItemRow(this);
    m_heart = new QLabel(this);
    m_heart->setObjectName(QStringLiteral("habitsHeart"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("habitsCount"));
    m_count->setTextFormat(Qt::PlainText);
    m_row->addWidget(m_heart, 0, Qt::AlignVCenter);
    m_row->addWidget(m_count, 0, Qt::AlignVCenter);
    m_anchor = makeAnchor(QSize(kHabitsPopoverWidth, habitsPopoverHeight(popoverHabitCount())));
    // In the preview m_monitor stays null, so there is no right-click to toggle the popover, and
    // resizeEvent() must test the pointer.
    if (!m_preview) {
        m_monitor = new strip::MenuBarRightClickOverlay(this);
        m_monitor->setOnRightClick([this] { togglePopover(); });
    }

    connect(&m_manager, &HabitManager::habitsChanged, this, &HabitsMenuBarView::refresh);
    connect(&m_manager, &HabitManager::completionsChanged, this, &HabitsMenuBarView::refresh);
    connect(&m_manager, &HabitManager::habitStripVisibleUntilChanged, this, &HabitsMenuBarView::refresh);
    for (const auto* setting : {&trackerSettings::habitsCollapsed, &trackerSettings::habitsHideOnComplete})
        setting->onChange(m_store, this, [this] { refresh(); });
    trackerSettings::habitsWidgetCount.onChange(m_store, this, [this] { refresh(); });
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, &HabitsMenuBarView::refresh);
    refresh();
}

double HabitsMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

QList<Habit> HabitsMenuBarView::visibleHabits() const
{
    return filteredHabits(m_manager, trackerSettings::habitsHideOnComplete.get(m_store),
                          trackerSettings::effectiveHabitsWidgetCount(m_store));
}

// Counts within visibleHabits(), so both numbers of the collapsed text speak of the same habits:
// five shown and two of them done gives "2/5", whatever the state of habits left out.
int HabitsMenuBarView::completedVisibleCount() const
{
    int count = 0;
    for (const Habit& habit : visibleHabits())
        count += m_manager.isCompletedToday(habit) ? 1 : 0;
    return count;
}

void HabitsMenuBarView::refresh()
{
    const double k = scale();
    const bool collapsed = trackerSettings::habitsCollapsed.get(m_store);
    const QList<Habit> visible = visibleHabits();
    m_heart->setVisible(collapsed);
    m_count->setVisible(collapsed);
    if (collapsed) {
        m_row->setSpacing(4);
        setStripSymbol(m_heart, QStringLiteral("heart"), k, palette().color(QPalette::WindowText));
        setStripTextSize(m_count, k);
        m_count->setText(QStringLiteral("%1/%2").arg(completedVisibleCount()).arg(visible.size()));
        placeButtons({}, k);
    } else {
        m_row->setSpacing(6);
        placeButtons(visible, k);
    }
    // An empty normal form still takes the height of a symbol, so the strip keeps its row.
    setMinimumHeight(std::max(1, int(std::lround(17 * k))));
    if (m_showPopover)
        updatePopover();
}

void HabitsMenuBarView::placeButtons(const QList<Habit>& visible, double scale)
{
    // A tick changes one button: the others stay the same widgets, so a click on one is not lost to
    // its replacement, and a strip of habits is not built anew at every mark.
    const int side = HabitStripButton::sideAt(scale);
    // Only buttons of the current side can be reused. After a change of scale that alters the side
    // none match, kept stays empty and the whole row is built again.
    QHash<QUuid, HabitStripButton*> kept;
    for (HabitStripButton* button : std::as_const(m_buttons)) {
        if (button->side() == side)
            kept.insert(button->habit().id, button);
    }
    QList<HabitStripButton*> placed;
    for (const Habit& habit : visible) {
        const bool done = m_manager.isCompletedToday(habit);
        if (HabitStripButton* button = kept.take(habit.id)) {
            button->setHabit(habit, done);
            placed.append(button);
            continue;
        }
        auto* button = new HabitStripButton(habit, done, scale, this);
        // The habit is read from the button at the click, so a habit renewed by setHabit() is the
        // one toggled.
        connect(button, &QAbstractButton::clicked, &m_manager,
                [manager = &m_manager, button] { manager->toggleHabitToday(button->habit()); });
        placed.append(button);
    }
    for (HabitStripButton* button : std::as_const(m_buttons)) {
        if (!placed.contains(button)) {
            m_row->removeWidget(button);
            button->hide();
            // The toggle may lead back here while the clicked button is still emitting clicked(),
            // so the button is hidden now and deleted later, from the event loop.
            button->deleteLater();
        }
    }
    // The layout is redone only when the widgets or their order differ. Going from A, B, C to A,
    // C, B takes all three out and appends them in the new order, after the heart and the count.
    if (placed != m_buttons) {
        for (HabitStripButton* button : std::as_const(placed))
            m_row->removeWidget(button);
        for (HabitStripButton* button : std::as_const(placed)) {
            m_row->addWidget(button, 0, Qt::AlignVCenter);
            button->show();
        }
    }
    m_buttons = placed;
}

// The size is remembered in m_anchorSize because updatePopover() compares it with the size needed
// next. The anchor covers the item but is lowered beneath its siblings, so it does not lie over
// the buttons.
strip::PopoverAnchor* HabitsMenuBarView::makeAnchor(QSize size)
{
    m_anchorSize = size;
    auto* anchor = new strip::PopoverAnchor(this, {size, true, false, std::nullopt});
    anchor->setGeometry(rect());
    anchor->lower();
    anchor->show();
    return anchor;
}

void HabitsMenuBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_monitor)
        m_monitor->setGeometry(rect());
}

void HabitsMenuBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The heart is drawn in a colour taken from the palette at that time, so a new palette needs
    // it drawn again. In the other form it is hidden, and refresh() draws it when it next appears.
    if (event->type() == QEvent::PaletteChange && trackerSettings::habitsCollapsed.get(m_store))
        setStripSymbol(m_heart, QStringLiteral("heart"), scale(), palette().color(QPalette::WindowText));
}

void HabitsMenuBarView::setShowPopover(bool show)
{
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

void HabitsMenuBarView::updatePopover()
{
    const qint64 count = popoverHabitCount();
    const QSize size(kHabitsPopoverWidth, habitsPopoverHeight(count));
    if (strip::StripPopover* open = m_anchor->popover()) {
        if (open->contentSize() != size)
            open->setContentSize(size);
        // The list follows the habits by itself, keeping where the user scrolled to; only the scroll
        // frame around it comes and goes with the count.
        if (m_showPopover && (qobject_cast<QScrollArea*>(open->content()) != nullptr) != habitsPopoverScrolls(count))
            open->replaceContent(makePopoverContent(count));
    } else if (m_anchorSize != size) {
        // The anchor opens its popover at the size it was made with.
        delete m_anchor;
        m_anchor = makeAnchor(size);
    }
    // The first callback clears m_showPopover, so that the next toggle opens the popover instead
    // of closing it. The second makes the content on demand, and the count of this call decides
    // whether it gets a scroll frame.
    m_anchor->updatePopover(
        m_showPopover, [this] { setShowPopover(false); }, [this, count] { return makePopoverContent(count); });
}

QWidget* HabitsMenuBarView::makePopoverContent(qint64 count)
{
    auto* view = new HabitsWidgetView(m_manager, m_store, true);
    if (!habitsPopoverScrolls(count))
        return view;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("habitsPopoverScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(view);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() turns background filling on for the view, so it has to be turned off after that
    // call.
    view->setAutoFillBackground(false);
    return scroll;
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitsMenuBarView.cpp"
