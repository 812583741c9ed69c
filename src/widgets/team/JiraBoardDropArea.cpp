/*
 * Paints a rounded area and turns text dropped on it into a move of that issue to the area's
 * status. The enter and move handlers only look at whether text is offered; dropEvent() leaves the
 * decision to acceptDrop(), which hands the key to the manager.
 */
#include "widgets/team/JiraBoardDropArea.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/JiraForwardControl.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraViewStyle.h"
#include "widgets/team/JiraWidgetView.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

JiraBoardDropArea::JiraBoardDropArea(JiraManager& manager, const QString& statusName, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_statusName(statusName)
{
    setObjectName(QStringLiteral("jiraDropArea:") + statusName);
    setAcceptDrops(true);
}

bool JiraBoardDropArea::acceptDrop(const QMimeData* data)
{
    // hasText() only tells that text is offered, so an empty string is turned away separately
    // below.
    if (!data || !data->hasText())
        return false;
    const QString key = data->text();
    if (key.isEmpty())
        return false;
    // The outcome of the move is not known here; true means only that it was handed over.
    m_manager.moveIssue(key, m_statusName);
    return true;
}

void JiraBoardDropArea::paintEvent(QPaintEvent*)
{
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.06f);
    paintRoundedFill(this, fill, 8);
}

void JiraBoardDropArea::dragEnterEvent(QDragEnterEvent* event)
{
    // Without acceptance on entry, Qt sends this widget neither the moves nor the drop.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void JiraBoardDropArea::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void JiraBoardDropArea::dropEvent(QDropEvent* event)
{
    if (acceptDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace tessarine::widgets::team

#include "moc_JiraBoardDropArea.cpp"
