/*
 * Shows the recent emojis as a row of clickable icons and keeps the gallery popover attached to
 * the right one. Changes to the recents, the hidden list, the count or the bar scale ask m_refresh
 * for an update, which runs rebuild(); that reuses buttons by key and ends in syncPopovers().
 * m_galleryPopoverEmoji records which icon should have its gallery open: code changes it first,
 * then calls syncPopovers() to make the popovers match. A copy also records a use in the manager,
 * whose change signal leads back to a rebuild.
 */
#include "widgets/desk/EmojiMenuBarView.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "widgets/desk/DeskStyle.h"
#include "widgets/desk/EmojiGalleryPopover.h"
#include "widgets/desk/EmojiManager.h"
#include "widgets/desk/EmojiSettings.h"

#include <QHBoxLayout>
#include <QMimeData>

#include <cmath>

namespace tessarine::widgets::desk {

namespace {

constexpr qreal kEmojiPointSize = 17;

} // namespace

void copyEmoji(platform::Pasteboard& pasteboard, EmojiManager& manager, const QString& emoji)
{
    pasteboard.setContents(platform::pasteboard::stringContents(emoji));
    manager.useEmoji(emoji);
}

// Hidden emojis don't use up the count, so later recents move into their places: recents A, B, C,
// D with B hidden and a count of 2 give A, C. A count of zero or less gives an empty list.
QStringList displayedEmojis(const QStringList& recents, const QStringList& hidden, qint64 count)
{
    QStringList shown;
    for (const QString& emoji : recents) {
        if (qint64(shown.size()) >= count)
            break;
        if (!hidden.contains(emoji))
            shown.append(emoji);
    }
    return shown;
}

// The manager, store and pasteboard are kept by reference, so they must outlive the view.
EmojiMenuBarView::EmojiMenuBarView(EmojiManager& manager, settings::WidgetSettingsStore& store,
                                   platform::Pasteboard& pasteboard, bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_store(store)
    , m_pasteboard(pasteboard)
    , m_configureMenuBarPreview(configureMenuBarPreview)
    , m_refresh(this, [this] { rebuild(); })
{
    setObjectName(QStringLiteral("emojiMenuBarView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    // Ties the widget's size to the layout's size hint, so it grows and shrinks with the number of
    // icons.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    // Rebuilt once after a use's steps, so an icon keeps its identity (and its gallery) when its emoji moves.
    auto request = [this] { m_refresh.request(); };
    connect(&m_manager, &EmojiManager::recentEmojisChanged, this, request);
    emojiSettings::hiddenFromWidget.onChange(m_store, this, request);
    emojiSettings::widgetCount.onChange(m_store, this, request);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, request);
    // The first fill runs directly, so the row is complete when the constructor returns.
    rebuild();
}

EmojiMenuBarView::~EmojiMenuBarView()
{
    // A gallery's callbacks capture this view, so an open one is deleted while the members still
    // exist. The buttons are child widgets and go later, with the QWidget base.
    for (EmojiIconButton* button : std::as_const(m_buttons)) {
        if (strip::StripPopover* popover = button->anchor()->popover())
            delete popover;
    }
}

QStringList EmojiMenuBarView::displayedEmojis() const
{
    // The desk:: qualifier is needed: inside the class the plain name finds this member, which
    // takes no arguments.
    return desk::displayedEmojis(m_manager.recentEmojis(), emojiSettings::hiddenFromWidget.get(m_store),
                                 emojiSettings::effectiveWidgetCount(m_store));
}

qreal EmojiMenuBarView::emojiPointSize() const
{
    // The preview ignores the bar scale: at a scale of 1.5 the strip uses 25.5 points and the
    // preview stays at 17.
    return m_configureMenuBarPreview ? kEmojiPointSize : kEmojiPointSize * m_store.tessarineMenuBarScale();
}

strip::StripPopover* EmojiMenuBarView::openPopover() const
{
    for (EmojiIconButton* button : m_buttons) {
        if (strip::StripPopover* popover = button->anchor()->popover())
            return popover;
    }
    return nullptr;
}

void EmojiMenuBarView::copy(const QString& emoji)
{
    copyEmoji(m_pasteboard, m_manager, emoji);
}

void EmojiMenuBarView::iconRightClick(const QString& emoji)
{
    // A second right click on the same icon clears the state and closes the gallery; one on
    // another icon moves it there. An empty optional equals no emoji, so the first click opens.
    m_galleryPopoverEmoji = m_galleryPopoverEmoji == emoji ? std::nullopt : std::optional(emoji);
    syncPopovers();
}

void EmojiMenuBarView::selectFromGallery(const QString& emoji)
{
    // Closed first, so the strip's rebuild after the use never reopens a gallery on the picked emoji.
    m_galleryPopoverEmoji.reset();
    syncPopovers();
    copy(emoji);
}

void EmojiMenuBarView::rebuild()
{
    // Buttons still in `previous` after the loop below have no place in the new row.
    QHash<QString, EmojiIconButton*> previous = std::exchange(m_buttonsByKey, {});
    // Deleting a layout item leaves its widget alive, so the buttons can be added again.
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
    m_buttons.clear();
    const qreal size = emojiPointSize();
    QStringList shown = displayedEmojis();
    const bool placeholder = shown.isEmpty();
    if (placeholder)
        shown = {kPlaceholder};
    for (const QString& emoji : std::as_const(shown)) {
        // The prefix keeps the placeholder apart from the same emoji as a real recent, so the two
        // never share a button.
        const QString key = (placeholder ? QStringLiteral("placeholder:") : QString()) + emoji;
        EmojiIconButton* button = previous.take(key);
        if (!button) {
            button = new EmojiIconButton(emoji, size, this);
            makeInertInPreview(button, m_configureMenuBarPreview);
        }
        // Reused buttons are updated too, as the scale may have changed since they were made.
        button->setPointSize(size);
        button->setToolTip(platform::plainToolTip(
            placeholder ? QStringLiteral("Emoji \u2013 right-click for gallery")
                        : emoji + QStringLiteral(" \u2013 left-click copy, right-click gallery")));
        button->onLeftClick = [this, emoji] { copy(emoji); };
        button->onRightClick = [this, emoji] { iconRightClick(emoji); };
        m_buttonsByKey.insert(key, button);
        m_buttons.append(button);
        m_layout->addWidget(button, 0, Qt::AlignVCenter);
        button->show();
    }
    for (EmojiIconButton* stale : std::as_const(previous)) {
        // Its gallery goes with it.
        if (stale->anchor()->popover() && m_galleryPopoverEmoji == stale->emoji())
            m_galleryPopoverEmoji.reset();
        stale->anchor()->updatePopover(false, {}, {});
        // Hidden at once because deleteLater() waits for the event loop, and the old icon would
        // stay visible until then.
        stale->hide();
        stale->deleteLater();
    }
    // Positions the icons now, not on a later layout event, before a gallery may open on one.
    m_layout->activate();
    syncPopovers();
}

void EmojiMenuBarView::syncPopovers()
{
    // Closing first, so moving the gallery never holds two popups open at once.
    for (const bool opening : {false, true}) {
        for (EmojiIconButton* button : std::as_const(m_buttons)) {
            const QString emoji = button->emoji();
            const bool presented = m_galleryPopoverEmoji == emoji;
            // The closing pass handles unwanted icons that have a popover, the opening pass only
            // the wanted icon. Moving from A to B closes A in the first pass and opens B in the
            // second.
            if (presented != opening || (!opening && !button->anchor()->popover()))
                continue;
            button->anchor()->updatePopover(
                opening,
                [this, emoji] {
                    // Only the gallery still wanted resets the state; one being moved away from does not.
                    if (m_galleryPopoverEmoji == emoji)
                        m_galleryPopoverEmoji.reset();
                },
                [this] {
                    return new EmojiGalleryPopover(m_manager, m_store,
                                                   [this](const QString& picked) { selectFromGallery(picked); });
                });
        }
    }
}

} // namespace tessarine::widgets::desk

#include "moc_EmojiMenuBarView.cpp"
