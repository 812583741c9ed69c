/*
 * Draws the clipboard history as a row of icons and runs the popovers that open from them. A
 * change in the history, the strip scale or a watched setting leads to rebuild(), which reuses
 * buttons by key, lays them out in strip order, records the first icon of each run and then lets
 * the anchor hosts and popovers catch up. Right presses change the wanted popover state and take a
 * snapshot of entries first; syncPopovers() then brings the real popovers in line with that state.
 * Close reports come back through popoverDismissed(), which also notes the time so that the
 * closing press isn't taken for a new one.
 */
#include "widgets/desk/ClipboardMenuBarView.h"

#include "platform/words/PlainText.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripItemChrome.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "widgets/desk/ClipboardManager.h"
#include "widgets/desk/ClipboardPopoverContent.h"
#include "widgets/desk/ClipboardSettings.h"
#include "widgets/desk/DeskStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace tessarine::widgets::desk {

namespace {

constexpr qreal kSymbolPointSize = 17;
constexpr int kClipboardIconSpacing = 2;
constexpr int kRecentCount = 5;
// How long after a popover closed a press on one of its icons counts as the press that closed it.
constexpr int kClosingPressMs = 300;

// Clamping lets callers pass a count setting as it is: a negative count gives an empty list, and
// one past the end gives the whole list.
QList<ClipboardItem> firstN(const QList<ClipboardItem>& items, qint64 count)
{
    return items.mid(0, static_cast<qsizetype>(std::clamp<qint64>(count, 0, items.size())));
}

// Dimmed, yet still seen on a grey desktop in the light look, and no fainter in the dark look than
// the strip's secondary text, which its backing is made to carry.
QColor emptySymbolColor(const QPalette& palette)
{
    return strip::dimmedStripForeground(palette, strip::kStripSecondaryTextStrength, 0.75);
}

// The dimmed symbol of an empty history: no tooltip, no clicks.
class EmptyClipboardSymbol : public QWidget {
public:
    explicit EmptyClipboardSymbol(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("emptyClipboardSymbol"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The size is rounded up to whole pixels so the symbol isn't clipped: at a scale of 1.5, 17
    // becomes 25.5 and the widget 26 by 26.
    void setPointSize(qreal size)
    {
        m_size = size;
        setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
        update();
    }

protected:
    // The pixmap is requested on every paint with the current palette and device pixel ratio, so a
    // change of look or screen needs no state of its own here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(rect(),
                           platform::paintedSymbol(this, QStringLiteral("doc.on.clipboard"), int(std::ceil(m_size)),
                                                   emptySymbolColor(palette()), devicePixelRatioF()));
    }

private:
    qreal m_size = kSymbolPointSize;
};

} // namespace

// ---- Anchors --------------------------------------------------------------------------------------

// Holds a popover anchor over the first icon of a run, following that icon as the strip changes, so
// an open popover stays with its category while icons come and go.
class ClipboardMenuBarView::AnchorHost : public QWidget {
public:
    // The host is a sibling of the icons, lies over one of them and lets the mouse through, so
    // presses still reach the icon. It must be shown explicitly, because a child added to a parent
    // that is already visible stays hidden otherwise.
    explicit AnchorHost(QWidget* view) : QWidget(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        anchor = new strip::PopoverAnchor(
            this, strip::PopoverAnchor::Options{ClipboardPopoverContent::kPopoverSize, false, false,
                                                ClipboardPopoverContent::kPopoverSizeRange});
        show();
    }

    // Moves the event filter from the old icon to the new one, so only the followed icon reports
    // moves and resizes. The same target still gets a sync, since its visibility may have changed
    // without either event. Null is allowed and collapses the host to an empty rectangle.
    void follow(QWidget* target)
    {
        if (m_target == target) {
            sync();
            return;
        }
        if (m_target)
            m_target->removeEventFilter(this);
        m_target = target;
        if (target)
            target->installEventFilter(this);
        sync();
    }

    strip::PopoverAnchor* anchor;

protected:
    // Only observes: the event goes on to the icon as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_target && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            sync();
        return QWidget::eventFilter(watched, event);
    }

