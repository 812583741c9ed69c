#include "platform/x11/AppearanceSource.h"

#include "platform/files/BoundedFile.h"
#include "platform/paths/AppPaths.h"
#include "platform/work/WorkerPool.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QSaveFile>

#include <thread>

namespace tessarine::platform {

namespace {

constexpr uint kPrefersDark = 1;
constexpr uint kPrefersLight = 2;
// A portal that does not answer quickly is treated as absent; the palette still gives an answer.
constexpr int kPortalTimeoutMs = 1000;

// The value comes wrapped once (ReadOne) or twice (the older Read); unwrap whatever is there.
std::optional<uint> schemeFrom(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Int)
        return value.toUInt();
    return std::nullopt;
}

} // namespace

AppearanceSource::AppearanceSource(const QDBusConnection& bus, const QString& service, QObject* parent)
    : QObject(parent), m_bus(bus), m_service(service)
{
    if (m_bus.isConnected()) {
        m_bus.connect(m_service, QString::fromLatin1(kPortalPath), QString::fromLatin1(kSettingsInterface),
                      QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QDBusMessage)));
    }
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
    m_portalScheme = readPortal();
    update();
}

AppearanceSource::~AppearanceSource()
{
    if (m_asking.joinable())
        m_asking.join();
}

AppearanceSource::AppearanceSource(Unasked, QObject* parent)
    : QObject(parent), m_bus(QString()), m_service(QString::fromLatin1(kPortalService)), m_settled(false)
{
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
    update();
}

namespace {

// The program's source lives as long as the process: a thread asking for it may outlive main().
AppearanceSource*& sharedAppearanceSource()
{
    static AppearanceSource* source = nullptr;
    return source;
}

} // namespace

AppearanceSource& AppearanceSource::shared()
{
    AppearanceSource*& source = sharedAppearanceSource();
    if (!source)
        source = new AppearanceSource();
    return *source;
}

void AppearanceSource::askAhead()
{
    AppearanceSource*& source = sharedAppearanceSource();
    if (!source)
        source =
            askingAhead(QString::fromLatin1(kPortalService), AppPaths::cachesDir() + QStringLiteral("/appearance"));
}

std::optional<std::optional<uint>> AppearanceSource::rememberedScheme(const QString& file)
{
    // A FIFO or a device under the name must not hold the start.
    const auto content = readRegularFile(file, 16);
    if (!content)
        return std::nullopt;
    const QByteArray text = content->trimmed();
    // Made in place: a copy of an empty inner answer reads its unset value, which the optimiser warns of.
    if (text == "none")
        return std::optional<std::optional<uint>>(std::in_place, std::nullopt);
    bool ok = false;
    const uint scheme = text.toUInt(&ok);
    if (!ok || scheme > kPrefersLight)
        return std::nullopt;
    return std::optional<uint>(scheme);
}

bool AppearanceSource::rememberScheme(const QString& file, std::optional<uint> scheme)
{
    if (!AppPaths::ensurePrivateDirectory(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile output(file);
    if (!output.open(QIODevice::WriteOnly))
        return false;
    output.write(scheme ? QByteArray::number(*scheme) : QByteArray("none"));
    return output.commit();
}

AppearanceSource* AppearanceSource::askingAhead(const QString& service, const QString& rememberIn)
{
    auto* source = new AppearanceSource(Unasked{}, nullptr);
    source->m_service = service;
    source->m_firstReadPending = true;
    source->m_rememberIn = rememberIn;
    // The strip need not wait for the portal when it answered at the last start: the desktop's look
    // seldom changes between two starts, and a change is followed like any other once the answer is in.
    if (!rememberIn.isEmpty()) {
        source->m_remembered = rememberedScheme(rememberIn);
        if (const auto remembered = source->m_remembered) {
            source->m_portalScheme = *remembered;
            source->m_settled = true;
            source->update();
        }
    }
    // A source destroyed before the answer (only tests destroy theirs) waits for the thread and is
    // then simply not told.
    QPointer<AppearanceSource> answerTo(source);
    source->m_asking = std::thread([answerTo, service] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        std::optional<uint> scheme;
        if (bus.isConnected()) {
            // Subscribed before the read, so no change between the two goes unheard.
            bus.connect(service, QString::fromLatin1(kPortalPath), QString::fromLatin1(kSettingsInterface),
                        QStringLiteral("SettingChanged"), answerTo.data(), SLOT(onSettingChanged(QDBusMessage)));
            scheme = readPortalOn(bus, service);
        }
        // Answered through the application, which outlives every source, and checked on its thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [answerTo, scheme] {
                if (answerTo)
                    answerTo->settle(scheme);
            },
            Qt::QueuedConnection);
    });
    return source;
}

