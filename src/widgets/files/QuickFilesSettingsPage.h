#pragma once

#include "widgets/files/QuickFilesViews.h"

#include <QWidget>

namespace tessarine::widgets::files {

// The configure page: folder switches, items per folder, sort order, grants and "Open Files".
class QuickFilesSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit QuickFilesSettingsPage(QuickFilesViewServices services, QWidget* parent = nullptr);
    void grantAccess(QuickFileFolder folder);

private:
    QuickFilesViewServices m_services;
};

} // namespace tessarine::widgets::files
