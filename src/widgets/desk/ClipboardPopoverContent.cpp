/*
 * Builds the scrolling list of entries inside a clipboard popover and keeps its height and scroll
 * bar suited to the popover. The constructor makes either a "No items" label or the list; in the
 * first case the scroll area and list pointers stay null, which the other methods check. Resizes
 * lead back to fitListHeight() and palette changes to styleScrollBar(), because the final width
 * and colours are known only once the content sits in its popover.
 */
#include "widgets/desk/ClipboardPopoverContent.h"

#include "widgets/desk/ClipboardEntryRow.h"
#include "widgets/desk/DeskStyle.h"

#include <QEvent>
#include <QLayout>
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
        empty->setFont(textStyleFont(TextStyle::caption));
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
    m_scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent: setWidget() below hands it to the scroll area, which then owns it.
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(4);
    for (const ClipboardItem& item : std::as_const(m_items)) {
        // Each row's handler has its own copies of the callback and the entry, and an empty
        // callback makes a click do nothing.
        rows->addWidget(new ClipboardEntryRow(
            item, ClipboardEntryRow::kPopoverStyle,
            [onCopy, item] {
                if (onCopy)
                    onCopy(item);
            },
            m_list));
    }
    // Takes up any spare height, so a few rows stay together at the top.
    rows->addStretch(1);
    m_scroll->setWidget(m_list);
    // Provisional, as the width isn't final here; resizeEvent() repeats it.
    fitListHeight();
    layout->addWidget(m_scroll);
    layout->addStretch(1);
    styleScrollBar();
}

// Measures the rows at the current width and caps the result: a natural height of 90 gives 90 with
// no scroll bar, 200 still fits without one, and 350 gives 200 with scrolling. The width is kept
// at 1 or more so the layout is never asked about zero.
void ClipboardPopoverContent::fitListHeight()
{
    if (!m_scroll)
        return;
    // Rows wrap their text, so their height depends on the width the list is given.
    const int width = std::max(1, this->width());
    QLayout* rows = m_list->layout();
    const int natural = rows->hasHeightForWidth() ? rows->totalHeightForWidth(width) : m_list->sizeHint().height();
    const int height = std::min(natural, kMaximumListHeight);
    // This runs inside resizeEvent(), so the height is set only when it differs; otherwise each
    // pass could start another round of layout.
    if (m_scroll->height() != height || m_scroll->minimumHeight() != height)
        m_scroll->setFixedHeight(height);
    // A list that fits shows no scroll bar, not even one with nothing to scroll while the rows settle.
    const Qt::ScrollBarPolicy policy = natural > kMaximumListHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (m_scroll->verticalScrollBarPolicy() != policy)
        m_scroll->setVerticalScrollBarPolicy(policy);
}

void ClipboardPopoverContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitListHeight();
}

void ClipboardPopoverContent::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The popover hands down its palette (dark when forced or when the desktop is dark) once the content
    // is inside it.
    if (event->type() == QEvent::PaletteChange)
        styleScrollBar();
}

// Derives the handle from the text colour, so it contrasts with the popover in either look: black
// text gives rgba(0, 0, 0, 0.3), and 0.5 under the pointer.
void ClipboardPopoverContent::styleScrollBar()
{
    if (!m_scroll)
        return;
    const QColor ink = palette().color(QPalette::WindowText);
    auto rgba = [&](double alpha) {
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(ink.red()).arg(ink.green()).arg(ink.blue()).arg(alpha);
    };
    const QString sheet =
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::handle:vertical:hover { background: %2; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(rgba(0.3), rgba(0.5));
    // Setting a style sheet makes Qt style the widget again, so an unchanged one is skipped.
    if (m_scroll->verticalScrollBar()->styleSheet() != sheet)
        m_scroll->verticalScrollBar()->setStyleSheet(sheet);
}

// Children are listed in the order they were created, which is the order of the entries. The cast
// leaves out the layout, which is also a child of the list widget.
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

#include "moc_ClipboardPopoverContent.cpp"
