#pragma once

#include <QWidget>

class QPushButton;

namespace tessarine::settings {
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::widgets::media {

class VoiceMemoManager;

// The voice memo settings page: how many memos are kept, and deleting them all.
class VoiceMemoSettingsPage : public QWidget {
    Q_OBJECT
public:
    VoiceMemoSettingsPage(settings::WidgetSettingsStore& store, VoiceMemoManager& manager, QWidget* parent = nullptr);
    QPushButton* deleteAllButton() const { return m_deleteAll; }

private:
    QPushButton* m_deleteAll;
};

} // namespace tessarine::widgets::media
