/*
 * A view with at most one button, for the first listed volume, replaced whenever the monitor's
 * list of volumes changes.
 */
#pragma once

#include "widgets/files/DrivesViews.h"

namespace tessarine::widgets::files {

class DrivesWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit DrivesWidgetView(DrivesViewServices services, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    DrivesViewServices m_services;
    QWidget* m_button = nullptr;
};

} // namespace tessarine::widgets::files
