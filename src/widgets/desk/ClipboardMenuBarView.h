#pragma once

#include "widgets/desk/ClipboardItem.h"
#include "widgets/desk/ClipboardIconButton.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
class StripPopover;
} // namespace tessarine::strip

namespace tessarine::widgets::desk {

class ClipboardManager;

// The clipboard widget's strip item: per category a button, a swatch per colour entry and a thumbnail
// per image entry (or one collapsed symbol). A left press copies; a right press opens or closes the
// category's popover, which lists the entries as they were when it opened.
class ClipboardMenuBarView : public QWidget {
    Q_OBJECT
public:
    ClipboardMenuBarView(ClipboardManager& manager, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                         QWidget* parent = nullptr);
    ~ClipboardMenuBarView() override;

    // The category's entries, newest first, cut to its count setting.
    QList<ClipboardItem> itemsForType(ClipboardPopoverType type) const;
    // What the strip draws of them: colours and images are cut further to the widget limits.
    QList<ClipboardItem> stripItemsForType(ClipboardPopoverType type) const;
    // What the strip draws of every category, in strip order, fitted to the strip's longest item: when
    // the runs of swatches and thumbnails would pass it, the longer run gives way first, each down to
    // its first entry, so every category keeps an icon (the rest stay in its popover).
    QList<std::pair<ClipboardPopoverType, QList<ClipboardItem>>> fittedStripItems() const;
    // The five newest entries of any category.
    QList<ClipboardItem> recentItems() const;

    std::optional<ClipboardPopoverType> activePopover() const { return m_activePopover; }
    bool collapsedPopoverShown() const { return m_collapsedPopoverShown; }
    const QList<ClipboardItem>& popoverItemsSnapshot() const { return m_snapshot; }
    qreal iconPointSize() const;

    // The icons in strip order (empty when the history is empty).
    QList<ClipboardIconButton*> buttons() const;
    // The dimmed symbol shown for an empty history, or null.
    QWidget* emptySymbol() const { return m_emptySymbol; }
    // The open popover, or null.
    strip::StripPopover* openPopover() const;

    void categoryRightClick(ClipboardPopoverType type);
    void collapsedRightClick();

private:
    class AnchorHost;
    static constexpr int kCollapsedKey = -1;

    void rebuild();
    void syncPopovers();
    void setActivePopover(std::optional<ClipboardPopoverType> type);
    void setCollapsedPopoverShown(bool shown);
    void popoverDismissed(int key);
    bool swallowReplayedPress(int key);
    AnchorHost* anchorHost(int key);
    ClipboardIconButton* reuse(const QString& key, QHash<QString, ClipboardIconButton*>& previous,
                               const QString& symbol);
    QString helpText(ClipboardPopoverType type) const;

    ClipboardManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_configureMenuBarPreview;
    QHBoxLayout* m_layout;
    QWidget* m_emptySymbol = nullptr;
    QList<ClipboardIconButton*> m_buttons;
    QHash<QString, ClipboardIconButton*> m_buttonsByKey;
    QHash<int, ClipboardIconButton*> m_firstOfRun;
    QHash<int, AnchorHost*> m_anchorHosts;

    std::optional<ClipboardPopoverType> m_activePopover;
    bool m_collapsedPopoverShown = false;
    QList<ClipboardItem> m_snapshot;
    // The popover that closed last and when: a press that closed it and then reaches an icon of the
    // same popover is the closing press, not a new opening.
    int m_dismissedKey = 0;
    bool m_hasDismissed = false;
    QElapsedTimer m_dismissedAt;
};

} // namespace tessarine::widgets::desk
