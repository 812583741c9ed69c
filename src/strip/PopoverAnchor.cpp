#include "strip/PopoverAnchor.h"

#include "strip/ItemPressFilter.h"
#include "strip/StripItemActions.h"

#include <QAccessible>
#include <QLayout>
#include <QTimer>

#include <algorithm>

namespace tessarine::strip {

void setItemPressFilter(PopoverAnchor* anchor, ItemPressFilter filter)
{
    anchor->setProperty(kItemPressFilterProperty, QVariant::fromValue(std::move(filter)));
}

QSize fittedPopoverSize(QSize preferred, const PopoverSizeRange& range)
{
    const int width = std::max(range.minimum.width(), std::min(range.maximum.width(), preferred.width()));
    const int height = std::max(range.minimum.height(), std::min(range.maximum.height(), preferred.height()));
    return QSize(width, height);
}

PopoverAnchor::PopoverAnchor(QWidget* item, Options options) : QWidget(item), m_options(options)
{
    setObjectName(QStringLiteral("popoverAnchor"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setDecorative(this);
    setGeometry(item->rect());
    lower();
    item->installEventFilter(this);
}

PopoverAnchor::~PopoverAnchor()
{
    followAnchor(false);
    if (m_popover) {
        m_popover->disconnect(this);
        m_popover->close();
    }
}

bool PopoverAnchor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (m_popover && watched == m_popover->content() && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &PopoverAnchor::refitPopover);
    if (m_popover && !m_reanchorQueued && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && watched->isWidgetType() && m_followed.contains(static_cast<QWidget*>(watched))) {
        // Once for all the moves of one turn (a row laying out moves every item).
        m_reanchorQueued = true;
        QTimer::singleShot(0, this, &PopoverAnchor::reanchor);
    }
    return QWidget::eventFilter(watched, event);
}

void PopoverAnchor::followAnchor(bool follow)
{
    for (const QPointer<QWidget>& widget : std::as_const(m_followed)) {
        if (widget && widget != parentWidget())
            widget->removeEventFilter(this);
    }
    m_followed.clear();
    if (!follow)
        return;
    // The window itself is left out: a strip window that slides away takes its popover's reason to
    // stay with it, and the popover is not to slide after it.
    for (QWidget* widget = parentWidget(); widget && !widget->isWindow(); widget = widget->parentWidget()) {
        m_followed.append(widget);
        // The item is watched for good (for its size).
        if (widget != parentWidget())
            widget->installEventFilter(this);
    }
}

void PopoverAnchor::reanchor()
{
    m_reanchorQueued = false;
    if (!m_popover)
        return;
    // An anchor its window does not show (its item went behind the overflow item, off the row) leaves
    // the popover where it is.
    QRect shown = rect();
    QPoint offset;
    for (const QWidget* w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        shown &= w->parentWidget()->rect().translated(-offset);
    }
    if (shown.isEmpty())
        return;
    m_popover->setAnchor(globalVisibleRectOf(this), globalWindowRectOf(this));
}

void PopoverAnchor::watchContent(QWidget* content)
{
    if (content && m_options.fitToContent)
        content->installEventFilter(this);
}

void PopoverAnchor::refitPopover()
{
    if (!m_popover || !m_options.fitToContent || !m_popover->content())
        return;
    QWidget* content = m_popover->content();
    if (QLayout* layout = content->layout())
        layout->activate();
    m_popover->setContentSize(fittedPopoverSize(content->sizeHint(), *m_options.fitToContent));
}

void PopoverAnchor::updatePopover(bool isPresented, std::function<void()> onDismiss,
                                  const std::function<QWidget*()>& content)
{
    m_onDismiss = std::move(onDismiss);
    if (isPresented && width() > 0 && height() > 0) {
        if (m_popover) {
            if (m_options.refreshInPlace) {
                QWidget* replacement = content();
                m_popover->replaceContent(replacement);
                watchContent(replacement);
                refitPopover();
            }
            return;
        }
        QWidget* made = content();
        QSize size = m_options.contentSize;
        if (m_options.fitToContent && made) {
            if (QLayout* layout = made->layout())
                layout->activate();
            size = fittedPopoverSize(made->sizeHint(), *m_options.fitToContent);
        }
        auto* popover =
            new StripPopover(made, size, m_options.forceDark, globalVisibleRectOf(this), globalWindowRectOf(this));
        popover->setProperty(kItemPressFilterProperty, property(kItemPressFilterProperty));
        // A screen reader hears the popover by what it opened from: the item, or its button. A button
        // named only after its symbol ("Map") would name the popover by a picture, not by its widget.
        for (QWidget* opener = parentWidget(); opener; opener = opener->parentWidget()) {
            const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(opener);
            const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
            if (!name.isEmpty() && name != opener->property(kDerivedAccessibleName).toString()) {
                popover->setAccessibleName(name);
                break;
            }
        }
        connect(popover, &StripPopover::closed, this, [this, popover] { popoverClosed(popover); });
        m_popover = popover;
        followAnchor(true);
        watchContent(made);
        popover->present();
        if (m_options.fitToContent) {
            // The content settles over the next turns (fonts, scroll areas), so it is measured again.
            QTimer::singleShot(0, this, &PopoverAnchor::refitPopover);
            QTimer::singleShot(50, this, &PopoverAnchor::refitPopover);
        }
        return;
    }
    if (m_popover)
        m_popover->close();
}

void PopoverAnchor::updateKeyedPopover(bool isPresented, const std::optional<QString>& key,
                                       std::function<void()> onDismiss, const std::function<QWidget*()>& content)
{
    if (isPresented && key && width() > 0 && height() > 0) {
        if (m_popover) {
            if (m_currentKey == key) {
                m_onDismiss = std::move(onDismiss);
                return;
            }
            // Let go of the old popover before it closes, so its close notice is a stale one.
            StripPopover* replaced = m_popover;
            m_popover = nullptr;
            replaced->close();
        }
        m_currentKey = key;
        updatePopover(true, std::move(onDismiss), content);
        return;
    }
    m_currentKey.reset();
    m_onDismiss = std::move(onDismiss);
    if (m_popover)
        m_popover->close();
}

void PopoverAnchor::popoverClosed(StripPopover* popover)
{
    // A popover this anchor no longer holds has nothing to release here.
    if (popover != m_popover)
        return;
    m_popover = nullptr;
    followAnchor(false);
    m_currentKey.reset();
    if (m_onDismiss)
        m_onDismiss();
}

} // namespace tessarine::strip

#include "moc_PopoverAnchor.cpp"
