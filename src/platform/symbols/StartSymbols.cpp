#include "platform/symbols/StartSymbols.h"

#include "platform/files/BoundedFile.h"
#include "platform/paths/AppPaths.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/work/StartGate.h"
#include "platform/work/WorkerPool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QSaveFile>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace tessarine::platform {

namespace {

constexpr quint32 kStartSymbolsMagic = 0x5453594d; // "TSYM"
// 2: full-colour theme pictures are no longer kept as masks.
constexpr quint32 kStartSymbolsVersion = 2;
// A strip's first paint draws a few dozen symbols of a few dozen pixels: far below these.
constexpr qint64 kLargestStartSymbolsFile = 1024 * 1024;
constexpr int kMostStartSymbols = 256;
constexpr int kLargestStartSymbolSize = 128;
constexpr int kLongestStartSymbolName = 128;

QString startSymbolKey(const QString& symbol, int pixelSize)
{
    return symbol + u'\n' + QString::number(pixelSize);
}

bool isStartSymbolMask(const QImage& mask, int pixelSize)
{
    return mask.format() == QImage::Format_Alpha8 && mask.width() == pixelSize && mask.height() == pixelSize;
}

// What was read at this start, handed over by the start's own thread.
struct PreparedStartSymbols {
    std::mutex lock;
    std::optional<std::shared_future<StartSymbolSet>> pending;
    // The rest is touched on the GUI thread only, after the set is taken.
    bool taken = false;
    QString theme;
    QString fallbackTheme;
    QHash<QString, QImage> masks;
};

PreparedStartSymbols& preparedStartSymbols()
{
    static PreparedStartSymbols prepared;
    return prepared;
}

void releasePreparedStartSymbols()
{
    PreparedStartSymbols& prepared = preparedStartSymbols();
    {
        const std::lock_guard guard(prepared.lock);
        prepared.pending.reset();
    }
    prepared.taken = false;
    prepared.masks.clear();
}

// What this start drew while the gate was held. GUI thread only.
struct StartSymbolRecording {
    QString file;
    bool finishing = false;
    bool finishQueued = false;
    // In the order they were first drawn.
    QStringList keys;
    QHash<QString, StartSymbolRendering> renderings;
    // The theme names the fresh masks in `renderings` were drawn under.
    QHash<QString, std::pair<QString, QString>> drawnUnder;
};

StartSymbolRecording& startSymbolRecording()
{
    static StartSymbolRecording recording;
    return recording;
}

void writeStartSymbolsAway(const QString& file, StartSymbolSet set)
{
    workerPool().start([file, set = std::move(set)] { StartSymbols::write(file, set); });
}

// Draws the renderings that came from the prepared set afresh, one per turn of the event loop so the
// strip stays responsive, then writes the whole set.
void redrawNextStartSymbol(std::shared_ptr<QStringList> left, std::shared_ptr<StartSymbolSet> set)
{
    if (left->isEmpty()) {
        StartSymbolRecording& recording = startSymbolRecording();
        writeStartSymbolsAway(recording.file, std::move(*set));
        recording.finishing = false;
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [left, set] {
        const int at = left->takeFirst().toInt();
        StartSymbolRendering& rendering = set->renderings[at];
        rendering.mask = symbolMask(rendering.symbol, rendering.pixelSize);
        redrawNextStartSymbol(left, set);
    });
}

void finishStartSymbolRecording()
{
    releasePreparedStartSymbols();
    StartSymbolRecording& recording = startSymbolRecording();
    recording.finishQueued = false;
    auto set = std::make_shared<StartSymbolSet>();
    set->theme = QIcon::themeName();
    set->fallbackTheme = QIcon::fallbackThemeName();
    auto left = std::make_shared<QStringList>();
    const std::pair<QString, QString> names{set->theme, set->fallbackTheme};
    for (const QString& key : std::as_const(recording.keys)) {
        StartSymbolRendering rendering = recording.renderings.value(key);
        if (rendering.mask.isNull() || recording.drawnUnder.value(key) != names)
            left->append(QString::number(set->renderings.size()));
        set->renderings.append(std::move(rendering));
    }
    recording.keys.clear();
    recording.renderings.clear();
    recording.drawnUnder.clear();
    recording.finishing = true;
    redrawNextStartSymbol(left, set);
}

} // namespace

QString StartSymbols::file()
{
    return AppPaths::cachesDir() + QStringLiteral("/start-symbols");
}

StartSymbolSet StartSymbols::read(const QString& file)
{
    // A FIFO or a device under the name must not hold the start, nor a huge file slow it.
    const auto content = readRegularFile(file, kLargestStartSymbolsFile);
    if (!content)
        return {};
    QDataStream in(*content);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    if (magic != kStartSymbolsMagic || version != kStartSymbolsVersion)
        return {};
    StartSymbolSet set;
    qint32 count = 0;
    in >> set.theme >> set.fallbackTheme >> count;
    if (in.status() != QDataStream::Ok || count < 0 || count > kMostStartSymbols)
        return {};
    for (qint32 i = 0; i < count; ++i) {
        StartSymbolRendering rendering;
        qint32 size = 0;
        QByteArray alpha;
        in >> rendering.symbol >> size >> alpha;
        if (in.status() != QDataStream::Ok || rendering.symbol.isEmpty()
            || rendering.symbol.size() > kLongestStartSymbolName || size < 1 || size > kLargestStartSymbolSize
            || alpha.size() != qsizetype(size) * size)
            return {};
        rendering.pixelSize = size;
        rendering.mask = QImage(size, size, QImage::Format_Alpha8);
        for (int y = 0; y < size; ++y)
            std::memcpy(rendering.mask.scanLine(y), alpha.constData() + qsizetype(y) * size, size_t(size));
        set.renderings.append(std::move(rendering));
    }
    // Anything after the last rendering is not of this format.
    if (!in.atEnd())
        return {};
    return set;
}

