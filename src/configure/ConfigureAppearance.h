#pragma once

#include <QPushButton>

#include <QDateTime>
#include <QObject>
#include <QPalette>
#include <QVariant>

#include <functional>
#include <optional>

namespace tessarine::platform {
class Clock;
}

namespace tessarine::configure {

enum class ColorScheme { light, dark };

// The colour scheme the configure window's content is drawn in; tells observers only of real changes.
class ConfigureColorSchemeBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ColorScheme colorScheme() const { return m_colorScheme; }
    void setColorScheme(ColorScheme scheme)
    {
        if (m_colorScheme == scheme)
            return;
        m_colorScheme = scheme;
        emit colorSchemeChanged();
    }

signals:
    void colorSchemeChanged();

private:
    ColorScheme m_colorScheme = ColorScheme::light;
};

// Decides light or dark: the desktop's stated preference when it has one, else a probe of what the
// desktop draws, cached for 1.5 s so the several applications around one opening probe once.
class AppearanceResolver {
public:
    // The desktop's stated interface style: a text ("Dark", "Light") or a number (1 dark, 0 light);
    // an invalid value when it states none.
    using StyleReader = std::function<QVariant()>;
    // True when the desktop currently draws dark.
    using Probe = std::function<bool()>;

    AppearanceResolver(platform::Clock& clock, StyleReader reader = {}, Probe probe = {});

    // The style a stored value states, or none for anything else.
    static std::optional<bool> styleIsDark(const QVariant& value);
    // The freedesktop portal's "color-scheme" (1 prefers dark, 2 prefers light) as a style value, as the
    // program's appearance source last heard it (no call on the bus).
    static QVariant readPortalStyle();
    static bool probePalette();

    bool resolveDark();
    void clearCache() { m_cache.reset(); }

    static QPalette paletteFor(ColorScheme scheme);

private:
    platform::Clock& m_clock;
    StyleReader m_reader;
    Probe m_probe;
    struct Cached {
        bool dark;
        QDateTime validUntil;
    };
    std::optional<Cached> m_cache;
};

// Puts the application's style behind a proxy that outlines check box and radio indicators in a
// dark look, where the stock outline is drawn a shade darker than the window and all but vanishes.
// Does nothing when it is already in place.
void useReadableIndicators();

// The fill of a chosen segment: the palette's selection colour, darkened as far as its title needs to
// read at 4.5:1.
QColor chosenSegmentFill(const QPalette& palette);

// One segment of a segmented control, or one choice of a few shown side by side. The style draws a
// checked push button a mere shade off an unchecked one, which the dark look all but hides, so the
// chosen one is filled with the accent, darkened as far as its title needs to stay readable. Drawn
// from the palette at paint time, it follows a light or dark switch.
class SegmentButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A push button whose symbol is drawn in its own text colour, drawn again when the look changes: a
// theme's icon keeps the colour of the look it was made for and vanishes in the other.
class SymbolButton final : public QPushButton {
public:
    SymbolButton(QString symbol, const QString& text, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawSymbol();

    QString m_symbol;
};

} // namespace tessarine::configure
