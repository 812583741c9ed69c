#pragma once

#include "strip/PopoverAnchor.h"
#include "widgets/desk/ClipboardItem.h"

#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace tessarine::widgets::desk {

// The list a clipboard popover shows: one row per entry with its picture, swatch or symbol and its
// preview; a click copies the row's entry and leaves the popover open. The list is fixed when built.
class ClipboardPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kPopoverSize{240, 280};
    static constexpr int kMaximumListHeight = 200;
    // The popover is as tall as its list (no empty band under a short one), within its usual size.
    static constexpr strip::PopoverSizeRange kPopoverSizeRange{QSize(240, 120), kPopoverSize};

    ClipboardPopoverContent(QList<ClipboardItem> items, std::function<void(const ClipboardItem&)> onCopy,
                            QWidget* parent = nullptr);

    const QList<ClipboardItem>& items() const { return m_items; }
    // Null when the list is empty.
    QScrollArea* scrollArea() const { return m_scroll; }
    // The rows, in list order.
    QList<QWidget*> rows() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The list as tall as its rows need at the width it has, up to the most the popover gives it, so a
    // short list neither scrolls nor leaves a band under it.
    void fitListHeight();
    // A slim scroll bar drawn in the popover's own colours, light or dark.
    void styleScrollBar();

    QList<ClipboardItem> m_items;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
};

} // namespace tessarine::widgets::desk