bool StartSymbols::write(const QString& file, const StartSymbolSet& set)
{
    QList<const StartSymbolRendering*> kept;
    qint64 bytes = 0;
    for (const StartSymbolRendering& rendering : set.renderings) {
        if (kept.size() == kMostStartSymbols)
            break;
        if (rendering.symbol.isEmpty() || rendering.symbol.size() > kLongestStartSymbolName || rendering.pixelSize < 1
            || rendering.pixelSize > kLargestStartSymbolSize || !isStartSymbolMask(rendering.mask, rendering.pixelSize))
            continue;
        const qint64 more = qint64(rendering.pixelSize) * rendering.pixelSize + 2 * rendering.symbol.size() + 16;
        // Stay readable: what does not fit under the reader's cap is drawn from the theme next time.
        if (bytes + more > kLargestStartSymbolsFile - 4096)
            continue;
        bytes += more;
        kept.append(&rendering);
    }
    QByteArray content;
    {
        QDataStream out(&content, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kStartSymbolsMagic << kStartSymbolsVersion << set.theme << set.fallbackTheme << qint32(kept.size());
        for (const StartSymbolRendering* rendering : std::as_const(kept)) {
            const int size = rendering->pixelSize;
            QByteArray alpha(qsizetype(size) * size, Qt::Uninitialized);
            for (int y = 0; y < size; ++y)
                std::memcpy(alpha.data() + qsizetype(y) * size, rendering->mask.constScanLine(y), size_t(size));
            out << rendering->symbol << qint32(size) << alpha;
        }
    }
    if (!AppPaths::ensurePrivateDirectory(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile output(file);
    if (!output.open(QIODevice::WriteOnly) || output.write(content) != content.size())
        return false;
    return output.commit();
}

void StartSymbols::offerPrepared(std::shared_future<StartSymbolSet> set)
{
    PreparedStartSymbols& prepared = preparedStartSymbols();
    const std::lock_guard guard(prepared.lock);
    prepared.pending = std::move(set);
    prepared.taken = false;
    prepared.masks.clear();
}

std::optional<QImage> StartSymbols::preparedMask(const QString& theme, const QString& fallbackTheme,
                                                 const QString& symbol, int pixelSize)
{
    // They serve the start only: after it, a drawing of the last start is no faster than the theme's
    // cached icon and may be out of date.
    if (StartGate::isOpen()) {
        releasePreparedStartSymbols();
        return std::nullopt;
    }
    PreparedStartSymbols& prepared = preparedStartSymbols();
    {
        const std::lock_guard guard(prepared.lock);
        // Never waited for: a set still being read is taken by a later symbol, and this one is drawn.
        if (prepared.pending && prepared.pending->valid()
            && prepared.pending->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            StartSymbolSet set = prepared.pending->get();
            prepared.pending.reset();
            prepared.taken = true;
            prepared.theme = set.theme;
            prepared.fallbackTheme = set.fallbackTheme;
            prepared.masks.clear();
            for (StartSymbolRendering& rendering : set.renderings) {
                if (isStartSymbolMask(rendering.mask, rendering.pixelSize))
                    prepared.masks.insert(startSymbolKey(rendering.symbol, rendering.pixelSize),
                                          std::move(rendering.mask));
            }
        }
    }
    if (!prepared.taken || prepared.theme != theme || prepared.fallbackTheme != fallbackTheme)
        return std::nullopt;
    const auto found = prepared.masks.constFind(startSymbolKey(symbol, pixelSize));
    if (found == prepared.masks.cend())
        return std::nullopt;
    return *found;
}

void StartSymbols::rememberInto(const QString& file)
{
    startSymbolRecording().file = file;
}

bool StartSymbols::isRecording()
{
    const StartSymbolRecording& recording = startSymbolRecording();
    return !recording.file.isEmpty() && !recording.finishing && !StartGate::isOpen() && QCoreApplication::instance();
}

void StartSymbols::noteRendering(const QString& symbol, int pixelSize, const QImage& freshMask, const QString& theme,
                                 const QString& fallbackTheme)
{
    if (!isRecording())
        return;
    StartSymbolRecording& recording = startSymbolRecording();
    const QString key = startSymbolKey(symbol, pixelSize);
    if (!recording.renderings.contains(key)) {
        recording.keys.append(key);
        recording.renderings.insert(key, StartSymbolRendering{symbol, pixelSize, {}});
    }
    if (!freshMask.isNull() && isStartSymbolMask(freshMask, pixelSize)) {
        recording.renderings[key].mask = freshMask;
        recording.drawnUnder.insert(key, {theme, fallbackTheme});
    }
    if (!recording.finishQueued) {
        recording.finishQueued = true;
        StartGate::whenOpen(QCoreApplication::instance(), finishStartSymbolRecording);
    }
}

} // namespace tessarine::platform
