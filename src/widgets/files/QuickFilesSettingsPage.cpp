/*
 * Builds the quick files settings page from top to bottom in its constructor: folder switches,
 * display choices, grant buttons and a button that opens the files. The switches bind to models
 * from the widget settings store, while item count and sort order are written straight to the user
 * defaults under the keys QuickFilesStore reads back. The grant buttons go through grantAccess(),
 * which saves the picked folder as a bookmark in the store.
 */
#include "widgets/files/QuickFilesSettingsPage.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "strip/ItemPressFilter.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "widgets/files/QuickFilesSettings.h"
#include "widgets/files/QuickFilesViews.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

QuickFilesSettingsPage::QuickFilesSettingsPage(QuickFilesViewServices services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("quickFilesSettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settings::makeSecondaryText(quickFilesHowTo(), this));

    auto* folders = settings::makeSection(QStringLiteral("Folders"), this);
    // Each label is paired with a pointer to its declared setting, so one loop can build the four
    // switches and bind each to its own model.
    const std::pair<const char*, const settings::DeclaredSetting<bool>*> toggles[] = {
        {"Documents", &quickFilesSettings::showDocuments},
        {"Downloads", &quickFilesSettings::showDownloads},
        {"Desktop", &quickFilesSettings::showDesktop},
        {"Screenshots", &quickFilesSettings::showScreenshots}};
    for (const auto& [label, shown] : toggles)
        settings::addRow(folders,
                         settings::makeToggle(QLatin1String(label), shown->model(services.store), "value", folders));
    layout->addWidget(folders);

    auto* display = settings::makeSection(QStringLiteral("Display"), this);
    // Seeded once; from then on only the page's own changes write the keys.
    auto itemCount = std::make_shared<qint64>(services.quickFiles.itemCount());
    std::vector<std::pair<QString, qint64>> counts;
    // The same number serves as the label and as the stored value, so picking "20" writes the
    // integer 20.
    for (qint64 value : {5, 10, 15, 20, 25, 50})
        counts.emplace_back(QString::number(value), value);
    // The change handlers outlive this constructor, so they capture a pointer to the defaults and
    // not the local services parameter.
    platform::UserDefaults* defaults = &services.defaults;
    settings::addRow(display, settings::makeIntegerPicker(
                                  QStringLiteral("Items per folder"), counts, [itemCount] { return *itemCount; },
                                  [itemCount, defaults](qint64 value) {
                                      *itemCount = value;
                                      // Written as an integer because QuickFilesStore::itemCount()
                                      // ignores a stored value of another type and falls back to
                                      // its default.
                                      defaults->setInteger(QuickFilesStore::itemCountKey, value);
                                  },
                                  QStringLiteral("itemsPerFolder"), display));
    auto* sortRow = new QWidget(display);
    auto* sortLayout = new QHBoxLayout(sortRow);
    sortLayout->setContentsMargins(0, 0, 0, 0);
    sortLayout->addWidget(new QLabel(QStringLiteral("Sort by"), sortRow));
    sortLayout->addStretch(1);
    auto* sortGroup = new QButtonGroup(sortRow);
    // Read once to decide which button starts checked and which id counts as the last choice.
    const FolderSortOrder seeded = services.quickFiles.sortOrder();
    for (FolderSortOrder order : {FolderSortOrder::dateModified, FolderSortOrder::dateAdded}) {
        auto* choice = new QPushButton(displayName(order), sortRow);
        choice->setObjectName(QStringLiteral("sortBy:") + rawValue(order));
        choice->setCheckable(true);
        choice->setChecked(order == seeded);
        // The enum value doubles as the button id, which lets the click handler turn the id back
        // into a sort order.
        sortGroup->addButton(choice, int(order));
        sortLayout->addWidget(choice);
    }
    sortGroup->setExclusive(true);
    // The last id sits in a shared pointer because a lambda's own captures are const here, and the
    // value must survive from click to click.
    connect(sortGroup, &QButtonGroup::idClicked, this, [defaults, last = std::make_shared<int>(int(seeded))](int id) {
        // idClicked also fires for a click on the button that is already checked; returning here
        // avoids writing the same order again.
        if (id == *last)
            return;
        *last = id;
        // rawValue() gives the spelling that sortOrder() compares with; the display name would be
        // read back as date modified.
        defaults->setString(QuickFilesStore::sortOrderKey, rawValue(FolderSortOrder(id)));
    });
    settings::addRow(display, sortRow);
    layout->addWidget(display);

    auto* access = settings::makeSection(QStringLiteral("Folder access"), this);
    settings::addRow(
        access,
        settings::makeCaption(QStringLiteral("If folders show as empty or inaccessible, grant access below."), access));
    // Desktop and Screenshots each get a button, but both save to the desktop bookmark, so a grant
    // given through one applies to the other too.
    for (QuickFileFolder folder : allQuickFileFolders()) {
        auto* grant = new QPushButton(QStringLiteral("Grant access to ") + displayName(folder), access);
        grant->setObjectName(QStringLiteral("grantAccess:") + rawValue(folder));
        strip::setThemeIcon(grant, QStringLiteral("folder-new"), grant->iconSize().width());
        // The folder is captured by value, since the loop variable is gone when the button is
        // clicked.
        connect(grant, &QPushButton::clicked, this, [this, folder] { grantAccess(folder); });
        settings::addRow(access, grant);
    }
    layout->addWidget(access);
    layout->addWidget(makeOpenFilesButton(this, [services] { openFiles(services); }));
    layout->addStretch(1);
}

void QuickFilesSettingsPage::grantAccess(QuickFileFolder folder)
{
    // The panel's callback captures the store and the folder but not the page, so a pick can be
    // saved after the page has closed.
    QuickFilesStore* store = &m_services.quickFiles;
    showFolderPanel(QStringLiteral("quickFilesGrantPanel"), QStringLiteral("Grant Access to ") + displayName(folder),
                    QStringLiteral("Select the ") + displayName(folder)
                        + QStringLiteral(" folder to allow Files to show recent files."),
                    defaultURL(folder), [store, folder](const QUrl& picked) { store->saveBookmark(picked, folder); });
}

} // namespace tessarine::widgets::files

#include "moc_QuickFilesSettingsPage.cpp"
