#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/desk/DeskStyle.h"

#include <QStringList>
#include <QWidget>

class QLabel;

namespace tessarine::platform {
class Pasteboard;
}

namespace tessarine::strip {
class FlowLayout;
}

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::desk {

class EmojiManager;

// The emoji widget's main view: the recent emojis the strip shows, as larger buttons that copy.
class EmojiWidgetView : public QWidget {
    Q_OBJECT
public:
    EmojiWidgetView(EmojiManager& manager, settings::WidgetSettingsStore& store, platform::Pasteboard& pasteboard,
                    QWidget* parent = nullptr);

    QStringList displayedEmojis() const;
    // The emoji buttons, in order; empty when the placeholder text shows.
    QList<QWidget*> buttons() const { return m_tiles.widgets(); }
    QLabel* emptyText() const { return m_emptyText; }

private:
    void rebuild();

    EmojiManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    platform::Pasteboard& m_pasteboard;
    QWidget* m_flowHost = nullptr;
    strip::FlowLayout* m_flow = nullptr;
    QLabel* m_emptyText = nullptr;
    strip::KeyedWidgets<QWidget> m_tiles;
    CoalescedRefresh m_refresh;
};

} // namespace tessarine::widgets::desk
