/*
 * Shows today's mood as a small icon and opens a popover with the moods on a left click. Both
 * signals of the manager lead to refresh, which reads the mood anew and sets icon and tooltip.
 * Clicks and the popover's own closing go through setShowPopover, which keeps the wanted state and
 * lets updatePopover bring the anchor in line with it.
 */
#include "widgets/trackers/MoodMenuBarView.h"

#include "platform/words/PlainText.h"
#include "strip/FlowLayout.h"
#include "strip/PopoverAnchor.h"
#include "widgets/trackers/MoodIconView.h"
#include "widgets/trackers/MoodWidgetView.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

namespace {

const QString kNoMoodSymbol = QStringLiteral("face.smiling");

// Only carries a symbol name to the icon view; with its null id it stands for no mood in the list.
Mood symbolMood(const QString& symbol)
{
    return Mood{QUuid(), QString(), symbol, std::nullopt};
}

} // namespace

MoodMenuBarView::MoodMenuBarView(MoodManager& manager, std::function<double()> menuBarScale, bool preview,
                                 QWidget* parent)
    : QWidget(parent), m_manager(manager), m_menuBarScale(std::move(menuBarScale)), m_preview(preview)
{
    setObjectName(QStringLiteral("moodMenuBarView"));
    auto* layout = makeStripItemRow(this);
    m_icon = new MoodIconView(symbolMood(kNoMoodSymbol), QSize(18, 18), scale(), this);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    // The popover's size is fixed when it opens; its content follows the store by itself.
    m_anchor = makeAnchor();
    connect(&m_manager, &MoodManager::moodsChanged, this, &MoodMenuBarView::refresh);
    connect(&m_manager, &MoodManager::moodEntriesChanged, this, &MoodMenuBarView::refresh);
    refresh();
}

double MoodMenuBarView::scale() const
{
    // Calling an empty std::function throws, so a missing one means scale 1, as in the preview.
    return m_preview || !m_menuBarScale ? 1.0 : m_menuBarScale();
}

void MoodMenuBarView::followScale()
{
    m_icon->setScale(scale());
}

QSize MoodMenuBarView::popoverSize() const
{
    // The row of moods (70 a button, 10 between) with the padding on both sides; the empty list's
    // width is the least.
    const qint64 count = m_manager.activeMoods().size();
    // Each button brings a gap except the last, hence the 10 taken off. Five moods give 390, and
    // 414 with the padding; three give 254, which is raised to 260.
    const int row = count < 1 ? 0 : int(80 * count - 10);
    return {std::max(row + 2 * kMoodPopoverPadding, 260), kMoodPopoverHeight};
}

void MoodMenuBarView::refresh()
{
    const std::optional<Mood> today = m_manager.todaysMood();
    m_icon->setScale(scale());
    m_icon->setMood(today ? *today : symbolMood(kNoMoodSymbol));
    setToolTip(platform::plainToolTip(today ? QStringLiteral("Mood: ") + today->name : kNoMoodToolTip));
}

void MoodMenuBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_icon->update();
}

void MoodMenuBarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setShowPopover(!m_showPopover);
}

void MoodMenuBarView::setShowPopover(bool show)
{
    // Stops a repeated request, such as a close reported when the state is already closed, from
    // reaching the anchor again.
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

strip::PopoverAnchor* MoodMenuBarView::makeAnchor()
{
    // Remembered so that updatePopover can tell whether the number of moods has changed the size
    // since.
    m_anchorSize = popoverSize();
    auto* anchor = new strip::PopoverAnchor(this, {m_anchorSize, true, false, std::nullopt});
    anchor->setGeometry(rect());
    // The anchor covers the whole view, so it goes beneath the icon.
    anchor->lower();
    anchor->show();
    return anchor;
}

MoodWidgetView* MoodMenuBarView::popoverContent() const
{
    // Null while no popover is open.
    return m_anchor->popover() ? qobject_cast<MoodWidgetView*>(m_anchor->popover()->content()) : nullptr;
}

void MoodMenuBarView::updatePopover()
{
    if (m_showPopover && !m_anchor->popover() && m_anchorSize != popoverSize()) {
        // The anchor opens its popover at the size it was made with; the size holds while it is open.
        delete m_anchor;
        m_anchor = makeAnchor();
    }
    m_anchor->updatePopover(
        m_showPopover, [this] { setShowPopover(false); },
        [this]() -> QWidget* { return new MoodWidgetView(m_manager, m_menuBarScale); });
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodMenuBarView.cpp"