void AppearanceSource::finishAsking()
{
    if (AppearanceSource* source = sharedAppearanceSource(); source && source->m_asking.joinable())
        source->m_asking.join();
}

void AppearanceSource::settle(std::optional<uint> scheme)
{
    m_bus = QDBusConnection::sessionBus();
    m_firstReadPending = false;
    const bool wasSettled = std::exchange(m_settled, true);
    const std::optional<uint> answer = m_heardWhileAsking.value_or(scheme);
    m_heardWhileAsking.reset();
    remember(answer);
    setPortalScheme(answer);
    if (!wasSettled)
        emit settled();
}

void AppearanceSource::whenSettled(QObject* context, std::function<void()> work)
{
    if (m_settled) {
        work();
        return;
    }
    connect(this, &AppearanceSource::settled, context, std::move(work), Qt::SingleShotConnection);
}

void AppearanceSource::refresh()
{
    // Before the first answer the asking thread owns the read.
    if (!m_firstReadPending)
        setPortalScheme(readPortal());
}

Appearance AppearanceSource::fromWindowColor(const QColor& color)
{
    return color.lightnessF() < 0.5 ? Appearance::Dark : Appearance::Light;
}

bool AppearanceSource::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return false;
}

void AppearanceSource::onSettingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments.at(0).toString() != QLatin1String(kNamespace)
        || arguments.at(1).toString() != QLatin1String(kKey))
        return;
    const std::optional<uint> scheme = schemeFrom(arguments.at(2));
    if (m_firstReadPending) {
        m_heardWhileAsking = scheme;
        return;
    }
    remember(scheme);
    setPortalScheme(scheme);
}

// Kept for the next start, off the GUI thread, whenever the portal's answer differs from the kept one.
void AppearanceSource::remember(std::optional<uint> scheme)
{
    if (m_rememberIn.isEmpty() || m_remembered == std::optional<std::optional<uint>>(scheme))
        return;
    m_remembered = scheme;
    workerPool().start([file = m_rememberIn, scheme] { rememberScheme(file, scheme); });
}

void AppearanceSource::setPortalScheme(std::optional<uint> scheme)
{
    const bool changed = scheme != m_portalScheme;
    m_portalScheme = scheme;
    update();
    if (changed)
        emit portalColorSchemeChanged();
}

std::optional<uint> AppearanceSource::readPortal()
{
    return readPortalOn(m_bus, m_service);
}

std::optional<uint> AppearanceSource::readPortalOn(QDBusConnection& bus, const QString& service)
{
    if (!bus.isConnected())
        return std::nullopt;
    const QVariantList arguments{QString::fromLatin1(kNamespace), QString::fromLatin1(kKey)};
    for (const char* method : {"ReadOne", "Read"}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, QString::fromLatin1(kPortalPath),
                                           QString::fromLatin1(kSettingsInterface), QString::fromLatin1(method));
        call.setArguments(arguments);
        const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return schemeFrom(reply.arguments().constFirst());
        // Older portals know only Read; anything else (no portal, no such setting) ends the search.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            break;
    }
    return std::nullopt;
}

void AppearanceSource::update()
{
    Appearance next;
    if (m_portalScheme == kPrefersDark)
        next = Appearance::Dark;
    else if (m_portalScheme == kPrefersLight)
        next = Appearance::Light;
    else
        next = fromWindowColor(QGuiApplication::palette().color(QPalette::Window));
    if (next == m_appearance)
        return;
    m_appearance = next;
    emit appearanceChanged(next);
}

} // namespace tessarine::platform

#include "moc_AppearanceSource.cpp"
