/*
 * Builds and paints the row for one conversation: a kind symbol, the name, an unread badge or a
 * dash, and two buttons. The constructor reads the item once and keeps just the selection, so a
 * changed name or count needs a new row. Clicks leave as signals that carry no id, so the listener
 * must know which conversation the row stands for. Selection is the one thing that changes later,
 * and it shows in the painted background.
 */
#include "widgets/team/SlackConversationRow.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/TextStyle.h"
#include "widgets/team/JiraViewStyle.h"
#include "widgets/team/SlackManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tessarine::widgets::team {

namespace {

QPushButton* smallButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Inside a dialog an auto-default button can be pressed by Return; these act on a click of
    // their own.
    button->setAutoDefault(false);
    button->setFont(strip::textStyleFont(strip::TextStyle::caption));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QWidget* kindSymbol(SlackConversationItem::Kind kind, QWidget* parent)
{
    const QColor secondary = jiraTextColor(parent->palette(), JiraTextColor::secondary);
    const QFont font = jiraFont(JiraTextStyle::subheadline);
    auto* label = new QLabel(parent);
    // One width for the three kinds, so the names start at the same place in each row.
    label->setFixedWidth(16);
    label->setAlignment(Qt::AlignCenter);
    if (kind == SlackConversationItem::Kind::channel) {
        // The number sign, as the channel's own mark.
        label->setText(QStringLiteral("#"));
        label->setFont(font);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, secondary);
        label->setPalette(p);
    } else {
        const QString symbol =
            kind == SlackConversationItem::Kind::dm ? QStringLiteral("person.fill") : QStringLiteral("person.3.fill");
        // Sized from the font the number sign uses, two pixels under its line height: a height of
        // 17 gives a symbol of 15.
        platform::setSymbolPixmap(label, symbol, QFontMetrics(font).height() - 2, secondary,
                                  parent->devicePixelRatioF());
    }
    return label;
}

} // namespace

SlackConversationRow::SlackConversationRow(const SlackConversationItem& item, bool selected, QWidget* parent)
    : QWidget(parent), m_selected(selected)
{
    setObjectName(QStringLiteral("slackConversationRow:") + item.id);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(8);
    line->addWidget(kindSymbol(item.kind, this));
    // Zero and negative counts both take the dash and the normal weight.
    const bool unread = item.unreadCount >= 1;
    QLabel* name = makeJiraLabel(item.displayName, JiraTextStyle::subheadline, JiraTextColor::primary, this,
                                 unread ? QFont::DemiBold : QFont::Normal);
    name->setObjectName(QStringLiteral("slackConversationName"));
    // The text's own width is ignored, so a long name cannot widen the row. The stretch of 1 below
    // gives the label the space that is left, down to 40 pixels.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setMinimumWidth(40);
    line->addWidget(name, 1);
    line->addSpacing(4);
    if (unread) {
        auto* badge = new QLabel(QString::number(item.unreadCount), this);
        badge->setObjectName(QStringLiteral("slackUnreadBadge"));
        // The desktop's sans faces draw digits at one width already.
        badge->setFont(jiraFont(JiraTextStyle::caption));
        badge->setContentsMargins(6, 2, 6, 2);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.25f);
        // The radius is half the badge's height, so a height of 18 gives 9 and round ends. Font
        // and margins must be set before this, since sizeHint() depends on them. HexArgb keeps the
        // fill's transparency, which the plain colour name would drop.
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }")
                                 .arg(fill.name(QColor::HexArgb))
                                 .arg(badge->sizeHint().height() / 2));
        line->addWidget(badge);
    } else {
        QLabel* dash = makeJiraLabel(QStringLiteral("—"), JiraTextStyle::caption, JiraTextColor::tertiary, this);
        dash->setObjectName(QStringLiteral("slackNoUnread"));
        dash->setMinimumWidth(24);
        dash->setAlignment(Qt::AlignCenter);
        line->addWidget(dash);
    }
    QPushButton* open = smallButton(QStringLiteral("Open"), QStringLiteral("slackOpenConversation"), this);
    line->addWidget(open);
    QPushButton* reply = smallButton(QStringLiteral("Reply"), QStringLiteral("slackReplyConversation"), this);
    // The prominent one: filled with the accent colour.
    QPalette prominent = reply->palette();
    // Background and text colour change together, so the label stays readable on the accent
    // colour.
    prominent.setColor(QPalette::Button, prominent.color(QPalette::Highlight));
    prominent.setColor(QPalette::ButtonText, prominent.color(QPalette::HighlightedText));
    reply->setPalette(prominent);
    line->addWidget(reply);
    connect(open, &QPushButton::clicked, this, &SlackConversationRow::openRequested);
    connect(reply, &QPushButton::clicked, this, &SlackConversationRow::replyRequested);
}

void SlackConversationRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Schedules a paintEvent, which reads the new m_selected.
    update();
}

void SlackConversationRow::paintEvent(QPaintEvent*)
{
    // The colours are read from the palette at each paint, so a theme change shows with the next
    // one. Selected rows get the accent at 12 percent, others the text colour at 5 percent.
    QColor fill = m_selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText);
    fill.setAlphaF(m_selected ? 0.12f : 0.05f);
    paintRoundedFill(this, fill, 8);
}

} // namespace tessarine::widgets::team

#include "moc_SlackConversationRow.cpp"
