#pragma once

#include "widgets/desk/DeskStyle.h"
#include "widgets/desk/EmojiIconButton.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace tessarine::platform {
class Pasteboard;
}

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
class StripPopover;
} // namespace tessarine::strip

namespace tessarine::widgets::desk {

class EmojiManager;

// Copies an emoji as plain text, then records the use.
void copyEmoji(platform::Pasteboard& pasteboard, EmojiManager& manager, const QString& emoji);

// The recent emojis the strip item and the main view show: hidden ones left out, at most `count`.
QStringList displayedEmojis(const QStringList& recents, const QStringList& hidden, qint64 count);

// The emoji widget's strip item: the most recent emojis (or a placeholder). A left press copies one;
// a right press opens the gallery under that icon, and a pick there copies and closes it.
class EmojiMenuBarView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPlaceholder = QStringLiteral("\U0001F600");

    EmojiMenuBarView(EmojiManager& manager, settings::WidgetSettingsStore& store, platform::Pasteboard& pasteboard,
                     bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~EmojiMenuBarView() override;

    QStringList displayedEmojis() const;
    std::optional<QString> galleryPopoverEmoji() const { return m_galleryPopoverEmoji; }
    qreal emojiPointSize() const;
    QList<EmojiIconButton*> buttons() const { return m_buttons; }
    strip::StripPopover* openPopover() const;

    void copy(const QString& emoji);
    void iconRightClick(const QString& emoji);
    void selectFromGallery(const QString& emoji);

private:
    void rebuild();
    void syncPopovers();

    EmojiManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    platform::Pasteboard& m_pasteboard;
    bool m_configureMenuBarPreview;
    QHBoxLayout* m_layout;
    QList<EmojiIconButton*> m_buttons;
    QHash<QString, EmojiIconButton*> m_buttonsByKey;
    std::optional<QString> m_galleryPopoverEmoji;
    CoalescedRefresh m_refresh;
};

} // namespace tessarine::widgets::desk
