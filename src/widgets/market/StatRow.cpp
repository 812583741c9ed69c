/*
 * Lays out one row of symbol, label and value, of which only the value can change later. The
 * constructor builds the child views once and calls showValue, which setValue calls again after
 * storing a different text.
 */
#include "widgets/market/StatRow.h"

#include "widgets/market/MarketStyle.h"
#include "widgets/market/StyledTextView.h"
#include "widgets/market/SymbolView.h"

#include <QFontInfo>
#include <QHBoxLayout>

#include <algorithm>

namespace tessarine::widgets::market {

StatRow::StatRow(QString label, QString value, QString icon, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_value(std::move(value)), m_icon(std::move(icon))
{
    // Reads the member, because the parameter was moved from in the initialiser list.
    setObjectName(QStringLiteral("statRow:") + m_label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QFont font = textStyleFont(TextStyle::body);
    const int side = QFontInfo(font).pixelSize();
    auto* symbolFrame = new QWidget(this);
    // Follows the font size with a floor of 20, so rows of one font start their labels at the same
    // x: 13 pixels give 20, 16 give 23.
    symbolFrame->setFixedWidth(std::max(20, side + 7));
    auto* symbolLayout = new QHBoxLayout(symbolFrame);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(new SymbolView(m_icon, side, Tone::secondary, symbolFrame), 0,
                            Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(symbolFrame);
    auto* labelView = new StyledTextView(this);
    StyledText labelText;
    labelText.append(m_label, font, Tone::secondary);
    labelView->setStyledText(labelText);
    labelView->setMinimumWidth(labelView->sizeHint().width());
    layout->addWidget(labelView);
    layout->addStretch(1);
    m_valueView = new StyledTextView(this);
    m_valueView->setObjectName(QStringLiteral("value"));
    showValue();
    layout->addWidget(m_valueView);
}

void StatRow::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    showValue();
}

void StatRow::showValue()
{
    StyledText valueText;
    // The system font: its digits share one width, and a memory row fits the popover where a monospaced face does not.
    valueText.append(m_value, textStyleFont(TextStyle::body), Tone::label);
    m_valueView->setStyledText(valueText);
    // Measured anew for each value, so the layout cannot squeeze a longer text and a shorter one
    // gives the room back.
    m_valueView->setMinimumWidth(m_valueView->sizeHint().width());
}

} // namespace tessarine::widgets::market

#include "moc_StatRow.cpp"
