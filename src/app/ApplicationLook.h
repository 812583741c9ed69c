#pragma once

#include <QObject>
#include <QPalette>

#include <optional>

namespace tessarine::platform {
class AppearanceSource;
}

namespace tessarine::app {

// Keeps the program's own windows (popovers, menus, widget windows) in the look the desktop asks
// for. A desktop with a Qt platform theme already hands the program a dark palette; one that states
// its preference only through the portal's colour scheme does not, and the popovers would stay light
// on a dark desktop. So a stated preference for dark puts the dark palette on the whole program, and
// a preference for light, or none, gives back the palette the program started with. With no stated
// preference nothing is touched, so the palette stays the desktop's own.
class ApplicationLook : public QObject {
    Q_OBJECT
public:
    explicit ApplicationLook(platform::AppearanceSource& appearance, QObject* parent = nullptr);

    bool darkApplied() const { return m_darkApplied; }

private:
    void apply();

    platform::AppearanceSource& m_appearance;
    QPalette m_original;
    bool m_darkApplied = false;
};

} // namespace tessarine::app
