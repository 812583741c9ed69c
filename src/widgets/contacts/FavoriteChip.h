#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QString>

#include <optional>

namespace tessarine::widgets::contacts {

struct ContactFavorite;

// A favourite in a panel's favourites row: its picture (40) over its short name, on a faint rounded card.
class FavoriteChip : public QAbstractButton {
    Q_OBJECT
public:
    FavoriteChip(const ContactFavorite& favorite, std::optional<QByteArray> picture, const QString& toolTip,
                 QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_displayName;
    QString m_shortName;
    std::optional<QByteArray> m_picture;
};

} // namespace tessarine::widgets::contacts
