/*
 * Holds one favourite, its picture data and the strip's scale for a button that paints them; they
 * are set once, at construction.
 */
#pragma once

#include "widgets/contacts/ContactFavorite.h"

#include <QAbstractButton>
#include <QByteArray>

#include <optional>

namespace tessarine::widgets::contacts {

// One favourite's picture beside the widget's symbol in the strip.
class StripFavoritePicture : public QAbstractButton {
    Q_OBJECT
public:
    StripFavoritePicture(const ContactFavorite& favorite, std::optional<QByteArray> picture, double scale,
                         const QString& toolTip, QWidget* parent = nullptr);
    const ContactFavorite& favorite() const { return m_favorite; }
    // Tells whether picture data was given, not whether it can be decoded.
    bool hasPicture() const { return m_picture.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContactFavorite m_favorite;
    std::optional<QByteArray> m_picture;
    double m_scale;
};

} // namespace tessarine::widgets::contacts