private:
    // Icon and host share the view as parent, so the icon's geometry can be used unconverted.
    // isVisibleTo() asks whether the icon would show along with the view, so this also works
    // before the view itself is on screen. lower() keeps the host behind the icons.
    void sync()
    {
        setGeometry(m_target && m_target->isVisibleTo(parentWidget()) ? m_target->geometry() : QRect());
        lower();
    }

    // A guarded pointer, because icons are deleted by rebuild() while the host lives on; it then
    // reads as null.
    QPointer<QWidget> m_target;
};

// ---- ClipboardMenuBarView ------------------------------------------------------------------------

ClipboardMenuBarView::ClipboardMenuBarView(ClipboardManager& manager, settings::WidgetSettingsStore& store,
                                           bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_configureMenuBarPreview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("clipboardMenuBarView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kClipboardIconSpacing);
    // Ties the view's size to the layout's size hint, so it grows and shrinks with the icons
    // without any resize call in rebuild().
    m_layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(&m_manager, &ClipboardManager::itemsChanged, this, &ClipboardMenuBarView::rebuild);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &ClipboardMenuBarView::rebuild);
    // Each of these settings changes which icons are drawn, how many or how they behave, so they
    // all share one handler that starts again from the stored values.
    const auto rebuildOnChange = [this] { rebuild(); };
    for (const auto* setting : {&clipboardSettings::collapsed, &clipboardSettings::magnifyOnHover})
        setting->onChange(m_store, this, rebuildOnChange);
    for (const auto* setting : {&clipboardSettings::widgetImageCount, &clipboardSettings::widgetColorCount})
        setting->onChange(m_store, this, rebuildOnChange);
    for (const auto& [name, setting] : clipboardSettings::categoryCounts())
        setting->onChange(m_store, this, rebuildOnChange);
    rebuild();
}

// The hosts are still there at this point; as child widgets they are deleted later, by the QWidget
// destructor.
ClipboardMenuBarView::~ClipboardMenuBarView()
{
    // An open popover is a window of its own; it goes with its strip item.
    for (AnchorHost* host : std::as_const(m_anchorHosts)) {
        if (strip::StripPopover* popover = host->anchor->popover())
            delete popover;
    }
}

// A preview ignores the strip scale and stays at 17; otherwise a scale of 1.5 gives 25.5.
qreal ClipboardMenuBarView::iconPointSize() const
{
    return m_configureMenuBarPreview ? kSymbolPointSize : kSymbolPointSize * m_store.tessarineMenuBarScale();
}

// Filters the whole history first and cuts afterwards, so the count applies to matching entries
// and not to the entries looked through. The manager's order is kept.
QList<ClipboardItem> ClipboardMenuBarView::itemsForType(ClipboardPopoverType type) const
{
    const QString wanted = rawValue(category(type));
    QList<ClipboardItem> matching;
    for (const ClipboardItem& item : m_manager.items()) {
        if (rawValue(item.category()) == wanted)
            matching.append(item);
    }
    return firstN(matching, clipboardSettings::countFor(m_store, countKey(type)));
}

// The widget limit works on the list that is already cut, so the smaller number wins: a category
// count of 10 with a colour limit of 3 gives 3, and a count of 2 with the same limit gives 2.
QList<ClipboardItem> ClipboardMenuBarView::stripItemsForType(ClipboardPopoverType type) const
{
    const QList<ClipboardItem> items = itemsForType(type);
    if (type == ClipboardPopoverType::colors)
        return firstN(items, clipboardSettings::widgetColorCount.get(m_store));
    if (type == ClipboardPopoverType::images)
        return firstN(items, clipboardSettings::widgetImageCount.get(m_store));
    return items;
}

