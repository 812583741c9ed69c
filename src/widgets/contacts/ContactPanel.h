#pragma once

#include "widgets/contacts/ContactFavorite.h"
#include "widgets/contacts/FavoritesSection.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::contacts {

class ContactFavoritesManager;

enum class ContactPanelMode { panel, menuBarPopover };
using FaceTimeWidgetContentMode = ContactPanelMode;
using QuickTextWidgetContentMode = ContactPanelMode;

struct LinkOpener;

// What the FaceTime and Quick Text panels share: the padded column, the favourites row in the strip's
// popover, the number field, and on first appearance the last number in an empty field.
class ContactPanel : public QWidget {
    Q_OBJECT
public:
    QLineEdit* phoneField() const { return m_phone; }
    FavoritesSection* favoritesSection() const { return m_favorites; }

protected:
    ContactPanel(ContactPanelMode mode, ContactFavoritesManager& manager, platform::UserDefaults& defaults,
                 LinkOpener& opener, QString lastPhoneKey, FavoritesSection::ToolTip chipToolTip, QWidget* parent);

    QVBoxLayout* panelLayout() const { return m_layout; }
    // A symbol in the colour of the panel's button text, so it reads in the light and the dark look.
    void setButtonSymbol(QAbstractButton* button, const QString& symbol) const;
    // The panel's look changed (a dark popover took it): colours set from the palette are set again.
    virtual void lookChanged() = 0;
    void changeEvent(QEvent* event) override;
    virtual void favoriteTapped(const ContactFavorite& favorite) = 0;
    // Once, when the panel first comes on screen, after the last number was filled in.
    virtual void appeared() = 0;
    void showEvent(QShowEvent* event) override;

    ContactPanelMode m_mode;
    ContactFavoritesManager& m_manager;
    platform::UserDefaults& m_defaults;
    LinkOpener& m_opener;
    const QString m_lastPhoneKey;
    bool m_appeared = false;

private:
    QVBoxLayout* m_layout = nullptr;
    FavoritesSection* m_favorites = nullptr;
    QLineEdit* m_phone = nullptr;
};

// A caption in the caption font that wraps; orange for problems, the secondary colour otherwise.
QLabel* makePanelCaption(QWidget* parent);
void setPanelCaption(QLabel* caption, const QString& text, bool warning);

} // namespace tessarine::widgets::contacts
