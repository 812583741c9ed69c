#include "widgets/desk/ClipboardWidgetView.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/desk/ClipboardManager.h"
#include "widgets/desk/DeskStyle.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::desk {

namespace {

constexpr int kPicture = 40;
constexpr int kPadding = 8;
constexpr int kOtherCount = 5;

// One entry: a 40-point picture or category symbol, the preview on at most two lines and a copy mark.
class ClipboardWidgetRow : public QWidget {
public:
    ClipboardWidgetRow(const ClipboardItem& item, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), m_item(item), m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("clipboardWidgetRow"));
        setCursor(Qt::PointingHandCursor);
        if (item.imageData)
            m_image = QImage::fromData(*item.imageData);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(kPadding + kPicture + 8, kPadding, kPadding + 14, kPadding);
        auto* text = new QLabel(item.displayText(), this);
        text->setObjectName(QStringLiteral("displayText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(textStyleFont(TextStyle::subheadline, font()));
        text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 1);
        layout->addWidget(text, 1);
        setMinimumHeight(kPicture + 2 * kPadding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = labelColor(palette(), LabelLevel::quaternary);
        fill.setAlphaF(fill.alphaF() * 0.5f);
        painter.fillPath(roundedRect(QRectF(rect()), 6), fill);
        const QRectF picture(kPadding, (height() - kPicture) / 2.0, kPicture, kPicture);
        if (!m_image.isNull()) {
            drawAspectFill(painter, m_image, picture, 6);
        } else {
            // Colour entries show their category's symbol here, not the colour.
            const QRectF symbol(picture.center() - QPointF(10, 10), QSizeF(20, 20));
            painter.drawPixmap(symbol.toRect(), platform::symbolPixmap(symbolName(m_item.category()), 20,
                                                                       labelColor(palette(), LabelLevel::secondary),
                                                                       devicePixelRatioF()));
        }
        const QRectF copy(width() - kPadding - 11, (height() - 11) / 2.0, 11, 11);
        painter.drawPixmap(copy.toRect(), platform::symbolPixmap(QStringLiteral("doc.on.doc"), 11,
                                                                 labelColor(palette(), LabelLevel::secondary),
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
};

} // namespace

ClipboardWidgetView::ClipboardWidgetView(ClipboardManager& manager, settings::WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("clipboardWidgetView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    connect(&m_manager, &ClipboardManager::itemsChanged, this, &ClipboardWidgetView::rebuild);
    connect(&m_store, &settings::WidgetSettingsStore::clipboardCountImagesChanged, this, &ClipboardWidgetView::rebuild);
    connect(&m_store, &settings::WidgetSettingsStore::clipboardWidgetImageCountChanged, this, &ClipboardWidgetView::rebuild);
    rebuild();
}

QList<ClipboardItem> ClipboardWidgetView::displayItems(const QList<ClipboardItem>& items, qint64 imagesCount,
                                                       qint64 widgetImageCount)
{
    const qsizetype imageLimit = qsizetype(std::max<qint64>(0, std::min(imagesCount, widgetImageCount)));
    QList<ClipboardItem> images;
    QList<ClipboardItem> others;
    for (const ClipboardItem& item : items) {
        if (item.imageData) {
            if (images.size() < imageLimit)
                images.append(item);
        } else if (others.size() < kOtherCount) {
            others.append(item);
        }
    }
    QList<ClipboardItem> shown = images + others;
    std::stable_sort(shown.begin(), shown.end(), [](const ClipboardItem& a, const ClipboardItem& b) { return a.date > b.date; });
    return shown;
}

QList<ClipboardItem> ClipboardWidgetView::displayItems() const
{
    return displayItems(m_manager.items(), m_store.clipboardCount(QStringLiteral("images")), m_store.clipboardWidgetImageCount());
}

void ClipboardWidgetView::rebuild()
{
    for (QWidget* row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
    if (m_emptyText) {
        m_emptyText->deleteLater();
        m_emptyText = nullptr;
    }
    if (m_manager.items().isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("Clipboard is empty"), this);
        empty->setObjectName(QStringLiteral("clipboardEmpty"));
        empty->setFont(textStyleFont(TextStyle::subheadline, font()));
        QPalette palette = empty->palette();
        palette.setColor(QPalette::WindowText, labelColor(palette, LabelLevel::secondary));
        empty->setPalette(palette);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 8, 0, 8);
        m_layout->addWidget(empty);
        m_emptyText = empty;
        return;
    }
    for (const ClipboardItem& item : displayItems()) {
        auto* row = new ClipboardWidgetRow(item, [this, item] { m_manager.copyToPasteboard(item); }, this);
        m_layout->addWidget(row);
        m_rows.append(row);
    }
}

} // namespace tessarine::widgets::desk
