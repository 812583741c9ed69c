#pragma once

#include "strip/PopoverAnchor.h"
#include "widgets/files/FilesViewKit.h"
#include "widgets/files/SharePickerAnchor.h"
#include "widgets/files/ShareZoneManager.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;

namespace tessarine::platform {
class ShareTargets;
class UserDefaults;
} // namespace tessarine::platform
namespace tessarine::settings {
class WidgetSettingsStore;
}
namespace tessarine::strip {
class MenuBarRightClickOverlay;
class PopoverAnchor;
class SymbolView;
} // namespace tessarine::strip

namespace tessarine::widgets::files {

struct ShareZoneViewServices {
    ShareZoneManager& manager;
    ShareZoneSettingsStore& settings;
    settings::WidgetSettingsStore& store;
    platform::UserDefaults& defaults;
    platform::ShareTargets& targets;
};

// The options of the zone's popovers, the share addresses of some files, and whether a drop brings a
// file the zone can take (a local file URL, or a text naming a path): a drop that does not is refused.
strip::PopoverAnchor::Options shareZonePopoverOptions();
QList<QUrl> shareZoneShareURLs(const ShareZoneManager& manager, const QList<ShareZoneFile>& files);
bool shareZoneHasDropItems(const QMimeData* data);

// The one intake of the strip item and the widget view: purges the files hidden after a share (moving
// the counter), then adds every distinct local file the drop names (URL list and text; a file and a
// link to it count once) on the next turn. Web links and other text are left out.
void handleShareZoneDrop(ShareZoneManager& manager, const QMimeData* data);
// A dropped text or URL as a standardized file URL; none for anything else.
std::optional<QUrl> fileURLFromDroppedItem(const QVariant& item);

// What the zone says while dropped files are copied in ("Copying “a.iso”…", "Copying 3 items…");
// empty when nothing copies.
QString shareZoneCopyingText(const ShareZoneManager& manager);

// Opens or reveals a stored file, holding its access unless it is an inbox copy.
void openShareZoneFile(ShareZoneManager& manager, const ShareZoneFile& file);
void revealShareZoneFile(ShareZoneManager& manager, const ShareZoneFile& file);

} // namespace tessarine::widgets::files
