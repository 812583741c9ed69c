/*
 * Shows one issue as a card and lets the user drag it. The constructor lays out the card once,
 * either with its controls or, while the issue is being moved, dimmed and with a progress
 * indicator. A left press is remembered in m_pressed and m_pressAt, and mouseMoveEvent() turns it
 * into a drag once the pointer has gone far enough, telling the board when the drag begins and
 * ends. The card does not move the issue itself; it only offers the key to whatever accepts the
 * drop.
 */
#include "widgets/team/JiraBoardCard.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/JiraForwardControl.h"
#include "widgets/team/JiraPlainButton.h"
#include "widgets/team/JiraProgressIndicator.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraTaskListPopoverContent.h"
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

// Of the issue only the key is kept, and moving is not stored at all, so a change in either needs
// a new card. The manager and the board are used by reference and must outlive the card.
JiraBoardCard::JiraBoardCard(JiraManager& manager, const JiraIssueItem& issue, bool moving, JiraWidgetView& board,
                             QWidget* parent)
    : QFrame(parent), m_key(issue.key), m_board(board)
{
    setObjectName(QStringLiteral("jiraCard:") + issue.key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    const QFont summaryFont = jiraFont(JiraTextStyle::subheadline, QFont::Medium);
    // The text is wrapped for 184 pixels: the widest card area, 200, less the layout margins of 8
    // on each side. Changing the margins means changing the 16 here. The tooltip is given the
    // unwrapped summary.
    QLabel* summary = makeJiraLabel(jiraWrappedLines(issue.summary, summaryFont, kJiraCardAreaMaxWidth - 16, 4),
                                    JiraTextStyle::subheadline, JiraTextColor::primary, this, QFont::Medium);
    summary->setObjectName(QStringLiteral("jiraCardSummary"));
    summary->setToolTip(platform::plainToolTip(issue.summary));
    layout->addWidget(summary);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    QLabel* key = makeJiraLabel(issue.key, JiraTextStyle::caption2, JiraTextColor::secondary, this);
    key->setObjectName(QStringLiteral("jiraCardKey"));
    row->addWidget(key);
    row->addStretch(1);
    if (moving) {
        // The indicator takes the place of both controls, so an issue on its way cannot be opened
        // or forwarded from here, and m_open stays null.
        row->addWidget(new JiraProgressIndicator(10, this));
    } else {
        auto* open = new JiraPlainButton(this);
        open->setObjectName(QStringLiteral("jiraCardOpen"));
        open->setToolTip(QStringLiteral("Open in browser"));
        // The button follows the height of the caption font beside it: a height of 13 gives a 13
        // pixel icon in a 17 pixel button.
        const int side = QFontMetrics(jiraFont(JiraTextStyle::caption2)).height();
        open->setIconSize(QSize(side, side));
        open->setFixedSize(side + 4, side + 4);
        m_open = open;
        paintOpenIcon();
        connect(open, &QAbstractButton::clicked, this, [&manager, key = issue.key] { manager.openJiraIssue(key); });
        row->addWidget(open);
        row->addWidget(new JiraForwardControl(manager, issue.key, this));
    }
    layout->addLayout(row);
    if (issue.issueTypeName) {
        QLabel* type = makeJiraLabel(*issue.issueTypeName, JiraTextStyle::caption2, JiraTextColor::tertiary, this);
        type->setObjectName(QStringLiteral("jiraCardType"));
        layout->addWidget(type);
    }
    if (moving) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.55);
        setGraphicsEffect(dim);
    }
}

void JiraBoardCard::paintOpenIcon()
{
    // Null on a moving card, and also during a palette change that arrives before the button is
    // made.
    if (m_open) {
        platform::setSymbolIcon(m_open, QStringLiteral("arrow.up.right.square"), m_open->iconSize().width(),
                                palette().color(QPalette::WindowText), devicePixelRatioF());
    }
}

void JiraBoardCard::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // The icon is rendered in a fixed colour, so it has to be drawn again to match a new palette.
    if (event->type() == QEvent::PaletteChange)
        paintOpenIcon();
}

void JiraBoardCard::paintEvent(QPaintEvent*)
{
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.12f);
    paintRoundedFill(this, fill, 6);
}

void JiraBoardCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    QFrame::mousePressEvent(event);
}

void JiraBoardCard::mouseMoveEvent(QMouseEvent* event)
{
    // Below the system's drag distance the press still counts as a click. With a distance of 10, a
    // move by 6 and 3 adds up to 9 and does nothing; 6 and 4 starts the drag.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    // Cleared before exec(), which runs its own event loop, so further moves need a new press to
    // start another drag.
    m_pressed = false;
    auto* data = new QMimeData;
    // Plain text is what JiraBoardDropArea reads, and it takes the whole text as the key, so
    // nothing may be added to it.
    data->setText(m_key);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(grab());
    // The picture is the card itself, so the press point keeps it under the pointer just where it
    // was grabbed.
    drag->setHotSpot(m_pressAt);
    // A local guard, so that nothing after exec() needs a member of this card.
    QPointer<JiraWidgetView> board(&m_board);
    board->setDragging(true);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    // The card may have been replaced meanwhile; the board is asked through a guard.
    if (board)
        board->setDragging(false);
}

} // namespace tessarine::widgets::team

#include "moc_JiraBoardCard.cpp"
