/*
 * Shows the clipboard history as a column of clickable rows, or a short text when there is no
 * history. Changes to the history and to the two image settings all lead to rebuild, which picks
 * the entries through displayItems and hands their ids and dates to m_rows to bring the row
 * widgets into line. The rows and the empty text share one layout, so rebuild takes one away
 * before it shows the other.
 */
#include "widgets/desk/ClipboardWidgetView.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/desk/ClipboardEntryRow.h"
#include "widgets/desk/ClipboardManager.h"
#include "widgets/desk/ClipboardSettings.h"
#include "widgets/desk/DeskStyle.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::desk {

namespace {

// Unlike the image cap, this one is fixed: no setting changes how many entries without an image
// are listed.
constexpr int kOtherCount = 5;

} // namespace

ClipboardWidgetView::ClipboardWidgetView(ClipboardManager& manager, settings::WidgetSettingsStore& store,
                                         QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("clipboardWidgetView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    connect(&m_manager, &ClipboardManager::itemsChanged, this, &ClipboardWidgetView::rebuild);
    // displayItems reads these two settings, so a change to either must rebuild the list.
    clipboardSettings::countImages.onChange(m_store, this, [this] { rebuild(); });
    clipboardSettings::widgetImageCount.onChange(m_store, this, [this] { rebuild(); });
    rebuild();
}

// Images and other entries fill separate quotas, so a run of copied images cannot push out the
// text. Entries are taken in list order until a quota is full, so the newest are kept only if the
// caller passes them newest first.
QList<ClipboardItem> ClipboardWidgetView::displayItems(const QList<ClipboardItem>& items, qint64 imagesCount,
                                                       qint64 widgetImageCount)
{
    // With 5 and 3 the limit is 3, giving at most 3 images and 5 others, 8 rows in all. A negative
    // stored count becomes 0.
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
    // Joining the two lists put all images first; this weaves them together by date. Being stable,
    // it keeps entries with equal dates in their joined order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const ClipboardItem& a, const ClipboardItem& b) { return a.date > b.date; });
    return shown;
}

QList<ClipboardItem> ClipboardWidgetView::displayItems() const
{
    return displayItems(m_manager.items(), clipboardSettings::countImages.get(m_store),
                        clipboardSettings::widgetImageCount.get(m_store));
}

void ClipboardWidgetView::rebuild()
{
    if (m_manager.items().isEmpty()) {
        m_rows.clear(m_layout);
        // The text is already in place, so a second empty rebuild must not add another label.
        if (m_emptyText)
            return;
        auto* empty = new QLabel(QStringLiteral("Clipboard is empty"), this);
        empty->setObjectName(QStringLiteral("clipboardEmpty"));
        empty->setFont(textStyleFont(TextStyle::subheadline));
        QPalette palette = empty->palette();
        palette.setColor(QPalette::WindowText, labelColor(palette, LabelLevel::secondary));
        empty->setPalette(palette);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 8, 0, 8);
        m_layout->addWidget(empty);
        m_emptyText = empty;
        return;
    }
    if (m_emptyText) {
        m_layout->removeWidget(m_emptyText);
        // deleteLater waits for the event loop, so the label is hidden now to keep it from showing
        // beside the new rows. Clearing the pointer below lets the next empty history make a fresh
        // label.
        m_emptyText->hide();
        m_emptyText->deleteLater();
        m_emptyText = nullptr;
    }
    // An entry's content never changes under its id; copied again, it moves up with a new date.
    const QList<ClipboardItem> shown = displayItems();
    QStringList keys;
    QVariantList dates;
    for (const ClipboardItem& item : shown) {
        keys.append(item.id.toString());
        dates.append(item.date);
    }
    m_rows.sync(m_layout, 0, keys, dates, [&](int index) -> QWidget* {
        const ClipboardItem& item = shown.at(index);
        // The click handler copies the entry, since it runs long after the local list shown is
        // gone.
        return new ClipboardEntryRow(
            item, ClipboardEntryRow::kWidgetStyle, [this, item] { m_manager.copyToPasteboard(item); }, this);
    });
}

} // namespace tessarine::widgets::desk

#include "moc_ClipboardWidgetView.cpp"
