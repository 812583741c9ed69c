/*
 * Supplies small pieces that the Files views share: a line of help text, a themed button and two
 * functions that open a folder. Nothing here keeps state; each call asks the store in the services
 * where the folder is and hands that location to the shared FileOpening. The button knows nothing
 * of folders and runs whatever action its caller passes.
 */
#include "widgets/files/QuickFilesViews.h"
#include "widgets/files/QuickFilesSettings.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "strip/ItemPressFilter.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

QString quickFilesHowTo()
{
    return QStringLiteral("Left-click an icon to see recent files. Right-click an icon to open that folder in Files.");
}

QPushButton* makeOpenFilesButton(QWidget* parent, std::function<void()> action)
{
    auto* button = new QPushButton(QStringLiteral("Open Files"), parent);
    button->setObjectName(QStringLiteral("openFilesButton"));
    strip::setThemeIcon(button, QStringLiteral("folder"), button->iconSize().width());
    button->setDefault(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button is its own context object, so the connection, and the action kept in it, ends
    // with the button.
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    return button;
}

void openFolderInFinder(const QuickFilesViewServices& services, QuickFileFolder folder)
{
    FileOpening::shared().openURL(services.quickFiles.folderURL(folder));
}

void openFiles(const QuickFilesViewServices& services)
{
    FileOpening::shared().openURL(services.quickFiles.firstEnabledFolderURL());
}

} // namespace tessarine::widgets::files
