/*
 * Carries out the quick controls on the desktop: it reads and switches the theme, holds off sleep,
 * sets the microphone level and minimises windows. Theme and microphone work goes through a
 * replaceable CommandRunner that runs command-line tools, sleep goes over D-Bus, and windows go
 * through the window system. Commands and D-Bus calls wait for their answer under one shared time
 * limit, so callers run them away from the main thread. Failures come back as empty values, 0 or
 * an unchanged string.
 */
#include "widgets/desk/QuickControlBackends.h"

#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "platform/workspace/DesktopEntryIndex.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QRegularExpression>

#include <cmath>

namespace tessarine::widgets::desk {

namespace {

// The raw level that counts as 1.0: parseVolume() divides by it and write() multiplies by it.
constexpr double kFullVolume = 65536.0;

platform::ProcessRequest request(const QString& program, const QStringList& arguments)
{
    platform::ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.timeout = std::chrono::milliseconds(kServiceTimeoutMs);
    return request;
}

QStringList desktopNames(const QString& currentDesktop)
{
    // The value may list several names: "ubuntu:GNOME" becomes "ubuntu" and "gnome". Callers then
    // compare whole lower-case names, not parts of them.
    return currentDesktop.toLower().split(u':', Qt::SkipEmptyParts);
}

} // namespace

CommandRunner systemCommandRunner()
{
    return [](const platform::ProcessRequest& request) {
        platform::ProcessRequest resolved = request;
        const QString program = platform::resolvedProgram(request.program);
        // A program that cannot be found gives a result with an error text, and nothing is run.
        // The callers handle it like any other failed command.
        if (program.isEmpty()) {
            platform::ProcessResult missing;
            missing.errorString = QStringLiteral("not installed");
            return missing;
        }
        resolved.program = program;
        return platform::ProcessRunner::run(resolved);
    };
}

// --- appearance ----------------------------------------------------------------------------------

DesktopAppearanceBackend::DesktopAppearanceBackend(platform::AppearanceSource& source, CommandRunner run,
                                                   QString currentDesktop, ThemeFolders themes)
    : m_source(source), m_run(std::move(run)), m_desktop(std::move(currentDesktop)), m_themes(std::move(themes))
{
}

// Reads the application palette, so it belongs on the main thread; the result is a plain value
// that can be passed to a worker for isDark() and toggle().
AppearanceHints DesktopAppearanceBackend::hints()
{
    // The source follows the portal's change signal, so its last value is current without a call.
    return {m_source.portalColorScheme(),
            platform::AppearanceSource::fromWindowColor(QGuiApplication::palette().color(QPalette::Window))
                == platform::Appearance::Dark};
}

DesktopAppearanceBackend::Desktop DesktopAppearanceBackend::desktopKind(const QString& currentDesktop)
{
    // The order of the tests decides when several names match, not the order in the string. An
    // empty or unknown value gives Desktop::other, which can be read but not switched.
    const QStringList names = desktopNames(currentDesktop);
    if (names.contains(QLatin1String("gnome")) || names.contains(QLatin1String("unity"))
        || names.contains(QLatin1String("budgie")))
        return Desktop::gnome;
    if (names.contains(QLatin1String("kde")))
        return Desktop::kde;
    if (names.contains(QLatin1String("xfce")))
        return Desktop::xfce;
    return Desktop::other;
}

std::optional<QString> DesktopAppearanceBackend::currentTheme()
{
    // A failed command and an empty answer both count as no theme known. At most 4096 bytes are
    // looked at, and the output 'prefer-dark' with its quotes and line end becomes prefer-dark.
    auto answer = [](const platform::ProcessResult& result) -> std::optional<QString> {
        if (!result.succeeded())
            return std::nullopt;
        QString value = QString::fromUtf8(result.standardOutput.left(4096)).trimmed();
        // gsettings quotes its strings.
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
            value = value.mid(1, value.size() - 2);
        if (value.isEmpty())
            return std::nullopt;
        return value;
    };
    switch (desktopKind(m_desktop)) {
    case Desktop::kde:
        // Plasma 6 and Plasma 5 name their reader differently; whichever is installed answers.
        for (const char* reader : {"kreadconfig6", "kreadconfig5"}) {
            const platform::ProcessResult result =
                m_run(request(QString::fromLatin1(reader),
                              {QStringLiteral("--file"), QStringLiteral("kdeglobals"), QStringLiteral("--group"),
                               QStringLiteral("General"), QStringLiteral("--key"), QStringLiteral("ColorScheme")}));
            // The first reader that starts settles the matter, even if it then fails; the second
            // is tried when the first could not be started.
            if (result.started)
                return answer(result);
        }
        return std::nullopt;
    case Desktop::xfce:
        return answer(
            m_run(request(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), QStringLiteral("xsettings"),
                                                           QStringLiteral("-p"), QStringLiteral("/Net/ThemeName")})));
    case Desktop::gnome:
    case Desktop::other:
        return answer(m_run(
            request(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                                  QStringLiteral("color-scheme")})));
    }
    return std::nullopt;
}

