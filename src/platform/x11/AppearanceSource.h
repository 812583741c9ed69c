#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <thread>

class QDBusMessage;

namespace tessarine::platform {

enum class Appearance { Light, Dark };

// Whether the desktop is light or dark. The desktop portal's "color-scheme" setting
// (org.freedesktop.appearance) decides when the portal answers with a preference; otherwise the
// lightness of the application palette's window colour does. Changes arrive from the portal's
// SettingChanged signal and from palette changes.
class AppearanceSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessarine::platform::Appearance appearance READ appearance NOTIFY appearanceChanged)
public:
    static constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* kNamespace = "org.freedesktop.appearance";
    static constexpr const char* kKey = "color-scheme";

    // The session bus and the real portal by default; tests pass a private bus or another service.
    explicit AppearanceSource(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                              const QString& service = QString::fromLatin1(kPortalService), QObject* parent = nullptr);

    ~AppearanceSource() override;

    static AppearanceSource& shared();

    // For the program's start: makes the shared source without the GUI thread waiting on the bus.
    // Connecting to the bus, subscribing to changes and reading the portal happen on a thread of their
    // own. Until the answer (or the read's timeout) arrives, the portal's answer at the last start
    // (kept in the cache folder) stands in, and the source is settled at once; with none kept, the
    // palette decides and the source is not settled. Call it once the session bus is known to answer,
    // before the first use of `shared()`.
    static void askAhead();
    // A source that asks `service` that way (what `askAhead` makes for the program). `rememberIn` is
    // the file that keeps the portal's answers for the next start; empty keeps none.
    static AppearanceSource* askingAhead(const QString& service, const QString& rememberIn = {});
    // The portal's answer kept in `file` ("none" when it had no preference); nothing when the file is
    // missing or holds anything else.
    static std::optional<std::optional<uint>> rememberedScheme(const QString& file);
    static bool rememberScheme(const QString& file, std::optional<uint> scheme);
    // Waits for the asking thread of the shared source, if it still runs (at most the read's timeout):
    // the process may not leave while it talks to the bus.
    static void finishAsking();

    // False only while a source made by `askAhead`, with no answer kept from the last start, waits for
    // the portal's first answer.
    bool isSettled() const { return m_settled; }
    // Runs `work` at once when settled, else on the GUI thread when the answer arrives, while `context`
    // lives.
    void whenSettled(QObject* context, std::function<void()> work);

    Appearance appearance() const { return m_appearance; }
    bool isDark() const { return m_appearance == Appearance::Dark; }

    // The portal's value: 1 prefers dark, 2 prefers light, 0 (or no portal) has no preference.
    std::optional<uint> portalColorScheme() const { return m_portalScheme; }

    // Reads the portal and the palette again.
    void refresh();

    // Dark when the colour's lightness is below the middle.
    static Appearance fromWindowColor(const QColor& color);

signals:
    void appearanceChanged(tessarine::platform::Appearance appearance);
    // The portal's stated scheme changed, whether or not the appearance did (a statement withdrawn
    // while the palette is dark leaves the appearance dark).
    void portalColorSchemeChanged();
    // A source made by `askAhead` that was not settled has its first answer (or the read gave up).
    void settled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // Takes the whole message: a slot with typed arguments would be matched through the metatype
    // registry, which may not know QDBusVariant yet when the source is built.
    void onSettingChanged(const QDBusMessage& message);

private:
    struct Unasked {};
    AppearanceSource(Unasked, QObject* parent);
    static std::optional<uint> readPortalOn(QDBusConnection& bus, const QString& service);
    void settle(std::optional<uint> scheme);
    std::optional<uint> readPortal();
    void setPortalScheme(std::optional<uint> scheme);
    void remember(std::optional<uint> scheme);
    void update();

    QDBusConnection m_bus;
    QString m_service;
    std::optional<uint> m_portalScheme;
    Appearance m_appearance = Appearance::Light;
    bool m_settled = true;
    // The first read of a source made by `askAhead` is under way.
    bool m_firstReadPending = false;
    QString m_rememberIn;
    // What that file holds, as far as this source knows.
    std::optional<std::optional<uint>> m_remembered;
    std::thread m_asking;
    // A change announced while the first read was under way is newer than what the read returns.
    std::optional<std::optional<uint>> m_heardWhileAsking;
};

} // namespace tessarine::platform
