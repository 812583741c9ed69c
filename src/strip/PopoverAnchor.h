#pragma once

#include "strip/StripPopover.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessarine::strip {

// The smallest and largest a popover may be when it takes its content's own size.
struct PopoverSizeRange {
    QSize minimum;
    QSize maximum;
};

// The content's preferred size limited to the range: each side first capped at the maximum, then
// raised to the minimum.
QSize fittedPopoverSize(QSize preferred, const PopoverSizeRange& range);

// Attached behind a strip item, the anchor shows, refreshes or closes the item's popover to match the
// item's flag, and reports back when the popover closed by itself. Every widget with a popover reuses
// it with its own content, size and look.
class PopoverAnchor : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QSize contentSize{300, 200};
        bool forceDark = true;
        // Whether an open popover takes new content on every update, or keeps what it shows.
        bool refreshInPlace = true;
        // When set, the popover takes its content's preferred size within this range instead of
        // contentSize: at once, again on the next turn of the event loop and 0.05 s later (once the
        // content has laid itself out), and whenever the content asks for a new layout.
        std::optional<PopoverSizeRange> fitToContent;
    };

    // Lives as a child of `item`, covering it and drawing nothing.
    explicit PopoverAnchor(QWidget* item, Options options);
    explicit PopoverAnchor(QWidget* item) : PopoverAnchor(item, Options{}) {}
    // An anchor that goes away (its item rebuilt) takes its popover with it, without reporting back.
    ~PopoverAnchor() override;

    // Brings the popover in line with the flag. While presented, `content` builds the content anew.
    void updatePopover(bool isPresented, std::function<void()> onDismiss, const std::function<QWidget*()>& content);

    // For an item whose popover lists one of several things (a folder, a volume): an open popover of
    // the same key stays as it is; another key replaces it, and the replaced popover's close notice
    // then releases only that popover. Not presented, or without a key, closes the popover.
    void updateKeyedPopover(bool isPresented, const std::optional<QString>& key, std::function<void()> onDismiss,
                            const std::function<QWidget*()>& content);
    // The key of the popover on screen, none while nothing keyed is shown.
    std::optional<QString> currentKey() const { return m_currentKey; }

    StripPopover* popover() const { return m_popover; }
    // For popovers that follow the look of their item: takes effect at the next presentation.
    void setForceDark(bool forceDark) { m_options.forceDark = forceDark; }

    // Sizes an open popover to its content again (only with fitToContent).
    void refitPopover();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popoverClosed(StripPopover* popover);
    // While a popover is shown, the widgets the anchor sits in are watched: when one of them moves or
    // changes size, the popover moves to where the anchor is now.
    void followAnchor(bool follow);
    void reanchor();
    void watchContent(QWidget* content);

    Options m_options;
    QPointer<StripPopover> m_popover;
    std::function<void()> m_onDismiss;
    std::optional<QString> m_currentKey;
    QList<QPointer<QWidget>> m_followed;
    bool m_reanchorQueued = false;
};

} // namespace tessarine::strip
