#include "widgets/files/ClickCatcher.h"

#include "strip/StripItemActions.h"
#include "widgets/files/FilesViewKit.h"

#include <QMouseEvent>

namespace tessarine::widgets::files {

ClickCatcher::ClickCatcher(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("clickCatcher"));
    // The icons under it are heard, each by its name; it only tells them apart for the pointer.
    strip::setDecorative(this);
}

void ClickCatcher::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const std::optional<int> slot = slotAt(event->position().x(), count);
    if (!slot)
        return;
    if (event->button() == Qt::LeftButton && onLeftClick)
        onLeftClick(*slot);
    else if (event->button() == Qt::RightButton && onRightClick)
        onRightClick(*slot);
}

} // namespace tessarine::widgets::files

#include "moc_ClickCatcher.cpp"
