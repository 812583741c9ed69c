/*
 * Builds the launcher's settings page and keeps it in step with the stores behind it. The
 * constructor makes every section once, then refreshVisibility decides which of them show and
 * passes on to refreshPicker and refreshTiles. Setting and group changes enter at
 * refreshVisibility, changes to the favourites enter at refreshTiles, and a new group selection
 * refreshes the picker and then the tiles. User actions write to the manager or the store, and the
 * page redraws from their signals instead of updating itself directly. The shared list and the
 * per-group list each have their own tile row and button, and the state of the Apps section tells
 * which pair is in use.
 */
#include "widgets/launcher/AppLauncherSettingsPage.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/FocusGroupManager.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/StripItemActions.h"
#include "strip/TextStyle.h"
#include "widgets/launcher/AppIconHelpers.h"
#include "widgets/launcher/AppIconView.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/launcher/AppLauncherSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tessarine::widgets::launcher {

namespace {

constexpr int kTileSpacing = 12;
constexpr int kTileInset = 12;
constexpr int kEmptyInset = 24;
// Where the add panel starts: the system's applications folder.
const QString kSystemApplications = QStringLiteral("/usr/share/applications");

// The text is taken literally, so a "<" in it is shown and not read as markup.
QLabel* secondaryLabel(const QString& text, QWidget* parent, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    // The window's secondary role, so the words follow its look rather than keep the one they were
    // made in.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// What a list with no favourites shows in place of its tile row.
QWidget* emptyState(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(kEmptyInset, kEmptyInset, kEmptyInset, kEmptyInset);
    layout->setSpacing(12);
    auto* symbol = new QLabel(box);
    const QColor secondary = strip::textShade(box->palette(), strip::TextShade::secondary);
    platform::setSymbolPixmap(symbol, QStringLiteral("square.grid.2x2.fill"), 40, secondary, box->devicePixelRatioF());
    layout->addWidget(symbol, 0, Qt::AlignLeft);
    // The words below it say what it shows.
    strip::setDecorative(symbol);
    auto* title = new QLabel(AppLauncherSettingsPage::kEmptyTitle, box);
    title->setTextFormat(Qt::PlainText);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    layout->addWidget(title);
    layout->addWidget(secondaryLabel(QStringLiteral("Click \"Add App\" to choose apps from your Applications folder."),
                                     box, captionFont()));
    return box;
}

} // namespace

AppLauncherSettingsPage::AppLauncherSettingsPage(AppLauncherManager& manager, settings::WidgetSettingsStore& store,
                                                 settings::FocusGroupManager& focusGroups,
                                                 const platform::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_focusGroups(focusGroups), m_defaults(defaults)
{
    setObjectName(QStringLiteral("appLauncherWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeading);

    // Display
    m_display = settings::makeSection(QStringLiteral("Display"), this);
    // The setting stores "expanded" while the toggle reads "Collapsed", so the last argument
    // inverts it: a checked box stands for a stored false.
    settings::addRow(m_display,
                     settings::makeToggle(QStringLiteral("Collapsed"), launcherSettings::expanded.model(m_store),
                                          "value", m_display, true));
    // The bounds 1 and 12 repeat those in launcherSettings::effectiveMaxVisible, so a change to
    // one needs the same change in the other.
    m_stepperRow = settings::makeStepperRow(
        QString(), QStringLiteral("Max icons"), launcherSettings::maxVisible.model(m_store), "value", 1, 12, 1,
        [](qint64 value) { return QString::number(value); }, m_display);
    settings::addRow(m_display, m_stepperRow);
    settings::addRow(m_display, settings::makeToggle(QStringLiteral("Magnify on hover"), &m_store,
                                                     "appLauncherMagnifyOnHover", m_display));
    layout->addWidget(m_display);

    // Focus groups
    m_groupsSection = settings::makeSection(QStringLiteral("Focus groups"), this);
    settings::addRow(m_groupsSection, settings::makeToggle(QStringLiteral("Different apps per focus group"), &m_store,
                                                           "appLauncherAppsByFocusGroup", m_groupsSection));
    settings::addRow(m_groupsSection,
                     settings::makeCaption(QStringLiteral("When on, each focus group has its own app list. When off, "
                                                          "all groups share the same list."),
                                           m_groupsSection));
    m_picker = new QComboBox;
    m_picker->setObjectName(QStringLiteral("focusGroupPicker"));
    m_pickerRow = settings::makeLabelledRow(QStringLiteral("Focus group"), m_picker, m_groupsSection);
    settings::addRow(m_groupsSection, m_pickerRow);
    // activated comes only from a choice by the user, not from the index changes refreshPicker
    // makes. Choosing "Select a group" passes an empty id, which clears the selection and makes
    // effectiveGroupId fall back to the first group.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { setSelectedGroupId(m_picker->itemData(index).toString()); });

    // The title, tiles and button of a group sit in one widget so that refreshPicker can show or
    // hide them together.
    m_groupBlock = new QWidget(m_groupsSection);
    auto* block = new QVBoxLayout(m_groupBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(12);
    m_groupTitle = new QLabel(m_groupBlock);
    m_groupTitle->setTextFormat(Qt::PlainText);
    m_groupTitle->setObjectName(QStringLiteral("groupTitle"));
    QFont subheadline = m_groupTitle->font();
    subheadline.setWeight(QFont::Medium);
    m_groupTitle->setFont(subheadline);
    block->addWidget(m_groupTitle);
    makeTileRow(m_groupTiles, QStringLiteral("groupTiles"));
    block->addWidget(m_groupTiles.area);
    m_groupAdd = makeAddButton(QStringLiteral("groupAddApp"), true);
    block->addWidget(m_groupAdd);
    settings::addRow(m_groupsSection, m_groupBlock);
    layout->addWidget(m_groupsSection);

    // Apps
    m_appsSection = settings::makeSection(QStringLiteral("Apps"), this);
    settings::addRow(m_appsSection, settings::makeCaption(QStringLiteral("Add your favourite apps for quick access "
                                                                         "from the strip."),
                                                          m_appsSection));
    makeTileRow(m_appTiles, QStringLiteral("appTiles"));
    settings::addRow(m_appsSection, m_appTiles.area);
    m_appsAdd = makeAddButton(QStringLiteral("appsAddApp"), false);
    settings::addRow(m_appsSection, m_appsAdd);
    layout->addWidget(m_appsSection);
    layout->addStretch(1);

    // refreshVisibility reads all of its state afresh, so the same slot serves every signal that
    // can change what is on screen, whichever one fires.
    auto visibility = [this] { refreshVisibility(); };
    launcherSettings::expanded.onChange(m_store, this, visibility);
    connect(&m_store, &settings::WidgetSettingsStore::useFocusGroupsChanged, this, visibility);
    connect(&m_store, &settings::WidgetSettingsStore::appLauncherAppsByFocusGroupChanged, this, visibility);
    connect(&m_focusGroups, &settings::FocusGroupManager::focusGroupsChanged, this, visibility);
    // A change to the favourites cannot alter which sections show, so these two refresh only the
    // tiles.
    connect(&m_manager, &AppLauncherManager::appsChanged, this, &AppLauncherSettingsPage::refreshTiles);
    connect(&m_manager, &AppLauncherManager::appsByGroupIdChanged, this, &AppLauncherSettingsPage::refreshTiles);
    // The connections above run nothing by themselves. This first call fills the picker and the
    // tiles, and it must come after all the widgets it touches have been made.
    refreshVisibility();
}

QString AppLauncherSettingsPage::effectiveGroupId() const
{
    // The selected id is returned without checking that its group still exists. After such a group
    // is removed, the tiles still follow that id while groupName falls back to its default.
    if (!m_selectedGroupId.isEmpty())
        return m_selectedGroupId;
    const auto groups = m_focusGroups.focusGroups();
    return groups.isEmpty() ? QString() : groups.first().id;
}

QString AppLauncherSettingsPage::groupName() const
{
    const QString id = effectiveGroupId();
    for (const auto& group : m_focusGroups.focusGroups()) {
        if (group.id == id)
            return group.name;
    }
    // Reached when there are no groups, or when the effective id matches none of them.
    return QStringLiteral("Group");
}

void AppLauncherSettingsPage::setSelectedGroupId(const QString& id)
{
    if (m_selectedGroupId == id)
        return;
    // The id has to be stored first, because both refreshes read it through effectiveGroupId.
    m_selectedGroupId = id;
    refreshPicker();
    refreshTiles();
}

// Builds the widgets of one list and stores them in the given TileRow, with no favourites yet. The
// area is parented to the page only until the caller adds it to a section. fillTiles later
// switches between the empty state and the scrolling row.
void AppLauncherSettingsPage::makeTileRow(TileRow& tiles, const QString& name)
{
    tiles.area = new QWidget(this);
    tiles.area->setObjectName(name);
    auto* layout = new QVBoxLayout(tiles.area);
    layout->setContentsMargins(0, 0, 0, 0);
    tiles.empty = emptyState(tiles.area);
    layout->addWidget(tiles.empty);
    tiles.scroll = new QScrollArea(tiles.area);
    tiles.scroll->setObjectName(QStringLiteral("tileRow"));
    // Its controls take the keys, and it scrolls to the one that has them: no silent stop of its own.
    tiles.scroll->setFocusPolicy(Qt::NoFocus);
    tiles.scroll->setFrameShape(QFrame::NoFrame);
    // The bar is shown even when the tiles fit, so the height fillTiles works out, which includes
    // the bar, is right for few and many tiles alike.
    tiles.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tiles.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* row = new QWidget;
    tiles.row = new QHBoxLayout(row);
    tiles.row->setContentsMargins(kTileInset, kTileInset, kTileInset, kTileInset);
    tiles.row->setSpacing(kTileSpacing);
    tiles.row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tiles.row->addStretch(1);
    // The scroll area now owns the row. It is not set to resize its widget, so the row keeps its
    // own size and fillTiles has to adjust that size after changing the tiles.
    tiles.scroll->setWidget(row);
    tiles.scroll->hide();
    layout->addWidget(tiles.scroll);
}

// forGroup chooses the list the button adds to. The group itself is looked up at each press, so
// one button serves whichever group is then selected.
QPushButton* AppLauncherSettingsPage::makeAddButton(const QString& name, bool forGroup)
{
    auto* button = new QPushButton(QStringLiteral("Add App"), this);
    platform::setSymbolIcon(button, QStringLiteral("plus"), button->iconSize().width());
    button->setObjectName(name);
    button->setDefault(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The list is the one shown when the button is pressed.
    connect(button, &QPushButton::clicked, this,
            [this, forGroup] { openAddPanel(forGroup ? std::optional<QString>(effectiveGroupId()) : std::nullopt); });
    return button;
}

// Opens the chooser without waiting for an answer and returns it. The dialog deletes itself on
// closing, so the pointer is good only until then. The target list is fixed here: a later change
// of the selected group does not redirect the chosen files.
QFileDialog* AppLauncherSettingsPage::openAddPanel(const std::optional<QString>& groupId)
{
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose an App"));
    dialog->setObjectName(QStringLiteral("chooseAppDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("Applications (*.desktop)"));
    // Where this folder does not exist, the dialog keeps its own default starting place.
    if (QDir(kSystemApplications).exists())
        dialog->setDirectory(kSystemApplications);
    // The connection lives as long as the dialog and does not itself keep the manager alive, so
    // the guarded pointer is checked before use.
    QPointer<AppLauncherManager> manager(&m_manager);
    connect(dialog, &QFileDialog::filesSelected, dialog, [manager, groupId](const QStringList& files) {
        if (!manager)
            return;
        // Each file is a separate call, so choosing three files calls addApp three times, and the
        // manager may signal a change in between.
        for (const QString& file : files)
            manager->addApp(file, groupId);
    });
    dialog->open();
    return dialog;
}

void AppLauncherSettingsPage::refreshVisibility()
{
    m_stepperRow->setVisible(launcherSettings::expanded.get(m_store));
    // With focus groups off, only the shared list shows. With them on but one list for all, both
    // the Focus groups and Apps sections show. With separate lists as well, the Apps section goes
    // and the group's own tiles take its place.
    const bool groupsInUse = m_store.useFocusGroups();
    const bool perGroup = groupsInUse && m_store.appLauncherAppsByFocusGroup();
    m_groupsSection->setVisible(groupsInUse);
    const bool pickerShown = perGroup;
    // This must be read before the next line overwrites it. isHidden looks at the row's own flag,
    // so a row inside a page that is merely not on screen does not count as hidden once it has
    // been shown.
    const bool pickerWasHidden = m_pickerRow->isHidden();
    m_pickerRow->setVisible(pickerShown);
    // The picker coming on screen with nothing chosen takes the first group.
    if (pickerShown && (pickerWasHidden || m_picker->count() == 0) && m_selectedGroupId.isEmpty()
        && !m_focusGroups.focusGroups().isEmpty())
        m_selectedGroupId = m_focusGroups.focusGroups().first().id;
    m_appsSection->setVisible(!perGroup);
    // The order matters: the first group may just have been selected above, and the picker and
    // tiles both have to see it.
    refreshPicker();
    refreshTiles();
}

void AppLauncherSettingsPage::refreshPicker()
{
    // Clearing and refilling move the current index, and the blocker keeps those steps from going
    // out as signals.
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    // The empty id matches an empty selection, so with nothing chosen findData lands here at index
    // 0. With two groups, selecting the second gives index 2.
    m_picker->addItem(QStringLiteral("Select a group"), QString());
    for (const auto& group : m_focusGroups.focusGroups())
        m_picker->addItem(group.name, group.id);
    // A chosen id that names no group any more selects nothing in the picker.
    m_picker->setCurrentIndex(m_picker->findData(m_selectedGroupId));
    // Worked out again here because setSelectedGroupId calls this method without going through
    // refreshVisibility.
    const bool perGroup = m_store.useFocusGroups() && m_store.appLauncherAppsByFocusGroup();
    m_groupBlock->setVisible(perGroup && !effectiveGroupId().isEmpty());
    m_groupTitle->setText(QStringLiteral("Apps for ") + groupName());
}

// Brings one tile row in line with the given list. A groupId of nullopt stands for the shared
// list, and it is passed on to each tile's callbacks so that removing and reordering act on the
// list the tile came from.
void AppLauncherSettingsPage::fillTiles(TileRow& tiles, const FavouriteList& apps,
                                        const std::optional<QString>& groupId)
{
    tiles.empty->setVisible(apps.isEmpty());
    tiles.scroll->setVisible(!apps.isEmpty());
    // A tile is kept by its list and favourite; a tile whose favourite changed is made anew, and one that
    // goes may be the one whose click changed the list: it is freed on the next turn.
    QStringList keys;
    // The group id is part of the key, so the same favourite in groups "a" and "b" has the keys
    // "a\nID" and "b\nID". Switching groups therefore makes new tiles, whose callbacks carry the
    // right group. The shared list uses an empty group part.
    keys.reserve(apps.size());
    for (const FavouriteApp& app : apps)
        keys.append(groupId.value_or(QString()) + u'\n' + app.id.toString());
    AppLauncherManager& manager = m_manager;
    QWidget* row = tiles.scroll->widget();
    tiles.tiles.sync(
        tiles.row, 0, keys,
        [&](int index) {
            // Copied because the callbacks run long after this call, when the list passed in may
            // be gone.
            const FavouriteApp app = apps.at(index);
            AppIconView::Callbacks callbacks;
            callbacks.onLaunch = [&manager, app] { manager.launchApp(app); };
            callbacks.onRemove = [&manager, app, groupId] { manager.removeApp(app.id, groupId); };
            callbacks.onReorder = [&manager, groupId](qint64 from, qint64 to) { manager.moveApp(from, to, groupId); };
            return new AppIconView(manager, m_store, m_defaults, app, groupId, index, callbacks, row);
        },
        [&](AppIconView* tile, int index) {
            // An equal key means only the same list and favourite id. Other details, such as the
            // custom icon, may differ, and the callbacks hold the old copy, so false has the tile
            // made anew.
            if (!(tile->app() == apps.at(index)))
                return false;
            // A kept tile may have moved: when the first of three goes, the tile at index 1
            // becomes index 0.
            tile->setIndex(index);
            return true;
        });
    if (!apps.isEmpty()) {
        // Sizes the row to its new tiles, then fixes the height around it: a row 100 high with a
        // bar of 14 gives 116. An empty list skips this, since the scroll area is hidden.
        row->adjustSize();
        tiles.scroll->setFixedHeight(row->sizeHint().height() + tiles.scroll->horizontalScrollBar()->sizeHint().height()
                                     + 2);
    }
    tiles.area->updateGeometry();
}

void AppLauncherSettingsPage::refreshTiles()
{
    // Only the list in use is filled. The other may be out of date meanwhile, which does not show,
    // because switching between them runs refreshVisibility and so comes back here.
    const bool perGroup = m_store.useFocusGroups() && m_store.appLauncherAppsByFocusGroup();
    const QString group = effectiveGroupId();
    // A group with no entry yet yields an empty list, which brings up the empty state. With no
    // group at all, nothing is filled, and refreshPicker hides the block.
    if (perGroup && !group.isEmpty())
        fillTiles(m_groupTiles, m_manager.appsByGroupId().value(group), group);
    if (!perGroup)
        fillTiles(m_appTiles, m_manager.apps(), std::nullopt);
}

QStringList AppLauncherSettingsPage::visibleSectionTitles() const
{
    QStringList titles;
    // The order here is the order on the page. With separate lists per group the result is
    // "Display", "Focus groups".
    for (QGroupBox* section : {m_display, m_groupsSection, m_appsSection}) {
        if (!section->isHidden())
            titles << section->title();
    }
    return titles;
}

const AppLauncherSettingsPage::TileRow& AppLauncherSettingsPage::shownTiles() const
{
    // refreshVisibility hides the Apps section exactly when each group has its own list, so its
    // flag tells which row is in use. addAppButton makes the same test, and the two must agree.
    return m_appsSection->isHidden() ? m_groupTiles : m_appTiles;
}

QList<AppIconView*> AppLauncherSettingsPage::tiles() const
{
    return shownTiles().tiles.widgets();
}

QPushButton* AppLauncherSettingsPage::addAppButton() const
{
    return m_appsSection->isHidden() ? m_groupAdd : m_appsAdd;
}

bool AppLauncherSettingsPage::showsEmptyState() const
{
    // isVisibleTo asks whether the empty state would show if its area did, so the answer does not
    // depend on the page being on screen.
    return shownTiles().empty->isVisibleTo(shownTiles().area);
}

} // namespace tessarine::widgets::launcher

#include "moc_AppLauncherSettingsPage.cpp"
