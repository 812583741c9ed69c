/*
 * Loads settings into one array of QVariant slots, one per table entry, and carries each later
 * assignment from the setter to the preferences or the secret store. The spec table drives both
 * directions: a setting's kind selects how it is read, compared and written, while its ranges,
 * screen bound and secret flag adjust that. A setter ends in assign, which normalises and compares
 * the value, fills the slot, emits the signals and only then lets afterSet choose who writes it.
 * Loading follows table order except for the strip appearance, which depends on two other slots.
 */
#include "settings/WidgetSettingsStore.h"

#include "settings/SettingsColor.h"
#include "settings/SettingsNotifications.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QScreen>

#include <cmath>

namespace tessarine::settings {

using platform::UserDefaults;

namespace {

// Looks up each setting's NOTIFY signal through the meta-object, so emitChanged can fire it by
// index without a case per setting. The table is built on the first call and reused afterwards.
const std::array<QMetaMethod, kSettingCount>& notifySignals()
{
    static const std::array<QMetaMethod, kSettingCount> signalsBySetting = [] {
        std::array<QMetaMethod, kSettingCount> result;
        const QMetaObject& meta = WidgetSettingsStore::staticMetaObject;
        for (const SettingSpec& spec : settingSpecs()) {
            const int index = meta.indexOfProperty(spec.property);
            // The spec's property text has to match a Q_PROPERTY name exactly; a mismatch gives
            // index -1 and stops a debug build here.
            Q_ASSERT_X(index >= 0, "WidgetSettingsStore", spec.property);
            result[indexOf(spec.id)] = meta.property(index).notifySignal();
        }
        return result;
    }();
    return signalsBySetting;
}

// Both sides are converted to the kind's own type first, so an integer 3 and a double 3.0 count as
// the same Double. A kind without a case falls out of the switch and counts as changed.
bool sameValue(SettingKind kind, const QVariant& current, const QVariant& next)
{
    switch (kind) {
    case SettingKind::Bool:
        return current.toBool() == next.toBool();
    case SettingKind::Integer:
        return current.toLongLong() == next.toLongLong();
    case SettingKind::Double:
        // NaN on either side counts as a change.
        return current.toDouble() == next.toDouble();
    case SettingKind::Text:
    case SettingKind::Browser:
    case SettingKind::BarPosition:
    case SettingKind::StripAppearance:
        return current.toString() == next.toString();
    case SettingKind::OptionalText:
        // An invalid QVariant means unset and differs from an empty text. Validity is compared
        // first because toString() gives an empty string for both, which would hide a change from
        // unset to empty.
        return current.isValid() == next.isValid() && (!current.isValid() || current.toString() == next.toString());
    case SettingKind::OptionalData:
        return current.isValid() == next.isValid()
               && (!current.isValid() || current.toByteArray() == next.toByteArray());
    case SettingKind::TextList:
        return current.toStringList() == next.toStringList();
    case SettingKind::DataList:
        return current.value<QByteArrayList>() == next.value<QByteArrayList>();
    }
    return false;
}

// Uses the first attached screen when none is marked primary. The size is in device-independent
// pixels, and no screen at all gives an empty optional.
std::optional<QSizeF> primaryScreenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        screen = screens.isEmpty() ? nullptr : screens.first();
    }
    if (!screen)
        return std::nullopt;
    return QSizeF(screen->geometry().size());
}

} // namespace

