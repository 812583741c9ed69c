/*
 * Keeps an empty widget the size of its parent and uses it as the place where a share menu opens.
 * The constructor creates the coordinator as a child, update() queues the call to it, and an event
 * filter on the parent keeps the geometry in step.
 */
#include "widgets/files/SharePickerAnchor.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace tessarine::widgets::files {

SharePickerAnchor::SharePickerAnchor(ShareZoneManager& manager, ShareZoneSettingsStore& settings,
                                     platform::ShareTargets& targets, QWidget* parent)
    : QWidget(parent), m_coordinator(new ShareZoneSharePickerCoordinator(manager, settings, targets, this))
{
    setObjectName(QStringLiteral("sharePickerAnchor"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    lower();
}

bool SharePickerAnchor::eventFilter(QObject* watched, QEvent* event)
{
    // The geometry set in the constructor is a one-time copy, so a later resize must be repeated
    // here.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void SharePickerAnchor::update(bool presented, const QList<QUrl>& items, std::function<void()> lower)
{
    if (!presented || items.isEmpty())
        return;
    QPointer<SharePickerAnchor> self(this);
    QPointer<ShareZoneSharePickerCoordinator> coordinator(m_coordinator);
    // The coordinator is the timer's context: if it is destroyed first, neither the menu nor lower
    // runs.
    QTimer::singleShot(0, m_coordinator, [self, coordinator, items, lower = std::move(lower)] {
        if (coordinator)
            coordinator->presentSharePicker(items, self);
        if (lower)
            lower();
    });
}

} // namespace tessarine::widgets::files

#include "moc_SharePickerAnchor.cpp"
