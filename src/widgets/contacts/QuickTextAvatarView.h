#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace tessarine::widgets::contacts {

struct ContactFavorite;

// Draws a contact's round picture into `rect`: the picture scaled to fill and clipped to the circle,
// or, without a readable picture, the initials on a faint disc.
void paintContactAvatar(QPainter& painter, const QRectF& rect, const std::optional<QByteArray>& pictureData,
                        const QString& displayName, const QColor& primary);
// The initials' point size for an avatar of `size`: 0.32 x size, never below 10.
double avatarInitialsPointSize(double size);

// The round picture of a contact or favourite, exactly size x size.
class QuickTextAvatarView : public QWidget {
    Q_OBJECT
public:
    QuickTextAvatarView(std::optional<QByteArray> thumbnailData, QString displayName, double size,
                        QWidget* parent = nullptr);

    QString initials() const;
    void setThumbnailData(std::optional<QByteArray> data);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QByteArray> m_thumbnailData;
    QString m_displayName;
    double m_size;
};

} // namespace tessarine::widgets::contacts
