#include "widgets/quickactions/QuickActionPopoverRow.h"

#include "platform/symbols/SymbolMap.h"
#include "strip/TextStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::quickactions {

QPixmap quickActionSymbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio)
{
    if (platform::hasSymbol(name))
        return platform::symbolPixmap(name, side, color, devicePixelRatio);
    QPixmap empty(QSize(side, side) * devicePixelRatio);
    empty.setDevicePixelRatio(devicePixelRatio);
    empty.fill(Qt::transparent);
    return empty;
}

QuickActionPopoverRow::QuickActionPopoverRow(const QuickActionShortcut& shortcut, QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("quickActionRow:") + shortcut.id.toString(QUuid::WithoutBraces));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* symbol = new QLabel(this);
    symbol->setFixedWidth(20);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(quickActionSymbol(shortcut.icon, 16, palette().color(QPalette::WindowText), devicePixelRatioF()));
    m_title = new QLabel(shortcut.title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_detail = new QLabel(shortcut.detailText(), this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setFont(strip::textStyleFont(strip::TextStyle::caption));
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel* label : {symbol, m_title, m_detail})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(symbol);
    layout->addWidget(m_title);
    layout->addStretch(1);
    layout->addWidget(m_detail);
}

QString QuickActionPopoverRow::titleText() const
{
    return m_title->text();
}

QString QuickActionPopoverRow::detailText() const
{
    return m_detail->text();
}

void QuickActionPopoverRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(isDown() ? 0.12 : (underMouse() ? 0.09 : 0.06));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, fill);
}

} // namespace tessarine::widgets::quickactions