// What a name means depends on the desktop. KDE and XFCE names are judged with the help of the
// theme folders, while elsewhere just the exact value "prefer-dark" is dark, so "default" counts
// as light.
bool DesktopAppearanceBackend::themeLooksDark(const QString& theme) const
{
    switch (desktopKind(m_desktop)) {
    case Desktop::kde:
        return kdeColorSchemeLooksDark(theme, m_themes);
    case Desktop::xfce:
        return gtkThemeLooksDark(theme, m_themes);
    case Desktop::gnome:
    case Desktop::other:
        break;
    }
    return theme == QLatin1String("prefer-dark");
}

bool DesktopAppearanceBackend::isDark(const AppearanceHints& hints)
{
    // KDE and XFCE are switched by their theme, which their portal's colour scheme need not follow (a
    // preference set on its own, or a default): the side the switch shows is the side it sets.
    if (const Desktop kind = desktopKind(m_desktop); kind == Desktop::kde || kind == Desktop::xfce) {
        // If the theme cannot be read, the hints below decide for these desktops too.
        if (const std::optional<QString> theme = currentTheme())
            return themeLooksDark(*theme);
    }
    // In the portal's scheme 1 asks for dark and 2 for light. 0 or no value states no preference
    // and falls through.
    if (hints.portalScheme == 1u || hints.portalScheme == 2u)
        return *hints.portalScheme == 1u;
    if (const Desktop kind = desktopKind(m_desktop); kind == Desktop::gnome || kind == Desktop::other) {
        if (const std::optional<QString> theme = currentTheme()) {
            // The value "default" names neither side, so it leaves the decision to the window
            // colour.
            if (*theme == QLatin1String("prefer-dark"))
                return true;
            if (*theme == QLatin1String("prefer-light"))
                return false;
        }
    }
    return hints.paletteDark;
}

// Builds the command without running it: the first entry is the program, the rest its arguments.
// An empty theme picks the desktop's stock one, so XFCE going dark without a remembered theme gets
// "Adwaita-dark". No value means the desktop has no known switch.
std::optional<QStringList> DesktopAppearanceBackend::switchCommand(const QString& currentDesktop, bool dark,
                                                                   const QString& theme)
{
    auto pick = [&](const char* stock) { return theme.isEmpty() ? QString::fromLatin1(stock) : theme; };
    switch (desktopKind(currentDesktop)) {
    case Desktop::gnome:
        // GNOME has one dark value; the light one the user had ("default" or "prefer-light") comes back.
        return QStringList{QStringLiteral("gsettings"), QStringLiteral("set"),
                           QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                           dark ? QStringLiteral("prefer-dark") : pick("default")};
    case Desktop::kde:
        return QStringList{QStringLiteral("plasma-apply-colorscheme"), dark ? pick("BreezeDark") : pick("BreezeLight")};
    case Desktop::xfce:
        return QStringList{QStringLiteral("xfconf-query"),
                           QStringLiteral("-c"),
                           QStringLiteral("xsettings"),
                           QStringLiteral("-p"),
                           QStringLiteral("/Net/ThemeName"),
                           QStringLiteral("-s"),
                           dark ? pick("Adwaita-dark") : pick("Adwaita")};
    case Desktop::other:
        break;
    }
    return std::nullopt;
}

namespace {

// The user's own light and dark themes on one desktop, kept between switches (and runs) as a small
// JSON object. An earlier form, "<desktop>:<light theme>", still reads.
struct OwnThemes {
    QString desktop;
    QString light;
    QString dark;

    static OwnThemes read(const QString& remembered)
    {
        // Text that is not a JSON object gives an empty object and falls through to the older
        // form. There "kde:BreezeLight" reads as desktop "kde", light "BreezeLight" and no dark
        // theme.
        const QJsonObject object = QJsonDocument::fromJson(remembered.toUtf8()).object();
        if (!object.isEmpty())
            return {object.value(QStringLiteral("desktop")).toString(),
                    object.value(QStringLiteral("light")).toString(), object.value(QStringLiteral("dark")).toString()};
        const qsizetype colon = remembered.indexOf(u':');
        // Covers both a missing colon (-1) and one at the very start, which would leave the
        // desktop name empty.
        if (colon <= 0)
            return {};
        return {remembered.left(colon), remembered.mid(colon + 1), {}};
    }
    // Writes the form that read() takes back; the keys in the two must stay the same.
    QString text() const
    {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("desktop"), desktop},
                                                           {QStringLiteral("light"), light},
                                                           {QStringLiteral("dark"), dark}})
                                     .toJson(QJsonDocument::Compact));
    }
};

