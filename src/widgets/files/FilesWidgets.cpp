#include "widgets/files/FilesWidgets.h"

#include "platform/workspace/Workspace.h"
#include "settings/WidgetRegistrar.h"
#include "widgets/files/DrivesViews.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/QuickFilesViews.h"
#include "widgets/files/ShareZoneViews.h"

namespace tessarine::widgets::files {

void registerFilesWidgets(settings::WidgetRegistrar& registrar, std::function<void(const QUrl&)> openURL)
{
    FileOpening& opening = FileOpening::shared();
    if (openURL)
        opening.openURL = std::move(openURL);
    opening.revealInFileManager = [](const QString& path) { platform::Workspace::shared().revealInFileManager(path); };

    registrar.addViews(QStringLiteral("quickfiles"),
                       {[](QWidget* parent) -> QWidget* { return new QuickFilesWidgetView(QuickFilesViewServices::shared(), parent); },
                        [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
                            return new QuickFilesMenuBarView(QuickFilesViewServices::shared(),
                                                             context.configureMenuBarPreview, parent);
                        },
                        {}});
    registrar.addSettingsPage(QStringLiteral("quickfiles"), [](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
        return new QuickFilesSettingsView(QuickFilesViewServices::shared(), parent);
    });

    registrar.addViews(QStringLiteral("drives"),
                       {[](QWidget* parent) -> QWidget* { return new DrivesWidgetView(DrivesViewServices::shared(), parent); },
                        [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
                            return new DrivesMenuBarView(DrivesViewServices::shared(), context.configureMenuBarPreview,
                                                         parent);
                        },
                        {}});
    registrar.addSettingsPage(QStringLiteral("drives"), [](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
        return new DrivesSettingsView(DrivesViewServices::shared(), parent);
    });

    registrar.addViews(QStringLiteral("dropzone"),
                       {[](QWidget* parent) -> QWidget* { return new DropzoneWidgetView(DropzoneViewServices::shared(), parent); },
                        [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
                            return new DropzoneMenuBarView(DropzoneViewServices::shared(),
                                                           context.configureMenuBarPreview, parent);
                        },
                        {}});
    registrar.addSettingsPage(QStringLiteral("dropzone"), [](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
        return new DropzoneSettingsView(DropzoneViewServices::shared(), parent);
    });

    registrar.addViews(QStringLiteral("sharezone"),
                       {[](QWidget* parent) -> QWidget* { return new ShareZoneWidgetView(ShareZoneViewServices::shared(), parent); },
                        [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
                            return new ShareZoneMenuBarView(ShareZoneViewServices::shared(),
                                                            context.configureMenuBarPreview, parent);
                        },
                        {}});
    registrar.addSettingsPage(QStringLiteral("sharezone"), [](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
        return new ShareZoneSettingsView(ShareZoneViewServices::shared(), parent);
    });
}

} // namespace tessarine::widgets::files