// The three services are kept as references and must outlive the store.
WidgetSettingsStore::WidgetSettingsStore(platform::UserDefaults& defaults, platform::NotificationCenter& center,
                                         platform::SecretStore& secrets, ScreenSizeProvider screenSize, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_center(center)
    , m_secrets(secrets)
    , m_screenSize(screenSize ? std::move(screenSize) : ScreenSizeProvider(primaryScreenSize))
    , m_unreadable(defaults)
{
    // The keyring can begin or end asking the user while no call of ours ends: the notice follows it.
    m_secrets.watchProblem(this, [this] { noteSecretStoreState(); });
    // Comes last because loading already uses the preferences, the secret store and the screen
    // size provider set up above.
    loadAll();
}

WidgetSettingsStore::~WidgetSettingsStore() = default;

// The store is a QObject, so it belongs to the thread that makes the first call.
WidgetSettingsStore& WidgetSettingsStore::shared()
{
    // Never released: views and timers may still read it while the application object winds down.
    static auto* store = new WidgetSettingsStore(UserDefaults::shared(), platform::NotificationCenter::shared(),
                                                 platform::SecretStore::shared());
    return *store;
}

// ---- Loading ------------------------------------------------------------------------------------

void WidgetSettingsStore::loadAll()
{
    const QSizeF screen = mainScreenSize();

    // Slots are filled directly rather than through assign, so this loop itself emits no change
    // signals for them.
    for (const SettingSpec& spec : settingSpecs()) {
        QVariant value;
        switch (spec.id) {
        case Setting::tessarineStripAppearance:
            // Seeded from the dock-mode and notch flags, so it is read after both of them.
            continue;
        case Setting::videoAutohide:
            value = loadVideoAutohide();
            break;
        default:
            if (spec.secret) {
                // Skips the slot assignment below, which would replace whatever loadSecretLater
                // put in the slot with an invalid value.
                loadSecretLater(spec);
                continue;
            }
            if (spec.screenBound != ScreenBound::None) {
                // The bound is symmetric around zero: on a screen 1920 wide, a width-bound setting
                // may run from -1920 to 1920, so a stored 2500 loads as 1920. The default is used
                // as it stands, without clamping.
                const double extent = spec.screenBound == ScreenBound::Width ? screen.width() : screen.height();
                const std::optional<double> stored = storedNumber(m_defaults.object(spec.key));
                value = stored ? QVariant(clampToRange(*stored, SettingRange{-extent, extent})) : spec.defaultValue;
            } else {
                value = loadGeneric(spec);
            }
            break;
        }
        m_values[indexOf(spec.id)] = value;
    }
    m_values[indexOf(Setting::tessarineStripAppearance)] = loadStripAppearance();

    syncStripAppearance();
}

// Falls back to the spec's default when nothing usable is stored, except for the optional kinds,
// where absence is itself a value.
QVariant WidgetSettingsStore::loadGeneric(const SettingSpec& spec) const
{
    switch (spec.kind) {
    case SettingKind::Bool: {
        const QVariant stored = m_defaults.object(spec.key);
        // The stored type must be exactly Bool. An integer 1, for instance, gives the default
        // instead of being converted to true.
        return stored.typeId() == QMetaType::Bool ? stored : spec.defaultValue;
    }
    case SettingKind::Integer: {
        const std::optional<qint64> stored = storedInteger(m_defaults.object(spec.key));
        if (!stored)
            return spec.defaultValue;
        // Only the value in memory is clamped; the preferences keep the stored number until a
        // later write.
        return QVariant(spec.loadRange ? clampToRange(*stored, *spec.loadRange) : *stored);
    }
    case SettingKind::Double: {
        const std::optional<double> stored = storedNumber(m_defaults.object(spec.key));
        if (!stored)
            return spec.defaultValue;
        return QVariant(spec.loadRange ? clampToRange(*stored, *spec.loadRange) : *stored);
    }
    case SettingKind::Text:
        return QVariant(m_defaults.string(spec.key, spec.defaultValue.toString()));
    case SettingKind::OptionalText: {
        const std::optional<QString> stored = m_defaults.string(spec.key);
        // Absence becomes an invalid QVariant, the unset state that sameValue and writeValue test
        // for. The spec's default is not consulted.
        return stored ? QVariant(*stored) : QVariant();
    }
    case SettingKind::OptionalData: {
        const std::optional<QByteArray> stored = m_defaults.data(spec.key);
        return stored ? QVariant(*stored) : QVariant();
    }
    case SettingKind::BarPosition: {
        const auto stored = tessarineBarPositionFromString(m_defaults.string(spec.key, spec.defaultValue.toString()));
        // Converting to the enum and back keeps a text that names no position out of the slot.
        return stored ? QVariant(toString(*stored)) : spec.defaultValue;
    }
    case SettingKind::TextList:
    case SettingKind::DataList:
    case SettingKind::Browser:
    case SettingKind::StripAppearance:
        break; // read by their own loaders
    }
    return spec.defaultValue;
}

// A recognised stored style wins. Otherwise the style is derived from the flags already in their
// slots, dock mode first, so with both flags on the result is dock. An unrecognised text is
// treated like a missing one.
QVariant WidgetSettingsStore::loadStripAppearance() const
{
    const std::optional<QString> stored = m_defaults.string(QStringLiteral("tessarine.stripAppearance"));
    if (stored) {
        if (const auto style = tessarineStripAppearanceFromString(*stored))
            return QVariant(toString(*style));
    }
    // Nothing is written here: the reconciliation that follows the load writes what it settles on.
    if (boolAt(Setting::tessarineDockMode))
        return QVariant(toString(TessarineStripAppearance::dock));
    if (boolAt(Setting::tessarineNotchBackground))
        return QVariant(toString(TessarineStripAppearance::notch));
    return QVariant(toString(TessarineStripAppearance::minimal));
}

// ---- Assignment ---------------------------------------------------------------------------------

void WidgetSettingsStore::assign(Setting setting, const QVariant& value)
{
    const SettingSpec& spec = settingSpec(setting);
    QVariant next = normalizedSettingValue(spec.kind, value);
    // For the two optional kinds an invalid result means unset and goes through; for the others it
    // means the value was rejected, and the slot stays untouched.
    if (!next.isValid() && spec.kind != SettingKind::OptionalText && spec.kind != SettingKind::OptionalData) {
        qWarning("WidgetSettingsStore: %s is not a value of %s; ignored", qPrintable(value.toString()), spec.property);
        return;
    }
    QVariant& slot = m_values[indexOf(setting)];
    const bool changed = !sameValue(spec.kind, slot, next);
    // An unchanged credential is not written again: rewriting it would drop the plain copy kept
    // while no secret service runs, and an empty one not yet read would delete the stored item.
    if (spec.secret && !changed)
        return;
    // What the user typed stands over a read still on its way.
    if (spec.secret)
        m_secretsPending.remove(static_cast<int>(setting));
    // The slot is filled before the signals go out, so a handler that reads the setting back gets
    // the new value.
    slot = std::move(next);
    if (changed)
        emitChanged(setting);
    afterSet(setting, changed);
}

// The strip handler is asked first, then the services one. Whichever returns true ends the chain,
// so the generic write is skipped and any write needed is up to that handler.
void WidgetSettingsStore::afterSet(Setting setting, bool changed)
{
    if (afterSetStrip(setting))
        return;
    if (afterSetServices(setting, changed))
        return;
    writeGeneric(settingSpec(setting));
}

// Takes the value from the slot, not from the assignment. If a change handler has set the same
// setting again meanwhile, the outer assignment then writes the newer value instead of restoring
// the older one.
void WidgetSettingsStore::writeGeneric(const SettingSpec& spec)
{
    writeValue(spec, m_values[indexOf(spec.id)]);
}

// The write range limits only what is stored. With a range of 0 to 10, a slot holding 12 writes
// 10, while the getter goes on returning 12.
void WidgetSettingsStore::writeValue(const SettingSpec& spec, const QVariant& value)
{
    switch (spec.kind) {
    case SettingKind::Bool:
        m_defaults.setBool(spec.key, value.toBool());
        break;
    case SettingKind::Integer: {
        const qint64 written =
            spec.writeRange ? clampToRange(value.toLongLong(), *spec.writeRange) : value.toLongLong();
        m_defaults.setInteger(spec.key, written);
        break;
    }
    case SettingKind::Double: {
        const double written = spec.writeRange ? clampToRange(value.toDouble(), *spec.writeRange) : value.toDouble();
        m_defaults.setDouble(spec.key, written);
        break;
    }
    case SettingKind::Text:
    case SettingKind::Browser:
    case SettingKind::BarPosition:
    case SettingKind::StripAppearance:
        // The secret flag is looked at only for these text kinds, so a credential must be declared
        // as one of them to stay out of the preferences.
        if (spec.secret)
            writeSecret(spec);
        else
            m_defaults.setString(spec.key, value.toString());
        break;
    case SettingKind::OptionalText:
        // Removing the key lets unset survive a restart; writing an empty text instead would load
        // back as a set value.
        if (value.isValid())
            m_defaults.setString(spec.key, value.toString());
        else
            m_defaults.remove(spec.key);
        break;
    case SettingKind::OptionalData:
        if (value.isValid())
            m_defaults.setData(spec.key, value.toByteArray());
        else
            m_defaults.remove(spec.key);
        break;
    case SettingKind::TextList:
    case SettingKind::DataList:
        writeList(spec, value);
        break;
    }
}

void WidgetSettingsStore::post(const QString& name)
{
    m_center.post(name);
}

void WidgetSettingsStore::emitChanged(Setting setting)
{
    // A direct connection emits the signal within this call, so the property's own signal comes
    // before settingChanged.
    notifySignals()[indexOf(setting)].invoke(this, Qt::DirectConnection);
    emit settingChanged(settingSpec(setting).key);
    // Derived colours have no slot of their own, so a change to a component has to announce them
    // too. A new background red emits its own signal, then settingChanged, then
    // tessarineBackgroundColorChanged.
    switch (setting) {
    case Setting::tessarineBackgroundRed:
    case Setting::tessarineBackgroundGreen:
    case Setting::tessarineBackgroundBlue:
    case Setting::tessarineBackgroundAlpha:
        emit tessarineBackgroundColorChanged();
        break;
    case Setting::pomodoroWorkTintRed:
    case Setting::pomodoroWorkTintGreen:
    case Setting::pomodoroWorkTintBlue:
        emit pomodoroWorkTintColorChanged();
        break;
    case Setting::pomodoroBreakTintRed:
    case Setting::pomodoroBreakTintGreen:
    case Setting::pomodoroBreakTintBlue:
        emit pomodoroBreakTintColorChanged();
        break;
    case Setting::pomodoroLongBreakTintRed:
    case Setting::pomodoroLongBreakTintGreen:
    case Setting::pomodoroLongBreakTintBlue:
        emit pomodoroLongBreakTintColorChanged();
        break;
    default:
        break;
    }
}

// Each component is a separate assignment with its own signals and write, so observers can see a
// mix of old and new. Going from red (1, 0, 0) to blue (0, 0, 1) announces the colour twice, and
// at the first signal it reads as black (0, 0, 0). Without an alpha setting the colour's opacity
// is dropped.
void WidgetSettingsStore::assignColor(const QColor& color, Setting red, Setting green, Setting blue,
                                      std::optional<Setting> alpha)
{
    // An invalid colour has no components to take; the stored colour stays as it was.
    const std::optional<ColorComponents> components = srgbComponents(color);
    if (!components)
        return;
    assign(red, QVariant(components->red));
    assign(green, QVariant(components->green));
    assign(blue, QVariant(components->blue));
    if (alpha)
        assign(*alpha, QVariant(components->alpha));
}

// The slot holds the position's text, parsed again on each read; a text that names no position
// reads as top.
TessarineBarPosition WidgetSettingsStore::barPositionAt(Setting s) const
{
    return tessarineBarPositionFromString(textAt(s)).value_or(TessarineBarPosition::top);
}

// Falls back to minimal, the same style loadStripAppearance ends on when nothing else applies.
TessarineStripAppearance WidgetSettingsStore::stripAppearanceAt(Setting s) const
{
    return tessarineStripAppearanceFromString(textAt(s)).value_or(TessarineStripAppearance::minimal);
}

} // namespace tessarine::settings

#include "moc_WidgetSettingsStore.cpp"
