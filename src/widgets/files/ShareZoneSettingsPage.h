#pragma once

#include "widgets/files/ShareZoneViews.h"

#include <QWidget>

namespace tessarine::widgets::files {

// The configure page: the strip's two display options and "Hide after sharing".
class ShareZoneSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit ShareZoneSettingsPage(ShareZoneViewServices services, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    ShareZoneViewServices m_services;
};

} // namespace tessarine::widgets::files
