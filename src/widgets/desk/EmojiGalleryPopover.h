#pragma once

#include "widgets/desk/DeskStyle.h"
#include "widgets/desk/EmojiCatalogue.h"
#include "widgets/desk/EmojiGrid.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::desk {

class EmojiManager;

// The emoji gallery in its popover: a search field, then the recent emojis and every other emoji, or
// the search result alone. Re-evaluated on each keystroke and on each change of the recents or the two
// gallery settings.
class EmojiGalleryPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kPopoverSize{340, 360};

    EmojiGalleryPopover(EmojiManager& manager, settings::WidgetSettingsStore& store,
                        std::function<void(const QString&)> onSelect, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The grids shown, top to bottom, and the "Recents" title (null when not shown).
    QList<EmojiGrid*> grids() const;
    QLabel* recentsTitle() const { return m_recentsTitle; }

    GallerySections sections() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void evaluate();
    QWidget* makeSection(const QString& title, const QList<EmojiWithName>& entries, QWidget* parent);

    EmojiManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    std::function<void(const QString&)> m_onSelect;
    QLineEdit* m_search = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QLabel* m_recentsTitle = nullptr;
    QList<EmojiGrid*> m_grids;
    CoalescedRefresh m_refresh;
};

} // namespace tessarine::widgets::desk
