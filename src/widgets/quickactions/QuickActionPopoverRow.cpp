#include "widgets/quickactions/QuickActionPopoverRow.h"

#include "platform/symbols/SymbolMap.h"
#include "strip/ElidedLabel.h"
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
    // A name the table lacks may still be an icon of the desktop's theme ("utilities-terminal"), drawn
    // in its own colours; anything else draws as the widget's own action symbol, never as a hole.
    if (!name.isEmpty()) {
        if (const QIcon themed = platform::themeIcon(name); !themed.isNull()) {
            QPixmap picture = themed.pixmap(QSize(side, side), devicePixelRatio);
            if (!picture.isNull())
                return picture;
        }
    }
    return platform::symbolPixmap(QStringLiteral("bolt.fill"), side, color, devicePixelRatio);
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
    // A long menu path ("File > New Window from Template") is cut with an ellipsis to the room left.
    m_detail = new strip::ElidedLabel(shortcut.detailText(), 1, this);
    m_detail->setObjectName(QStringLiteral("actionDetail"));
    m_detail->setFont(strip::textStyleFont(strip::TextStyle::caption));
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel* label : {symbol, m_title, static_cast<QLabel*>(m_detail)})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(symbol);
    // The detail takes the room the title leaves, at the row's right end.
    m_detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_detail, 1);
}

QString QuickActionPopoverRow::titleText() const
{
    return m_title->text();
}

QString QuickActionPopoverRow::detailText() const
{
    return m_detail->fullText();
}

QString QuickActionPopoverRow::shownDetailText() const
{
    return m_detail->shownText();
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

#include "moc_QuickActionPopoverRow.cpp"
