/*
 * Sizes a scroll area from the widget inside it, so the content gets the room it asks for until
 * the area's maximum is reached. Only the axis given to the constructor can scroll, and both size
 * hints treat that axis differently from the other.
 */
#include "widgets/team/JiraFittingScrollArea.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/team/JiraBoardRules.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraViewStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

JiraFittingScrollArea::JiraFittingScrollArea(Qt::Orientation scrolls, QWidget* parent)
    : QScrollArea(parent), m_scrolls(scrolls)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    if (scrolls == Qt::Vertical) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

QSize JiraFittingScrollArea::sizeHint() const
{
    if (!widget())
        return QSize(0, 0);
    const QSize content = widget()->sizeHint();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (m_scrolls == Qt::Vertical) {
        // The bar shows only past the maximum height, and its width is then added so the content
        // keeps its own. Content 300 high under a maximum of 200 gives a hint 200 high and one bar
        // wider.
        const bool scrolling = content.height() > maximumHeight();
        return QSize(content.width() + (scrolling ? bar : 0), std::min(content.height(), maximumHeight()));
    }
    // Room for the bar is kept whether or not it shows, so the height does not jump.
    return QSize(std::min(content.width(), maximumWidth()), content.height() + bar);
}

QSize JiraFittingScrollArea::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // The scrolling axis may shrink to 40, or to a vertical area's hint if that is less. The other
    // axis keeps its full hint, as it has no bar to reach hidden content.
    return m_scrolls == Qt::Vertical ? QSize(hint.width(), std::min(hint.height(), 40)) : QSize(40, hint.height());
}

} // namespace tessarine::widgets::team

#include "moc_JiraFittingScrollArea.cpp"
