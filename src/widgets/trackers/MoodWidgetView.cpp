/*
 * Shows the active moods as buttons and keeps them in step with the manager. The constructor and
 * both manager signals run refresh(), which compares the present buttons with the mood list by
 * position: when they match it just updates the selection, otherwise it discards the buttons and
 * builds new ones. A click goes to the manager's selectMood, and the click handler changes no
 * button itself.
 */
#include "widgets/trackers/MoodWidgetView.h"

#include "strip/FlowLayout.h"
#include "strip/PopoverAnchor.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

// --- MoodWidgetView -----------------------------------------------------------------------------------

MoodWidgetView::MoodWidgetView(MoodManager& manager, std::function<double()> scale, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_scale(std::move(scale))
{
    setObjectName(QStringLiteral("moodWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMoodPopoverPadding, kMoodPopoverPadding, kMoodPopoverPadding, kMoodPopoverPadding);
    layout->setSpacing(12);
    m_empty = addViewHeading(layout, this, QStringLiteral("How are you feeling?"), kEmptyText,
                             QStringLiteral("moodEmptyText"));
    m_flow = new strip::FlowLayout(10);
    layout->addLayout(m_flow);
    layout->addStretch(1);
    connect(&m_manager, &MoodManager::moodsChanged, this, &MoodWidgetView::refresh);
    connect(&m_manager, &MoodManager::moodEntriesChanged, this, &MoodWidgetView::refresh);
    refresh();
}

void MoodWidgetView::refresh()
{
    const QList<Mood> moods = m_manager.activeMoods();
    m_empty->setVisible(moods.isEmpty());
    setMinimumSize(moodPopoverWidth(moods.size()), 120);
    const std::optional<Mood> today = m_manager.todaysMood();
    const double scale = m_scale ? m_scale() : 1.0;
    // Logging a mood only moves the selection: the buttons stay, the one clicked among them.
    const auto selected = [&today](const Mood& mood) { return today && today->id == mood.id; };
    // Holds, per mood, the button at the same position if it already shows that mood, else
    // nullptr. The list's own size serves as the index, and value() past the end of m_buttons
    // gives nullptr too.
    QList<MoodButton*> shown;
    for (const Mood& mood : moods) {
        MoodButton* button = m_buttons.value(shown.size());
        if (button && button->mood() != mood)
            button = nullptr;
        shown.append(button);
    }
    // The size check catches moods removed from the end: with buttons A, B, C and moods A, B
    // nothing is null, but 2 is not 3.
    if (!shown.contains(nullptr) && shown.size() == m_buttons.size()) {
        for (qsizetype i = 0; i < moods.size(); ++i)
            shown.at(i)->setSelected(selected(moods.at(i)));
        return;
    }
    for (MoodButton* button : std::as_const(m_buttons)) {
        m_flow->removeWidget(button);
        button->hide();
        // refresh() may be running inside this button's own clicked signal, so deletion waits for
        // the event loop; until then hide() keeps the old button off the screen.
        button->deleteLater();
    }
    m_buttons.clear();
    for (const Mood& mood : moods) {
        auto* button = new MoodButton(mood, selected(mood), scale, this);
        // The mood is captured by value because the list it comes from ends with this call.
        connect(button, &QAbstractButton::clicked, &m_manager,
                [manager = &m_manager, mood] { manager->selectMood(mood); });
        m_flow->addWidget(button);
        m_buttons.append(button);
    }
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodWidgetView.cpp"
