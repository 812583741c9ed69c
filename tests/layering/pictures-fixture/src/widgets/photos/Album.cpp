/*
 * Obtains an album's pictures: show takes them from paths and raw bytes, while fine works with
 * format lists, a compiled-in resource, an existing pixmap and a blank image.
 */
#include <QImageReader>
#include <QPixmap>

// A QImageReader named in a comment is no decode.
void Album::show(const QString& photoPath, const QByteArray& bytes)
{
    QImageReader reader(photoPath);
    QImage image;
    image.loadFromData(bytes);
    const QImage other = QImage::fromData(bytes);
    QPixmap picture(photoPath);
    m_icon = QIcon(QStringLiteral("/usr/share/pixmaps/album.png"));
    m_cover.load(coverFile);
    m_badge.addFile(m_badgeName);
    QSvgRenderer renderer(bytes);
}

void Album::fine()
{
    // Asks which types the image plugins support, without opening a picture.
    const QList<QByteArray> types = QImageReader::supportedMimeTypes();
    // A path starting with :/ is looked up in Qt's compiled-in resources, not on disk.
    m_logo = QIcon(QStringLiteral(":/album/logo.svg"));
    m_round = QIcon(pixmap);
    QImage blank(64, 64, QImage::Format_ARGB32);
    m_url = QUrl(QStringLiteral("https://example.org/a.png"));
}
