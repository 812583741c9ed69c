/*
 * Lays out three lines of text in a column and paints a faint rounded card behind them. The labels
 * are the only place the texts are kept: the setters write to them and the getters read them back.
 */
#include "widgets/trackers/StatCard.h"

#include "widgets/trackers/TrackerStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

namespace {

// Plain text makes characters such as "<" in the caller's text appear as written instead of being
// taken for markup. Word wrap lets a long line grow downwards when the card is narrow.
QLabel* makeLine(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

StatCard::StatCard(const QString& title, const QString& value, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(4);
    m_title = makeLine(title, "statTitle", this);
    applyTextStyle(m_title, TextStyle::caption, QFont::Normal, Shade::secondary);
    m_value = makeLine(value, "statValue", this);
    applyTextStyle(m_value, TextStyle::title2, QFont::DemiBold);
    m_subtitle = makeLine(subtitle, "statSubtitle", this);
    applyTextStyle(m_subtitle, TextStyle::caption2, QFont::Normal, Shade::tertiary);
    layout->addWidget(m_title);
    layout->addWidget(m_value);
    layout->addWidget(m_subtitle);
}

QString StatCard::title() const
{
    return m_title->text();
}
QString StatCard::value() const
{
    return m_value->text();
}
QString StatCard::subtitle() const
{
    return m_subtitle->text();
}
void StatCard::setTitle(const QString& title)
{
    m_title->setText(title);
}
void StatCard::setValue(const QString& value)
{
    m_value->setText(value);
}
void StatCard::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

// The fill is the palette's text colour at 6% opacity, read at each paint, so it darkens a light
// background slightly and lightens a dark one. The 12-pixel layout margins keep the text clear of
// the 10-pixel corners.
void StatCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.06);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(card, fill);
}

} // namespace tessarine::widgets::trackers

#include "moc_StatCard.cpp"
