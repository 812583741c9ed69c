/*
 * Lays out one popover line as a symbol, a title and a value in a horizontal row. The constructor
 * builds the child widgets and fills in their texts; the accessors then read from those labels, so
 * the row keeps no second copy that could drift from what is drawn.
 */
#include "widgets/agenda/CalendarPopoverStatRow.h"

#include "platform/defaults/UserDefaults.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/TextStyle.h"
#include "widgets/agenda/AgendaViewKit.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tessarine::widgets::agenda {

CalendarPopoverStatRow::CalendarPopoverStatRow(const QString& icon, const QString& title, const QString& value,
                                               QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new SymbolView(icon, 13, this);
    symbol->setFixedWidth(20);
    symbol->setColor(secondaryColor(palette()));
    layout->addWidget(symbol, 0, Qt::AlignLeading | Qt::AlignTop);
    m_title = new ElidedLabel(title, 2, this);
    m_title->setFont(strip::textStyleFont(strip::TextStyle::body));
    setSecondaryTextColor(m_title);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The stretch of 1 gives the title all the width that the symbol and the value leave, and that
    // width decides where it wraps or is cut.
    layout->addWidget(m_title, 1);
    layout->addSpacing(8);
    m_value = new QLabel(value, this);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(strip::textStyleFont(strip::TextStyle::body));
    m_value->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
    // The time keeps its column whatever the title beside it holds.
    m_value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(m_value, 0, Qt::AlignTop);
    // Mouse events pass through the row and its labels to the widget beneath. A row placed inside
    // a button therefore leaves hover and clicks to that button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString CalendarPopoverStatRow::title() const
{
    return m_title->fullText();
}

QString CalendarPopoverStatRow::shownTitle() const
{
    return m_title->shownText();
}

QString CalendarPopoverStatRow::value() const
{
    return m_value->text();
}

} // namespace tessarine::widgets::agenda

#include "moc_CalendarPopoverStatRow.cpp"
