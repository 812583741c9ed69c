#pragma once

#include "strip/StripContents.h"
#include "strip/StripMetrics.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <optional>

namespace tessarine::strip {

// Everything the strip view reads of the rest of the program, in one seam: the settings store and
// separator settings, focus groups, the palette's overrides, the media controllers, the feed notice,
// the transient message and the widget catalogue. The program's source adapts the shared instances;
// tests hand in plain values.
class StripDataSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual StripSettings settings() const = 0;
    virtual StripContentsInputs contentsInputs() const = 0;
    virtual int upNextTrackCount() const = 0;
    // The transient strip message, none while no message shows.
    virtual std::optional<QString> message() const = 0;
    // Builds the catalogue entry's strip view, or returns null when the catalogue has no such id.
    virtual QWidget* makeStripItemView(const QString& widgetId, QWidget* parent) = 0;
    // Restarts the music controller's poll loop.
    virtual void startMusicPolling() = 0;

    StripRebuildInputs rebuildInputs() const;

signals:
    // Something the strip reads may have changed. Emitting it too often is harmless: the strip
    // coalesces and compares.
    void changed();
};

} // namespace tessarine::strip
