#pragma once

// A strip over one real widget view at a time, as the program lays it out, for tests that walk the
// catalogue's kinds.

#include "settings/WidgetCatalogue.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/StripDataSource.h"
#include "strip/StripView.h"

#include "platform/notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QWidget>

namespace tessarine::app {

inline const QSize kScreen(1512, 982);

// The strip over one real widget view at a time, at the scale the widgets' store says.
class OneWidgetSource : public strip::StripDataSource {
public:
    explicit OneWidgetSource(settings::WidgetSettingsStore& store) : m_store(store) {}
    QString id;

    strip::StripSettings settings() const override
    {
        strip::StripSettings s;
        s.menuBarScale = m_store.tessarineMenuBarScale();
        return s;
    }
    strip::StripContentsInputs contentsInputs() const override
    {
        strip::StripContentsInputs in;
        in.focusGroups = {{QStringLiteral("fg"), {id}}};
        in.activeFocusGroupId = QStringLiteral("fg");
        in.musicAutohide = false;
        in.videoAutohide = false;
        in.shouldShowFeedNotice = true;
        return in;
    }
    int upNextTrackCount() const override { return 0; }
    std::optional<QString> message() const override { return std::nullopt; }
    QWidget* makeStripItemView(const QString& widgetId, QWidget* parent) override
    {
        const auto widget = settings::widgetForId(widgetId);
        return widget ? widget->makeMenuBarView(settings::StripViewContext{}, parent) : nullptr;
    }
    void startMusicPolling() override {}

private:
    settings::WidgetSettingsStore& m_store;
};

// A strip made offscreen in the given look, sized to the screen's width.
struct ShownStrip {
    ShownStrip(strip::StripDataSource& source, platform::NotificationCenter& center, bool dark, QSize screen = kScreen)
    {
        backdrop.setAttribute(Qt::WA_DontShowOnScreen);
        view = new strip::StripView(source, center, &backdrop, dark);
        view->setMainScreenSize(screen);
        view->refreshNow();
        backdrop.resize(screen.width(), 60);
        view->setGeometry(backdrop.rect());
        backdrop.show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    QWidget backdrop;
    strip::StripView* view = nullptr;
};

} // namespace tessarine::app
