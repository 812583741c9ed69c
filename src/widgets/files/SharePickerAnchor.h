#pragma once

#include "widgets/files/ShareZoneSharePicker.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace tessarine::widgets::files {

// Lies behind the view that asks for a share, its parent (covering it, taking no clicks), so the menu
// opens at that view.
class SharePickerAnchor : public QWidget {
    Q_OBJECT
public:
    SharePickerAnchor(ShareZoneManager& manager, ShareZoneSettingsStore& settings, platform::ShareTargets& targets,
                      QWidget* parent);

    // With `presented` and files to share: presents the menu on the next turn and then lowers the
    // flag through `lower`. With no files nothing happens and the flag stays raised.
    void update(bool presented, const QList<QUrl>& items, std::function<void()> lower);

    ShareZoneSharePickerCoordinator* coordinator() const { return m_coordinator; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ShareZoneSharePickerCoordinator* m_coordinator;
};

} // namespace tessarine::widgets::files
