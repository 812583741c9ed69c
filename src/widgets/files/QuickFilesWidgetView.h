#pragma once

#include "widgets/files/QuickFilesViews.h"

namespace tessarine::widgets::files {

// The full view: how the strip item works, and "Open Files".
class QuickFilesWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit QuickFilesWidgetView(QuickFilesViewServices services, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::files