// Collects the categories that have entries, measures the row they would make and drops entries
// from the end of the longest colour or image run until it fits. If every run is down to one entry
// the result is returned even when it is still too long.
QList<std::pair<ClipboardPopoverType, QList<ClipboardItem>>> ClipboardMenuBarView::fittedStripItems() const
{
    QList<std::pair<ClipboardPopoverType, QList<ClipboardItem>>> shown;
    for (const ClipboardPopoverType type : kAllClipboardPopoverTypes) {
        if (QList<ClipboardItem> items = stripItemsForType(type); !items.isEmpty())
            shown.append({type, std::move(items)});
    }
    const qreal symbol = iconPointSize();
    // Predicts the width of an icon before its button exists. The choice between swatch or
    // thumbnail side and symbol size has to match what rebuild() asks the buttons to show, or the
    // fit is worked out for a different row.
    const auto width = [symbol](ClipboardPopoverType type, const ClipboardItem& item) {
        if (type == ClipboardPopoverType::colors)
            return ClipboardIconButton::widthFor(item.swatchColor() ? ClipboardIconButton::kSwatchSide : symbol);
        if (type == ClipboardPopoverType::images)
            return ClipboardIconButton::widthFor(item.thumbnail().isNull() ? symbol
                                                                           : ClipboardIconButton::kThumbnailSide);
        return ClipboardIconButton::widthFor(symbol);
    };
    // Reads the lists by reference, so each call measures the row after the latest cut. Colours
    // and images count one icon per entry, any other category a single icon. Gaps lie only between
    // icons: 5 icons add 4 gaps of 2, so 8.
    const auto total = [&] {
        qreal sum = 0;
        int count = 0;
        for (const auto& [type, items] : std::as_const(shown)) {
            const qsizetype icons =
                type == ClipboardPopoverType::colors || type == ClipboardPopoverType::images ? items.size() : 1;
            for (qsizetype i = 0; i < icons; ++i)
                sum += width(type, items[i]);
            count += int(icons);
        }
        return sum + qreal(std::max(0, count - 1)) * kClipboardIconSpacing;
    };
    // The item's background may pad it: what is cut is the padded length.
    const qreal scale = m_configureMenuBarPreview ? 1.0 : m_store.tessarineMenuBarScale();
    const qreal budget = strip::maxStripItemLength(scale) - strip::widestItemChromePadding(scale);
    // Each pass removes one entry or leaves the loop, so it ends. The strict comparison gives a
    // tie to the earlier category: with runs of 4 and 3, the 4 is cut to 3, and the next cut falls
    // on whichever comes first in strip order.
    while (total() > budget) {
        QList<ClipboardItem>* longest = nullptr;
        for (auto& [type, items] : shown) {
            if ((type == ClipboardPopoverType::colors || type == ClipboardPopoverType::images) && items.size() > 1
                && (!longest || items.size() > longest->size()))
                longest = &items;
        }
        if (!longest)
            break;
        longest->removeLast();
    }
    return shown;
}

QList<ClipboardItem> ClipboardMenuBarView::recentItems() const
{
    return firstN(m_manager.items(), kRecentCount);
}

// Counts the category's entries before the widget limits and the fitting, so the tooltip can say
// 10 while the strip shows 3 swatches.
QString ClipboardMenuBarView::helpText(ClipboardPopoverType type) const
{
    return QStringLiteral("%1 %2(s) in history").arg(itemsForType(type).size()).arg(rawValue(category(type)));
}

QList<ClipboardIconButton*> ClipboardMenuBarView::buttons() const
{
    return m_buttons;
}

strip::StripPopover* ClipboardMenuBarView::openPopover() const
{
    for (AnchorHost* host : m_anchorHosts) {
        if (strip::StripPopover* popover = host->anchor->popover())
            return popover;
    }
    return nullptr;
}

// Taking the button out of the old table means that what remains there after a rebuild is exactly
// what is no longer wanted. Reusing a button keeps the widget that a host may be following. Keys
// must be unique within one rebuild, and the order of calls is the order on the strip.
ClipboardIconButton* ClipboardMenuBarView::reuse(const QString& key, QHash<QString, ClipboardIconButton*>& previous,
                                                 const QString& symbol)
{
    ClipboardIconButton* button = previous.take(key);
    if (!button) {
        button = new ClipboardIconButton(symbol, iconPointSize(), this);
        button->setObjectName(QStringLiteral("clipboardIcon"));
        makeInertInPreview(button, m_configureMenuBarPreview);
    }
    m_buttonsByKey.insert(key, button);
    m_buttons.append(button);
    m_layout->addWidget(button, 0, Qt::AlignVCenter);
    button->show();
    return button;
}

