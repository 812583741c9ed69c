#pragma once

#include <QIcon>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>

class QPainter;

namespace tessarine::palette {

enum class ThumbnailStyle { imageSquare, documentAspectHeight };

// Whether a palette row for this file draws the file's picture: images, PDFs, text, rich text,
// presentations and spreadsheets (by the type its name gives), and a few document extensions.
bool canShowFileThumbnail(const QUrl& url);
ThumbnailStyle thumbnailStyle(const QUrl& url);
// The sides at which a thumbnail view of `size` paints its fallback icon until the picture arrives.
QList<int> fileThumbnailFallbackSides(int size);

// The file's picture at about `pixelSize`: the desktop's cached thumbnail while it still describes
// the file, else the decoded image, else a PDF's first page. None for anything else. Any thread.
std::optional<QImage> loadPreviewImage(const QString& path, int pixelSize);

// The side in pixels a palette row's thumbnail is loaded at, for a screen's device pixel ratio.
int thumbnailLoadPixels(qreal devicePixelRatio);

// The frame a thumbnail of `size` takes for the picture it shows, and the picture painted in it, cut
// to rounded corners: a list that paints its rows itself draws a loaded thumbnail as the view does.
QSize fileThumbnailFrame(int size, ThumbnailStyle style, const QImage& thumbnail);
void paintFileThumbnail(QPainter& painter, const QRectF& frame, const QImage& thumbnail, ThumbnailStyle style);

// A file's thumbnail in a palette row, loaded off the main thread; the fallback icon (or a photo
// symbol) shows until it arrives, and stays when there is none. Given the picture already loaded,
// it shows that at once and loads nothing.
class FileThumbnailView : public QWidget {
    Q_OBJECT
public:
    FileThumbnailView(const QUrl& fileURL, const QIcon& fallbackIcon, int size, ThumbnailStyle style,
                      QWidget* parent = nullptr, const QImage& loaded = QImage());

    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    QSize sizeHint() const override;

signals:
    void thumbnailLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl m_url;
    QIcon m_fallback;
    int m_size;
    ThumbnailStyle m_style;
    QImage m_thumbnail;
    QWidget* m_placeholder = nullptr;
};

} // namespace tessarine::palette
