/*
 * A settings page for the drives widget that holds the shared services and refreshes the volume
 * list when it is shown.
 */
#pragma once

#include "widgets/files/DrivesViews.h"

#include <QWidget>

namespace tessarine::widgets::files {

class DrivesSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit DrivesSettingsPage(DrivesViewServices services, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    DrivesViewServices m_services;
};

} // namespace tessarine::widgets::files