// Rebuilds the row from the manager and the settings, and is safe to repeat with nothing changed,
// as each button is found again by its key and has its look and handlers set afresh. The steps
// depend on their order: icons first, then layout, then hosts, then popovers.
void ClipboardMenuBarView::rebuild()
{
    QHash<QString, ClipboardIconButton*> previous = std::exchange(m_buttonsByKey, {});
    // Deleting a layout item leaves its widget alone, so the buttons survive to be reused.
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
    m_buttons.clear();
    m_firstOfRun.clear();
    const qreal size = iconPointSize();
    const bool magnify = clipboardSettings::magnifyOnHover.get(m_store);

    // With an empty history no button is taken from the old table, so all of them are retired by
    // the loop further down.
    if (m_manager.items().isEmpty()) {
        if (!m_emptySymbol)
            m_emptySymbol = new EmptyClipboardSymbol(this);
        static_cast<EmptyClipboardSymbol*>(m_emptySymbol)->setPointSize(size);
        m_layout->addWidget(m_emptySymbol, 0, Qt::AlignVCenter);
        m_emptySymbol->show();
    } else {
        if (m_emptySymbol) {
            m_emptySymbol->deleteLater();
            m_emptySymbol = nullptr;
        }
        if (clipboardSettings::collapsed.get(m_store)) {
            ClipboardIconButton* button =
                reuse(QStringLiteral("collapsed"), previous, QStringLiteral("doc.on.clipboard"));
            button->showSymbol(QStringLiteral("doc.on.clipboard"), size);
            button->setMagnifyOnHover(false);
            button->setToolTip(
                platform::plainToolTip(QStringLiteral("%1 clipboard item(s)").arg(recentItems().size())));
            // Looks up the newest entry when pressed instead of capturing one now, and does
            // nothing if the history is empty by then.
            button->onLeftClick = [this] {
                if (const QList<ClipboardItem> recent = recentItems(); !recent.isEmpty())
                    m_manager.copyToPasteboard(recent.first());
            };
            button->onRightClick = [this] { collapsedRightClick(); };
            m_firstOfRun.insert(kCollapsedKey, button);
        } else {
            for (const auto& [type, items] : fittedStripItems()) {
                const QString symbol = symbolName(type);
                const QString help = helpText(type);
                auto rightClick = [this, type] { categoryRightClick(type); };
                if (type == ClipboardPopoverType::colors || type == ClipboardPopoverType::images) {
                    for (const ClipboardItem& item : items) {
                        // Keyed by the entry's id, so an entry that moves along the run keeps its
                        // button.
                        ClipboardIconButton* button =
                            reuse(QStringLiteral("item:") + item.id.toString(), previous, symbol);
                        if (type == ClipboardPopoverType::images)
                            button->showThumbnail(item.thumbnail(), symbol, size);
                        else
                            button->showSwatch(item.swatchColor(), symbol, size);
                        button->setMagnifyOnHover(magnify);
                        button->setToolTip(platform::plainToolTip(help));
                        // Holds its own copy of the entry, so the press copies what this icon
                        // shows, whatever has happened to the list.
                        button->onLeftClick = [this, item] { m_manager.copyToPasteboard(item); };
                        button->onRightClick = rightClick;
                        // Without the check, later icons would overwrite the value and the popover
                        // would hang from the last icon of the run.
                        if (!m_firstOfRun.contains(int(type)))
                            m_firstOfRun.insert(int(type), button);
                    }
                } else {
                    ClipboardIconButton* button =
                        reuse(QStringLiteral("type:") + rawValue(category(type)), previous, symbol);
                    button->showSymbol(symbol, size);
                    button->setMagnifyOnHover(magnify);
                    button->setToolTip(platform::plainToolTip(help));
                    button->onLeftClick = [this, type] {
                        if (const QList<ClipboardItem> items = itemsForType(type); !items.isEmpty())
                            m_manager.copyToPasteboard(items.first());
                    };
                    button->onRightClick = rightClick;
                    m_firstOfRun.insert(int(type), button);
                }
            }
        }
    }
    // Hidden at once so they vanish from the strip, but deleted only back in the event loop, which
    // matters if this rebuild runs inside a handler of one of these buttons.
    for (ClipboardIconButton* stale : std::as_const(previous)) {
        stale->hide();
        stale->deleteLater();
    }
    // Lays the icons out now, so the hosts copy their new positions and not the old ones. A key
    // without an icon yields null, which collapses its host.
    m_layout->activate();
    for (auto it = m_anchorHosts.cbegin(); it != m_anchorHosts.cend(); ++it)
        it.value()->follow(m_firstOfRun.value(it.key()));
    syncPopovers();
}

