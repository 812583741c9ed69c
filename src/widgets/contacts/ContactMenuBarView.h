#pragma once

#include "settings/TessarineWidget.h"
#include "widgets/contacts/StripFavoritePicture.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QScrollArea;
class QToolButton;

namespace tessarine::platform {
class MessageSender;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
class StripPopover;
} // namespace tessarine::strip

namespace tessarine::widgets::contacts {

class ContactFavoritesManager;
struct LinkOpener;

// The FaceTime or Quick Text strip item: the widget's symbol, which opens and closes its panel in a
// popover, followed by the pictures of the favourites shown in the widget. A FaceTime picture calls
// at once; a Quick Text picture opens the popover with that favourite's number.
class ContactMenuBarView : public QWidget {
    Q_OBJECT
public:
    enum class Kind { faceTime, quickText };

    struct Services {
        ContactFavoritesManager& favorites;
        settings::WidgetSettingsStore& store;
        platform::UserDefaults& defaults;
        LinkOpener& opener;
        platform::MessageSender& sender;
        // Flashes a line on the strip (a call that found no handler); nothing when empty.
        std::function<void(const QString& message)> showNotice = {};
    };

    ContactMenuBarView(Kind kind, Services services, const settings::StripViewContext& context,
                       QWidget* parent = nullptr);
    ~ContactMenuBarView() override;

    Kind kind() const { return m_kind; }
    double scale() const;
    QToolButton* symbolButton() const { return m_symbol; }
    QList<StripFavoritePicture*> pictures() const;
    QScrollArea* pictureStrip() const { return m_scroll; }

    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    strip::StripPopover* popover() const;
    QSize popoverContentSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void updatePopover();
    void pictureTapped(const ContactFavorite& favorite);
    QWidget* makePanel();

    Kind m_kind;
    Services m_services;
    bool m_preview;
    bool m_showPopover = false;
    QHBoxLayout* m_layout = nullptr;
    QToolButton* m_symbol = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
};

using FaceTimeMenuBarView = ContactMenuBarView;
using QuickTextMenuBarView = ContactMenuBarView;

} // namespace tessarine::widgets::contacts
