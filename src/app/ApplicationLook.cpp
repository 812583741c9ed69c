#include "app/ApplicationLook.h"

#include "configure/ConfigureAppearance.h"
#include "platform/x11/AppearanceSource.h"

#include <QApplication>

namespace tessarine::app {

ApplicationLook::ApplicationLook(platform::AppearanceSource& appearance, QObject* parent)
    : QObject(parent), m_appearance(appearance), m_original(QApplication::palette())
{
    connect(&m_appearance, &platform::AppearanceSource::portalColorSchemeChanged, this, &ApplicationLook::apply);
    apply();
}

void ApplicationLook::apply()
{
    // Only the portal's stated scheme decides: with no statement the source reads the application
    // palette itself, and a palette set here would then decide its own look.
    const bool dark = m_appearance.portalColorScheme() == 1u;
    if (dark == m_darkApplied)
        return;
    m_darkApplied = dark;
    QApplication::setPalette(dark ? configure::AppearanceResolver::paletteFor(configure::ColorScheme::dark)
                                  : m_original);
}

} // namespace tessarine::app

#include "moc_ApplicationLook.cpp"