// A name is handed to the tool as a value, never as one of its options.
QString usableTheme(const QString& name)
{
    // An empty result makes switchCommand() fall back to the stock theme.
    return name.startsWith(u'-') ? QString() : name;
}

} // namespace

// Switches to the other side and returns the text to remember for next time. The same text comes
// back when nothing was switched. On GNOME at "default" and showing light, it stores light as
// "default" and sets "prefer-dark"; the next call finds the dark side showing and sets "default"
// again.
QString DesktopAppearanceBackend::toggle(const AppearanceHints& hints, const QString& remembered)
{
    const Desktop kind = desktopKind(m_desktop);
    if (kind == Desktop::other)
        return remembered;
    // What is remembered carries the desktop it came from: a KDE colour scheme means nothing to XFCE.
    const QString desktop = kind == Desktop::kde    ? QStringLiteral("kde")
                            : kind == Desktop::xfce ? QStringLiteral("xfce")
                                                    : QStringLiteral("gnome");
    OwnThemes own = OwnThemes::read(remembered);
    // Themes remembered from another desktop, or text that could not be read, are dropped and the
    // record starts afresh.
    if (own.desktop != desktop)
        own = {desktop, {}, {}};
    const bool toDark = !isDark(hints);
    // The theme being left is the user's own for its side: switching back gives it back exactly.
    // GNOME's one dark value needs no remembering.
    const std::optional<QString> current = toDark || kind != Desktop::gnome ? currentTheme() : std::optional<QString>();
    const bool currentLooksDark = current && themeLooksDark(*current);
    QString target;
    if (toDark) {
        // The theme is kept as the light one just when it looks light. isDark() may have decided
        // from a hint, and the theme can then disagree with it.
        if (current && !currentLooksDark)
            own.light = *current;
        // The remembered theme is judged again before use, because one that no longer looks dark
        // would not bring the switch to the dark side. Otherwise the target stays empty and the
        // stock theme is used.
        if (kind != Desktop::gnome && !own.dark.isEmpty() && themeLooksDark(own.dark))
            target = usableTheme(own.dark);
    } else {
        if (current && currentLooksDark && kind != Desktop::gnome)
            own.dark = *current;
        // Same check for the way back: a remembered theme that now looks dark gives way to the
        // stock light one.
        if (!own.light.isEmpty() && !themeLooksDark(own.light))
            target = usableTheme(own.light);
    }
    const std::optional<QStringList> command = switchCommand(m_desktop, toDark, target);
    // A switch that did not happen forgets nothing.
    if (!command || !m_run(request(command->first(), command->mid(1))).succeeded())
        return remembered;
    // Reached after a successful command, so the updated record matches a switch that took place.
    return own.text();
}

// --- sleep ---------------------------------------------------------------------------------------

DBusSleepInhibitor::DBusSleepInhibitor(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                                       QString screenSaverService, QString login1Service)
    : m_session(sessionBus)
    , m_system(systemBus)
    , m_screenSaverService(std::move(screenSaverService))
    , m_login1Service(std::move(login1Service))
{
}

