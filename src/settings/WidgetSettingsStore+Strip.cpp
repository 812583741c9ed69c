/*
 * Carries out what follows once a strip-level setting has been assigned: writing its preference,
 * bringing numbers into range and posting notifications. A number outside its range is assigned
 * again in clamped form, and that nested assignment passes through the same switch. The strip
 * appearance decides dock mode and notch background, and the bar position can overrule the
 * appearance, so a change to either runs the reconciliation. Offsets are bounded by the main
 * screen's size at the moment they are set.
 */
#include "settings/WidgetSettingsStore.h"

#include "settings/SettingsColor.h"
#include "settings/SettingsNotifications.h"

#include "platform/defaults/UserDefaults.h"

#include <cmath>

// The strip-level settings: their after-set actions, the strip style reconciliation and the
// main-screen bound of the offsets.

namespace tessarine::settings {

namespace {

// The property holds a value other than its clamped form (NaN included).
bool outOfRange(double value, double clamped)
{
    return !(value == clamped);
}

} // namespace

// Works on the value already held by the store and returns true when the switch has dealt with the
// setting.
bool WidgetSettingsStore::afterSetStrip(Setting setting)
{
    const SettingSpec& spec = settingSpec(setting);
    switch (setting) {
    // These are only written; no notification is posted from here.
    case Setting::tessarineShowBackground:
    case Setting::tessarineBackgroundPerWidget:
    case Setting::tessarineBackgroundUseSystem:
    case Setting::tessarineBackgroundRed:
    case Setting::tessarineBackgroundGreen:
    case Setting::tessarineBackgroundBlue:
    case Setting::tessarineBackgroundAlpha:
    case Setting::useFocusGroups:
        writeGeneric(spec);
        return true;

    // The clamped number is written before the property is corrected, and nothing is posted in
    // either case. The spec must carry a writeRange, as it is dereferenced without a check.
    case Setting::tessarineBackgroundCornerRadius: {
        const double value = doubleAt(setting);
        const double clamped = clampToRange(value, *spec.writeRange);
        m_defaults.setDouble(spec.key, clamped);
        if (outOfRange(value, clamped))
            assign(setting, QVariant(clamped));
        return true;
    }

    case Setting::tessarineNotchBackground:
        writeGeneric(spec);
        post(tessarineWidgetSettingsDidChange);
        return true;

    case Setting::tessarineStripAppearance:
        // Reconciled before the write because the appearance just chosen may be replaced, as when
        // dock is picked on a vertical bar. The posts come last, once dock mode and notch
        // background are settled.
        syncStripAppearance();
        writeGeneric(spec);
        post(tessarineSettingsDidChange);
        post(tessarineWidgetSettingsDidChange);
        return true;

    case Setting::tessarineAutoHide:
        writeGeneric(spec);
        post(tessarineSettingsDidChange);
        return true;

    case Setting::tessarineBarPosition:
        writeGeneric(spec);
        // A move can rule out the current appearance: leaving the top ends notch, and a vertical
        // bar ends dock.
        syncStripAppearance();
        post(tessarineSettingsDidChange);
        post(tessarineWidgetSettingsDidChange);
        return true;

    // Does not touch the appearance, so the reconciliation can set dock mode without starting
    // itself again.
    case Setting::tessarineDockMode:
        writeGeneric(spec);
        post(tessarineSettingsDidChange);
        post(tessarineWidgetSettingsDidChange);
        return true;

    case Setting::tessarineDockPadding: {
        const double value = doubleAt(setting);
        const double clamped = clampToRange(value, *spec.writeRange);
        if (outOfRange(value, clamped)) {
            // The nested assignment writes and posts once, in range.
            assign(setting, QVariant(clamped));
        } else {
            m_defaults.setDouble(spec.key, clamped);
            post(tessarineSettingsDidChange);
            post(tessarineWidgetSettingsDidChange);
        }
        return true;
    }

    case Setting::tessarineOffsetX:
    case Setting::tessarineOffsetY: {
        const double value = doubleAt(setting);
        // With a width bound on a 1920-wide screen the range is -1920 to 1920: 2500 is written as
        // 1920, then assigned again, and only that in-range pass posts. The spec needs a screen
        // bound other than None, or there is no range to dereference.
        const double clamped = clampToRange(value, *screenRange(spec.screenBound));
        m_defaults.setDouble(spec.key, clamped);
        if (outOfRange(value, clamped))
            assign(setting, QVariant(clamped));
        else
            post(tessarineSettingsDidChange);
        return true;
    }

    case Setting::tessarineWidgetMagnifyOnHover:
        writeGeneric(spec);
        post(tessarineWidgetSettingsDidChange);
        return true;

    case Setting::tessarineMenuBarScale: {
        const double value = doubleAt(setting);
        const double clamped = clampToRange(value, *spec.writeRange);
        if (outOfRange(value, clamped)) {
            assign(setting, QVariant(clamped));
        } else {
            m_defaults.setDouble(spec.key, clamped);
            post(tessarineWidgetSettingsDidChange);
        }
        return true;
    }

    // False means nothing was written or posted here for this setting.
    default:
        return false;
    }
}

// Derives dock mode and notch background from the appearance, so at most one of them is left on.
// Minimal fits every position, so a replaced appearance settles after one nested pass.
void WidgetSettingsStore::syncStripAppearance()
{
    const TessarineBarPosition position = tessarineBarPosition();
    switch (tessarineStripAppearance()) {
    case TessarineStripAppearance::minimal:
        setTessarineDockMode(false);
        setTessarineNotchBackground(false);
        break;
    case TessarineStripAppearance::dock:
        if (isVertical(position)) {
            // That assignment reconciles again, now as minimal.
            setTessarineStripAppearance(TessarineStripAppearance::minimal);
            return;
        }
        setTessarineDockMode(true);
        setTessarineNotchBackground(false);
        break;
    case TessarineStripAppearance::notch:
        // Stricter than the dock test: notch needs the top itself, while dock accepts any position
        // that is not vertical.
        if (position != TessarineBarPosition::top) {
            setTessarineStripAppearance(TessarineStripAppearance::minimal);
            return;
        }
        setTessarineDockMode(false);
        setTessarineNotchBackground(true);
        break;
    }
}

QSizeF WidgetSettingsStore::mainScreenSize() const
{
    const std::optional<QSizeF> frame = m_screenSize();
    // With no screen to measure, offsets may still range from -600 to 600.
    if (!frame)
        return QSizeF(600.0, 600.0);
    // Rounds down to whole units, so 1440.5 becomes 1440; a negative or non-finite extent becomes
    // 0, which leaves 0 as the only offset allowed.
    const auto whole = [](double extent) { return std::isfinite(extent) ? std::max(0.0, std::floor(extent)) : 0.0; };
    return QSizeF(whole(frame->width()), whole(frame->height()));
}

std::optional<SettingRange> WidgetSettingsStore::screenRange(ScreenBound bound) const
{
    if (bound == ScreenBound::None)
        return std::nullopt;
    const QSizeF screen = mainScreenSize();
    const double extent = bound == ScreenBound::Width ? screen.width() : screen.height();
    return SettingRange{-extent, extent};
}

// The colour has no setting of its own; it is rebuilt from four component settings on each call.
QColor WidgetSettingsStore::tessarineBackgroundColor() const
{
    return colorFromComponents(tessarineBackgroundRed(), tessarineBackgroundGreen(), tessarineBackgroundBlue(),
                               tessarineBackgroundAlpha());
}

void WidgetSettingsStore::setTessarineBackgroundColor(const QColor& color)
{
    assignColor(color, Setting::tessarineBackgroundRed, Setting::tessarineBackgroundGreen,
                Setting::tessarineBackgroundBlue, Setting::tessarineBackgroundAlpha);
}

} // namespace tessarine::settings