// Hosts are created on first use and kept in the table. A new one is pointed at its icon right
// away, as the next rebuild may be far off.
ClipboardMenuBarView::AnchorHost* ClipboardMenuBarView::anchorHost(int key)
{
    AnchorHost* host = m_anchorHosts.value(key);
    if (!host) {
        host = new AnchorHost(this);
        m_anchorHosts.insert(key, host);
        host->follow(m_firstOfRun.value(key));
    }
    return host;
}

// Brings the real popovers in line with m_activePopover and m_collapsedPopoverShown. Callers must
// set that state and m_snapshot first, because the content is built from the snapshot.
void ClipboardMenuBarView::syncPopovers()
{
    auto content = [this] {
        return new ClipboardPopoverContent(m_snapshot,
                                           [this](const ClipboardItem& item) { m_manager.copyToPasteboard(item); });
    };
    auto presented = [this](int key) {
        return key == kCollapsedKey ? m_collapsedPopoverShown : m_activePopover == ClipboardPopoverType(key);
    };
    // Closing first, so a switch never holds two popups open at once.
    for (const bool opening : {false, true}) {
        // Keys run from -1 for the collapsed symbol up through the categories, which relies on the
        // enum values being 0, 1, 2 and so on without gaps. In the closing pass a key without a
        // host is skipped, since nothing was ever opened there and a host would be made for
        // nothing.
        for (int key = kCollapsedKey; key < int(kAllClipboardPopoverTypes.size()); ++key) {
            if (presented(key) != opening || (!opening && !m_anchorHosts.contains(key)))
                continue;
            anchorHost(key)->anchor->updatePopover(
                opening, [this, key] { popoverDismissed(key); }, content);
        }
    }
}

// The snapshot is taken only when the category changes to another one, so repeating the current
// type doesn't alter the list behind an open popover. Clearing leaves the last snapshot in place.
void ClipboardMenuBarView::setActivePopover(std::optional<ClipboardPopoverType> type)
{
    if (m_activePopover == type)
        return;
    m_activePopover = type;
    if (type)
        m_snapshot = itemsForType(*type);
}

void ClipboardMenuBarView::setCollapsedPopoverShown(bool shown)
{
    if (m_collapsedPopoverShown == shown)
        return;
    m_collapsedPopoverShown = shown;
    if (shown)
        m_snapshot = recentItems();
}

void ClipboardMenuBarView::popoverDismissed(int key)
{
    m_dismissedKey = key;
    m_hasDismissed = true;
    m_dismissedAt.start();
    // Only the popover that is still wanted resets the state: the close report of one that was switched
    // away from must not close its successor.
    if (key == kCollapsedKey)
        m_collapsedPopoverShown = false;
    else if (m_activePopover == ClipboardPopoverType(key))
        m_activePopover.reset();
}

// Consumes the record of the last close, so call it once per press. After a close, a press on the
// same key at 120 ms is swallowed, and a second at 200 ms counts as real; at exactly 300 ms the
// press already counts. A press on a different key also clears the record.
bool ClipboardMenuBarView::swallowReplayedPress(int key)
{
    const bool closingPress = m_hasDismissed && m_dismissedKey == key && m_dismissedAt.elapsed() < kClosingPressMs;
    m_hasDismissed = false;
    return closingPress;
}

// Toggles: with images open, a press on images closes them, while a press on colours switches
// over, and syncPopovers() closes the one before opening the other.
void ClipboardMenuBarView::categoryRightClick(ClipboardPopoverType type)
{
    if (swallowReplayedPress(int(type)))
        return;
    if (m_activePopover != type)
        m_snapshot = itemsForType(type);
    setActivePopover(m_activePopover == type ? std::nullopt : std::optional(type));
    syncPopovers();
}

// The same toggle for the single symbol, with the newest entries of any category as the snapshot.
void ClipboardMenuBarView::collapsedRightClick()
{
    if (swallowReplayedPress(kCollapsedKey))
        return;
    if (!m_collapsedPopoverShown)
        m_snapshot = recentItems();
    setCollapsedPopoverShown(!m_collapsedPopoverShown);
    syncPopovers();
}

} // namespace tessarine::widgets::desk

#include "moc_ClipboardMenuBarView.cpp"
