/*
 * Registers four kinds of file widget, each under one id with its strip item, full view and
 * settings page, and sets how a path is revealed in the file manager. One FilesModule serves them
 * all: registration only stores factories, and a factory asks the module for its kind's services
 * when a view or page is built. The module lives as long as a factory that holds it.
 */
#include "widgets/files/FilesWidgets.h"

#include "platform/workspace/Workspace.h"
#include "settings/WidgetRegistrar.h"
#include "widgets/files/DrivesSettings.h"
#include "widgets/files/DrivesSettingsPage.h"
#include "widgets/files/DrivesMenuBarView.h"
#include "widgets/files/DrivesWidgetView.h"
#include "widgets/files/DropzoneSettingsPage.h"
#include "widgets/files/DropzoneMenuBarView.h"
#include "widgets/files/DropzoneWidgetView.h"
#include "widgets/files/FilesModule.h"
#include "widgets/files/QuickFilesSettings.h"
#include "widgets/files/QuickFilesSettingsPage.h"
#include "widgets/files/QuickFilesMenuBarView.h"
#include "widgets/files/QuickFilesWidgetView.h"
#include "widgets/files/ShareZoneSettingsPage.h"
#include "widgets/files/ShareZoneMenuBarView.h"
#include "widgets/files/ShareZoneWidgetView.h"

#include <memory>

namespace tessarine::widgets::files {

namespace {

using Module = std::shared_ptr<FilesModule>;

// A kind's strip item, full view and page, each over what `services` gives for the module.
template <typename WidgetView, typename MenuBarView, typename SettingsPage, typename Services>
void registerFilesKind(settings::WidgetRegistrar& registrar, const QString& id, const Module& module,
                       Services (FilesModule::*services)())
{
    // Each factory copies the shared_ptr, so the module outlives the registering call. `services`
    // points to a member function that is called only as a view is built; the module is
    // dereferenced first because shared_ptr has no `->*`.
    registrar.addViews(
        id,
        {[module, services](QWidget* parent) -> QWidget* { return new WidgetView(((*module).*services)(), parent); },
         [module, services](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
             return new MenuBarView(((*module).*services)(), context.configureMenuBarPreview, parent);
         },
         {}});
    registrar.addSettingsPage(id, [module, services](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
        return new SettingsPage(((*module).*services)(), parent);
    });
}

} // namespace

void registerFilesWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    FileOpening::shared().revealInFileManager = [](const QString& path) {
        platform::Workspace::shared().revealInFileManager(path);
    };

    const auto module = std::make_shared<FilesModule>(services);
    // Only the view and page types are named; the services type is deduced from the member
    // pointer, so a method of another kind fails to compile unless these views accept its result.
    registerFilesKind<QuickFilesWidgetView, QuickFilesMenuBarView, QuickFilesSettingsPage>(
        registrar, QStringLiteral("quickfiles"), module, &FilesModule::quickFiles);
    registerFilesKind<DrivesWidgetView, DrivesMenuBarView, DrivesSettingsPage>(registrar, QStringLiteral("drives"),
                                                                               module, &FilesModule::drives);
    registerFilesKind<DropzoneWidgetView, DropzoneMenuBarView, DropzoneSettingsPage>(
        registrar, QStringLiteral("dropzone"), module, &FilesModule::dropzone);
    registerFilesKind<ShareZoneWidgetView, ShareZoneMenuBarView, ShareZoneSettingsPage>(
        registrar, QStringLiteral("sharezone"), module, &FilesModule::shareZone);
}

} // namespace tessarine::widgets::files
