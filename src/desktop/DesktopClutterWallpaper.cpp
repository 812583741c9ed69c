#include "desktop/DesktopClutterWallpaper.h"

#include "platform/work/WorkerPool.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>
#include <QXmlStreamReader>

#include <cmath>

namespace tessarine::desktop {

QString WallpaperPresentation::text() const
{
    return (url ? url->toString(QUrl::FullyEncoded) : QString()) + QLatin1Char('|') + QString::number(scalingRaw)
        + QLatin1Char('|') + (allowClipping ? QStringLiteral("true") : QStringLiteral("false"));
}

WallpaperPresentation WallpaperSource::presentation(const QScreen* screen) const
{
    WallpaperPresentation result;
    result.url = desktopImageURL(screen);
    const QVariantMap options = desktopImageOptions(screen);
    const QVariant scaling = options.value(QString::fromLatin1(kScalingOption));
    if (scaling.typeId() == QMetaType::Int || scaling.typeId() == QMetaType::LongLong)
        result.scalingRaw = scaling.toInt();
    const QVariant clipping = options.value(QString::fromLatin1(kAllowClippingOption));
    if (clipping.typeId() == QMetaType::Bool || clipping.typeId() == QMetaType::Int)
        result.allowClipping = clipping.toBool();
    return result;
}

// --- GNOME --------------------------------------------------------------------------------------

namespace {

constexpr qint64 kGnomeCacheMs = 5000;
constexpr int kGsettingsTimeoutMs = 1000;

qint64 monotonicNowMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

GnomeWallpaperSource::GnomeWallpaperSource(std::function<bool()> isDark) : m_isDark(std::move(isDark)) {}

QString GnomeWallpaperSource::read(const QString& key)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
    if (!process.waitForFinished(kGsettingsTimeoutMs)) {
        process.kill();
        process.waitForFinished(kGsettingsTimeoutMs);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void GnomeWallpaperSource::ensureFresh() const
{
    // gsettings takes about a tenth of a second per key, so it runs on a worker thread; until its
    // answer arrives the values last read stand (none at first), and the next check takes it up.
    if (m_reading.isValid()) {
        if (!m_reading.isFinished())
            return;
        const Values values = m_reading.result();
        m_reading = {};
        m_uri = values[0];
        m_darkUri = values[1];
        m_options = values[2];
    }
    const qint64 now = monotonicNowMs();
    if (m_readAtMs >= 0 && now - m_readAtMs < kGnomeCacheMs)
        return;
    m_readAtMs = now;
    m_reading = QtConcurrent::run(&platform::workerPool(), [] {
        return Values{read(QStringLiteral("picture-uri")), read(QStringLiteral("picture-uri-dark")),
                      read(QStringLiteral("picture-options"))};
    });
}

void GnomeWallpaperSource::reload()
{
    m_readAtMs = -1;
}

std::optional<QUrl> GnomeWallpaperSource::parseUriValue(const QString& gsettingsOutput)
{
    QString value = gsettingsOutput.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('\'') || value.front() == QLatin1Char('"'))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    if (value.isEmpty())
        return std::nullopt;
    QUrl url(value, QUrl::StrictMode);
    if (url.isValid() && url.scheme().isEmpty() && value.startsWith(QLatin1Char('/')))
        url = QUrl::fromLocalFile(value);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    return url;
}

QVariantMap GnomeWallpaperSource::optionsFor(const QString& pictureOptions)
{
    QString value = pictureOptions.trimmed();
    value.remove(QLatin1Char('\''));
    // Scaling numbers: 1 stretch, 2 none (centred or tiled), 3 keep proportions.
    struct Mode {
        const char* name;
        int scaling;
        bool clipping;
    };
    static constexpr Mode kModes[] = {
        {"zoom", 3, true},    {"spanned", 3, true},   {"stretched", 1, true},
        {"scaled", 3, false}, {"centered", 2, false}, {"wallpaper", 2, false},
    };
    for (const Mode& mode : kModes) {
        if (value == QLatin1String(mode.name))
            return {{QString::fromLatin1(kScalingOption), mode.scaling}, {QString::fromLatin1(kAllowClippingOption), mode.clipping}};
    }
    return {};
}

std::optional<QUrl> GnomeWallpaperSource::desktopImageURL(const QScreen*) const
{
    ensureFresh();
    if (m_isDark && m_isDark()) {
        if (auto dark = parseUriValue(m_darkUri))
            return dark;
    }
    return parseUriValue(m_uri);
}

QVariantMap GnomeWallpaperSource::desktopImageOptions(const QScreen*) const
{
    ensureFresh();
    return optionsFor(m_options);
}

// --- Dynamic pictures ---------------------------------------------------------------------------

namespace dynamicwallpaper {

namespace {

QVariant readPlistValue(QXmlStreamReader& xml);

QVariantMap readPlistDict(QXmlStreamReader& xml)
{
    QVariantMap map;
    QString key;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText();
        } else {
            map.insert(key, readPlistValue(xml));
            key.clear();
        }
    }
    return map;
}

QVariant readPlistValue(QXmlStreamReader& xml)
{
    const auto name = xml.name();
    if (name == QLatin1String("dict"))
        return readPlistDict(xml);
    if (name == QLatin1String("integer")) {
        bool ok = false;
        const qlonglong value = xml.readElementText().trimmed().toLongLong(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    if (name == QLatin1String("string"))
        return xml.readElementText();
    if (name == QLatin1String("array")) {
        QVariantList list;
        while (xml.readNextStartElement())
            list.append(readPlistValue(xml));
        return list;
    }
    xml.skipCurrentElement();
    return {};
}

// An XML property list whose top value is a dictionary. Binary property lists are not read.
std::optional<QVariantMap> parsePlistDictionary(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict"))
        return std::nullopt;
    QVariantMap map = readPlistDict(xml);
    if (xml.hasError())
        return std::nullopt;
    return map;
}

std::optional<std::pair<qlonglong, qlonglong>> lightDark(const QVariantMap& map)
{
    const QVariant l = map.value(QStringLiteral("l"));
    const QVariant d = map.value(QStringLiteral("d"));
    if (l.typeId() != QMetaType::LongLong || d.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return std::pair{l.toLongLong(), d.toLongLong()};
}

} // namespace

int timeOfDayIndex(int imageCount, int hour, int minute)
{
    if (imageCount <= 0)
        return 0;
    const double f = (hour + minute / 60.0) / 24.0;
    const auto index = static_cast<long>(std::round(f * std::max(imageCount - 1, 1)));
    return static_cast<int>(std::clamp<long>(index, 0, imageCount - 1));
}

std::optional<int> appearanceIndex(const QString& base64Text, int imageCount, bool dark)
{
    const auto decoded = QByteArray::fromBase64Encoding(base64Text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const auto dictionary = parsePlistDictionary(*decoded);
    if (!dictionary)
        return std::nullopt;
    std::optional<std::pair<qlonglong, qlonglong>> pair;
    const QVariant ap = dictionary->value(QStringLiteral("ap"));
    if (ap.typeId() == QMetaType::QVariantMap)
        pair = lightDark(ap.toMap());
    if (!pair)
        pair = lightDark(*dictionary);
    if (!pair)
        return std::nullopt;
    const qlonglong value = dark ? pair->second : pair->first;
    if (value < 0 || value >= imageCount)
        return std::nullopt;
    return static_cast<int>(value);
}

int chosenFrameIndex(int imageCount, const std::optional<QVariantMap>& metadata, bool dark, int hour, int minute)
{
    if (imageCount < 2)
        return 0;
    if (metadata) {
        for (const char* path : {"apple_desktop:apr", "apple_desktop:solar"}) {
            const QVariant tag = metadata->value(QString::fromLatin1(path));
            if (tag.typeId() != QMetaType::QString)
                continue;
            if (auto index = appearanceIndex(tag.toString(), imageCount, dark))
                return *index;
        }
    }
    return timeOfDayIndex(imageCount, hour, minute);
}

int imageCount(const QString& path)
{
    QImageReader reader(path);
    if (!reader.canRead())
        return 0;
    return std::max(reader.imageCount(), 0);
}

std::optional<QVariantMap> firstImageMetadata(const QString& path)
{
    QImageReader reader(path);
    const QStringList keys = reader.textKeys();
    if (keys.isEmpty())
        return std::nullopt;
    QVariantMap map;
    for (const QString& key : keys)
        map.insert(key, reader.text(key));
    return map;
}

QString frameTag(const QString& path, bool dark, const QDateTime& now)
{
    const int count = imageCount(path);
    if (count <= 0)
        return QStringLiteral("0|0|0");
    const QTime time = now.time();
    const int index = chosenFrameIndex(count, count < 2 ? std::nullopt : firstImageMetadata(path), dark, time.hour(),
                                       time.minute());
    return QStringLiteral("%1|%2|%3|%4").arg(count).arg(index).arg(dark ? 1 : 0).arg(time.hour() * 60 + time.minute());
}

} // namespace dynamicwallpaper

} // namespace tessarine::desktop