// Tries the session's screen saver service first and login1 as the fallback. Returns an id for
// release(), or 0 when neither grants the request. Each of the two calls can block up to the time
// limit.
quint32 DBusSleepInhibitor::inhibit()
{
    if (m_session.isConnected()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(m_screenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                           QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
        call << QStringLiteral("Tessarine") << QStringLiteral("Tessarine Controls");
        const QDBusReply<uint> cookie = m_session.call(call, QDBus::Block, kServiceTimeoutMs);
        // A cookie of 0 is passed over, because 0 stands for no inhibition throughout these
        // classes.
        if (cookie.isValid() && cookie.value() != 0)
            return cookie.value();
    }
    if (m_system.isConnected()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(m_login1Service, QStringLiteral("/org/freedesktop/login1"),
                                           QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        call << QStringLiteral("idle") << QStringLiteral("Tessarine") << QStringLiteral("Tessarine Controls")
             << QStringLiteral("block");
        const QDBusReply<QDBusUnixFileDescriptor> lock = m_system.call(call, QDBus::Block, kServiceTimeoutMs);
        if (lock.isValid() && lock.value().isValid()) {
            // login1 answers with a file descriptor instead of a number, so an id is made up here.
            // The stored copy keeps the descriptor open, and with it the lock, after the reply is
            // gone.
            const quint32 id = m_nextLockId++;
            m_locks.insert(id, lock.value());
            return id;
        }
    }
    return 0;
}

// Ids found in m_locks belong to login1 and end there. Any other id is taken for a screen saver
// cookie and handed back over the session bus.
void DBusSleepInhibitor::release(quint32 id)
{
    if (id == 0)
        return;
    // The lock's descriptor closes with the last copy of it: login1 lets go then.
    if (m_locks.remove(id))
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_screenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                       QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
    call << id;
    m_session.call(call, QDBus::Block, kServiceTimeoutMs);
}

// --- microphone ----------------------------------------------------------------------------------

PulseMicrophoneBackend::PulseMicrophoneBackend(CommandRunner run) : m_run(std::move(run))
{
}

platform::ProcessResult PulseMicrophoneBackend::pactl(const QStringList& arguments)
{
    return m_run(request(QStringLiteral("pactl"), arguments));
}

std::optional<QString> PulseMicrophoneBackend::defaultSource()
{
    const platform::ProcessResult result = pactl({QStringLiteral("get-default-source")});
    if (!result.succeeded())
        return std::nullopt;
    const QString name = QString::fromUtf8(result.standardOutput).trimmed();
    // A source ending in ".monitor" records what an output plays and is no microphone, so it
    // counts as having no input.
    if (name.isEmpty() || name.endsWith(QLatin1String(".monitor")))
        return std::nullopt;
    return name;
}

std::optional<double> PulseMicrophoneBackend::parseVolume(const QByteArray& output)
{
    // Takes the raw number of the first channel: "Volume: front-left: 32768 / 50% / ..." gives
    // 32768, which is 0.5. Text of another shape gives no value, not 0.
    static const QRegularExpression raw(QStringLiteral("^Volume:[^:]*:\\s*(\\d+)\\s*/"));
    const QRegularExpressionMatch match = raw.match(QString::fromUtf8(output).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble() / kFullVolume;
}

// Empty means there is no input source. With a source, an unreadable level leaves volume empty and
// an unreadable mute state counts as not muted, so one failed query does not lose the other.
std::optional<MicrophoneReading> PulseMicrophoneBackend::read()
{
    const std::optional<QString> source = defaultSource();
    if (!source)
        return std::nullopt;
    MicrophoneReading reading;
    const platform::ProcessResult volume = pactl({QStringLiteral("get-source-volume"), *source});
    if (volume.succeeded())
        reading.volume = parseVolume(volume.standardOutput);
    const platform::ProcessResult mute = pactl({QStringLiteral("get-source-mute"), *source});
    reading.muted = mute.succeeded() && mute.standardOutput.trimmed().endsWith("yes");
    return reading;
}

void PulseMicrophoneBackend::write(double volume, bool unmute)
{
    const std::optional<QString> source = defaultSource();
    if (!source)
        return;
    // The level is limited to 0 to 1.5 before it is scaled: 0.5 becomes 32768, and 2.0 is cut to
    // 1.5 and becomes 98304.
    const auto raw = qint64(std::lround(std::clamp(volume, 0.0, 1.5) * kFullVolume));
    // The level is set before the mute switch is cleared, so the source does not open at its old
    // level.
    pactl({QStringLiteral("set-source-volume"), *source, QString::number(raw)});
    if (unmute)
        pactl({QStringLiteral("set-source-mute"), *source, QStringLiteral("0")});
}

// --- windows -------------------------------------------------------------------------------------

X11WindowMinimiser::X11WindowMinimiser(platform::WindowSystem& windows, qint64 ownPid)
    : m_windows(windows), m_ownPid(ownPid)
{
}

void X11WindowMinimiser::minimizeAll()
{
    if (!m_windows.isAvailable())
        return;
    for (const platform::ClientWindow& client : m_windows.clientWindows()) {
        // Skips the program's own windows. A pid of 0 means the owner is not known, and such a
        // window is still considered.
        if (client.pid != 0 && client.pid == m_ownPid)
            continue;
        const std::optional<platform::WindowInfo> info = m_windows.window(client.id);
        // No info is treated as nothing to minimise, as is a window that is already minimised.
        if (!info || info->minimized)
            continue;
        // Just normal and utility windows are iconified; other kinds stay where they are.
        if (info->kind == platform::WindowKind::Normal || info->kind == platform::WindowKind::Utility)
            m_windows.iconify(client.id);
    }
}

} // namespace tessarine::widgets::desk
