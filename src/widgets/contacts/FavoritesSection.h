#pragma once

#include "widgets/contacts/ContactFavorite.h"

#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace tessarine::widgets::contacts {

class ContactFavoritesManager;
class FavoriteChip;

// The "Favorites" title over a sideways-scrolling row of chips, one per favourite of the store in its
// order (also those hidden from the strip item). Hidden while the store has none; follows the store
// and the shared pictures.
class FavoritesSection : public QWidget {
    Q_OBJECT
public:
    using ToolTip = std::function<QString(const ContactFavorite&)>;
    using Tap = std::function<void(const ContactFavorite&)>;

    FavoritesSection(ContactFavoritesManager& manager, ToolTip toolTip, Tap tap, QWidget* parent = nullptr);

    QList<FavoriteChip*> chips() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void colourTitle();

    ContactFavoritesManager& m_manager;
    ToolTip m_toolTip;
    Tap m_tap;
    QLabel* m_title = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
};

} // namespace tessarine::widgets::contacts
