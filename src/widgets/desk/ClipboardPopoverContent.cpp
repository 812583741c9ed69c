#include "widgets/desk/ClipboardPopoverContent.h"

#include "widgets/desk/ClipboardEntryRow.h"
#include "widgets/desk/DeskStyle.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tessarine::widgets::desk {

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
        rows->addWidget(new ClipboardEntryRow(item, ClipboardEntryRow::kPopoverStyle, [onCopy, item] {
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
        if (auto* row = qobject_cast<ClipboardEntryRow*>(child))
            list.append(row);
    }
    return list;
}

} // namespace tessarine::widgets::desk
