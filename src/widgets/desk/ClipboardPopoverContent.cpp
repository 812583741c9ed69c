#include "widgets/desk/ClipboardPopoverContent.h"

#include "platform/symbols/SymbolMap.h"
#include "widgets/desk/DeskStyle.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tessarine::widgets::desk {

namespace {

constexpr int kPicture = 36;
constexpr int kRowPadding = 8;

// One entry: picture, two lines of preview and the copy symbol, on a rounded background; the whole row
// takes the click.
class ClipboardPopoverRow : public QWidget {
public:
    ClipboardPopoverRow(const ClipboardItem& item, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), m_item(item), m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("clipboardPopoverRow"));
        setCursor(Qt::PointingHandCursor);
        if (item.imageData)
            m_image = QImage::fromData(*item.imageData);
        m_swatch = item.swatchColor();
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(kRowPadding + kPicture + 10, kRowPadding, kRowPadding, kRowPadding);
        layout->setSpacing(10);
        m_text = new QLabel(item.displayText(), this);
        m_text->setObjectName(QStringLiteral("displayText"));
        m_text->setTextFormat(Qt::PlainText);
        m_text->setWordWrap(true);
        m_text->setFont(textStyleFont(TextStyle::subheadline, font()));
        m_text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        // At most two lines.
        m_text->setMaximumHeight(QFontMetrics(m_text->font()).lineSpacing() * 2 + 1);
        m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(m_text, 1);
        layout->addSpacing(12);
        setMinimumHeight(kPicture + 2 * kRowPadding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = labelColor(palette(), LabelLevel::quaternary);
        fill.setAlphaF(fill.alphaF() * 0.5f);
        painter.fillPath(roundedRect(QRectF(rect()), 6), fill);

        const QRectF picture(kRowPadding, (height() - kPicture) / 2.0, kPicture, kPicture);
        if (!m_image.isNull()) {
            drawAspectFill(painter, m_image, picture, 6);
        } else if (m_swatch) {
            painter.setBrush(*m_swatch);
            painter.setPen(QPen(labelColor(palette(), LabelLevel::primary), 2));
            painter.drawEllipse(picture.adjusted(1, 1, -1, -1));
        } else {
            const QRectF symbol(picture.center() - QPointF(9, 9), QSizeF(18, 18));
            painter.drawPixmap(symbol.toRect(), platform::symbolPixmap(symbolName(m_item.category()), 18,
                                                                       labelColor(palette(), LabelLevel::secondary),
                                                                       devicePixelRatioF()));
        }
        const QRectF copy(width() - kRowPadding - 12, (height() - 12) / 2.0, 12, 12);
        painter.drawPixmap(copy.toRect(), platform::symbolPixmap(QStringLiteral("doc.on.doc"), 12,
                                                                 labelColor(palette(), LabelLevel::tertiary),
                                                                 devicePixelRatioF()));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && m_onClick)
            m_onClick();
    }

private:
    ClipboardItem m_item;
    std::function<void()> m_onClick;
    QImage m_image;
    std::optional<QColor> m_swatch;
    QLabel* m_text = nullptr;
};

} // namespace

ClipboardPopoverContent::ClipboardPopoverContent(QList<ClipboardItem> items,
                                                 std::function<void(const ClipboardItem&)> onCopy, QWidget* parent)
    : QWidget(parent), m_items(std::move(items))
{
    setObjectName(QStringLiteral("clipboardPopoverContent"));
    setMinimumSize(220, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (m_items.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("No items"), this);
        empty->setObjectName(QStringLiteral("noItems"));
        empty->setFont(textStyleFont(TextStyle::caption, font()));
        QPalette palette = empty->palette();
        palette.setColor(QPalette::WindowText, labelColor(palette, LabelLevel::secondary));
        empty->setPalette(palette);
        empty->setContentsMargins(16, 16, 16, 16);
        empty->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        layout->addWidget(empty);
        layout->addStretch(1);
        return;
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("clipboardPopoverList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(4);
    for (const ClipboardItem& item : std::as_const(m_items)) {
        rows->addWidget(new ClipboardPopoverRow(item, [onCopy, item] {
            if (onCopy)
                onCopy(item);
        }, m_list));
    }
    rows->addStretch(1);
    m_scroll->setWidget(m_list);
    const int natural = m_list->sizeHint().height();
    m_scroll->setFixedHeight(std::min(natural, kMaximumListHeight));
    layout->addWidget(m_scroll);
    layout->addStretch(1);
}

QList<QWidget*> ClipboardPopoverContent::rows() const
{
    QList<QWidget*> list;
    if (!m_list)
        return list;
    for (QObject* child : m_list->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->objectName() == QLatin1String("clipboardPopoverRow"))
            list.append(widget);
    }
    return list;
}

} // namespace tessarine::widgets::desk
