#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <future>
#include <optional>

namespace tessarine::platform {

// Drawing the strip's first symbols from the icon theme (its index read, each candidate tried, each SVG
// parsed and rendered) was most of what building the strip's views cost before the first paint. The
// renderings made before the start gate opened are kept, untinted, with the theme names they were
// resolved under, and handed to the next start, whose symbolPixmap tints them without asking the theme.
// A kept rendering serves only its own symbol, pixel size and theme names; anything else draws as ever.

struct StartSymbolRendering {
    QString symbol;
    // Device pixels of the square drawing.
    int pixelSize = 0;
    // Format_Alpha8, pixelSize square: what the tint fills.
    QImage mask;
};

struct StartSymbolSet {
    QString theme;
    QString fallbackTheme;
    QList<StartSymbolRendering> renderings;
};

class StartSymbols {
public:
    // The program's cache folder, beside the list of modules a start loads ahead.
    static QString file();

    // What `file` holds; an empty set for a missing, corrupt, truncated or oversized file, or for
    // anything but a regular file (never blocks on a FIFO).
    static StartSymbolSet read(const QString& file);
    static bool write(const QString& file, const StartSymbolSet& set);

    // Renderings read on another thread, for symbolPixmap to take once they are ready (never waited
    // for) and to use while the start gate is held.
    static void offerPrepared(std::shared_future<StartSymbolSet> set);

    // From now on the renderings symbolPixmap makes while the start gate is held are kept; once it
    // opens they are resolved afresh (one per turn of the event loop) and written to `file` off the GUI
    // thread, so a changed theme is right again at the next start.
    static void rememberInto(const QString& file);

    // For symbolPixmap, on the GUI thread: the prepared mask for these theme names, symbol and size,
    // while the start gate is held.
    static std::optional<QImage> preparedMask(const QString& theme, const QString& fallbackTheme, const QString& symbol,
                                              int pixelSize);
    // For symbolPixmap, on the GUI thread: whether its renderings are being kept now.
    static bool isRecording();
    // For symbolPixmap, on the GUI thread: a rendering it made; `freshMask` is null when it came from
    // preparedMask.
    static void noteRendering(const QString& symbol, int pixelSize, const QImage& freshMask, const QString& theme,
                              const QString& fallbackTheme);
};

} // namespace tessarine::platform
