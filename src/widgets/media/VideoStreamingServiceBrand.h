#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace tessarine::widgets::media {

// The streaming services the probe recognises, in their fixed order.
enum class VideoStreamingServiceBrand {
    youtube,
    netflix,
    disney,
    max,
    hulu,
    prime,
    apple,
    paramount,
    peacock,
    crunchyroll
};

const QList<VideoStreamingServiceBrand>& allStreamingBrands();
// Exact, case-sensitive match of a raw value ("netflix"); anything else is no brand.
std::optional<VideoStreamingServiceBrand> streamingBrandFromRawValue(const QString& rawValue);
QString rawValue(VideoStreamingServiceBrand brand);
QString displayName(VideoStreamingServiceBrand brand);
QString assetImageName(VideoStreamingServiceBrand brand);

// Where PNGs named after `assetImageName` replace the built-in marks.
QString brandAssetFolder();
// The PNG of that name, when it exists and decodes, at most 640 pixels on its longer side. Decodes:
// workers only.
std::optional<QImage> loadBrandAssetImage(VideoStreamingServiceBrand brand);
// The brand's colour, filling 160 x 90 points.
QImage solidBrandPosterImage(VideoStreamingServiceBrand brand);
// The built-in mark drawn into `frame` (a 160 x 90 point layout, scaled to the frame).
void paintStreamingBrandMark(QPainter& painter, VideoStreamingServiceBrand brand, const QRectF& frame);
// The poster: the asset PNG once the picture kit has decoded it (on a worker; views redraw on
// strip::PictureCache's news), else the mark at 160 x 90 points and twice the pixels, made once per
// brand and process, so later calls return the same image.
QImage brandPosterImage(VideoStreamingServiceBrand brand);

// A brand's poster scaled to fill the widget, keeping its 16:9 shape.
class StreamingBrandedMarkView : public QWidget {
public:
    explicit StreamingBrandedMarkView(VideoStreamingServiceBrand brand, QWidget* parent = nullptr);
    VideoStreamingServiceBrand brand() const { return m_brand; }
    QSize sizeHint() const override { return {96, 54}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VideoStreamingServiceBrand m_brand;
};

} // namespace tessarine::widgets::media
