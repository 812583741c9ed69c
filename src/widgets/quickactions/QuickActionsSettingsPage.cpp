#include "widgets/quickactions/QuickActionsSettingsPage.h"

#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/TextUnits.h"
#include "strip/LazyStrip.h"
#include "strip/StripItemActions.h"
#include "strip/TextRowList.h"
#include "strip/TextStyle.h"
#include "widgets/quickactions/ActionRow.h"
#include "widgets/quickactions/ActionsAppIconView.h"
#include "widgets/quickactions/QuickActionManager.h"
#include "widgets/quickactions/QuickActionsMenuBarView.h"
#include "widgets/quickactions/ResignableTextField.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tessarine::widgets::quickactions {

namespace {

const QString kSystemApplications = QStringLiteral("/usr/share/applications");

QLabel* secondaryLabel(const QString& text, strip::TextStyle style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(strip::textStyleFont(style));
    // A role rather than a colour, so it follows the window's look when the page is put in it.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

constexpr int kTileMargin = 12;
constexpr int kTileStep = ActionsAppIconView::kWidth + 12;
// The action list grows with its rows up to this many, then scrolls.
constexpr int kRowsInView = 12;

// Every row stands in the same height: the tallest of a row of each type.
int actionRowHeight(QWidget* parent)
{
    int height = 0;
    for (QuickActionType type : kAllQuickActionTypes) {
        QuickActionShortcut probe = QuickActionShortcut::makeNew();
        probe.type = type;
        const ActionRow row(QuickActionApp(), probe, {}, {}, parent);
        height = std::max(height, row.sizeHint().height());
    }
    return height;
}

QPushButton* prominentButton(const QString& title, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    platform::setSymbolIcon(button, QStringLiteral("plus"), button->iconSize().width());
    button->setObjectName(name);
    button->setDefault(false);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// --- Page -----------------------------------------------------------------------------------------

QuickActionsSettingsPage::QuickActionsSettingsPage(QuickActionManager& manager, QWidget* parent)
    : QWidget(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("quickActionsWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignTop);

    // Applications.
    auto* appsSection = new QGroupBox(this);
    appsSection->setObjectName(QStringLiteral("quickActionsAppsSection"));
    auto* appsLayout = new QVBoxLayout(appsSection);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* appsTitle = new QLabel(QStringLiteral("Apps"), appsSection);
    QFont bold = appsTitle->font();
    bold.setBold(true);
    appsTitle->setFont(bold);
    header->addWidget(appsTitle);
    header->addStretch(1);
    m_search = new ResignableTextField(QStringLiteral("Search apps..."));
    m_search->setObjectName(QStringLiteral("quickActionsSearch"));
    m_search->setAccessibleName(QStringLiteral("Search apps"));
    auto* searchBox = new BoxedField(m_search, 0.08, true, appsSection);
    searchBox->setFixedWidth(160);
    connect(m_search, &ResignableTextField::boundTextChanged, this, [this](const QString& text) {
        m_searchText = text;
        refreshTiles();
    });
    header->addWidget(searchBox);
    m_addApp = prominentButton(QStringLiteral("Add App"), QStringLiteral("quickActionsAddApp"), appsSection);
    connect(m_addApp, &QPushButton::clicked, this, [this] { openAddPanel(); });
    header->addWidget(m_addApp);
    appsLayout->addLayout(header);

    m_emptyState = new QWidget(appsSection);
    m_emptyState->setObjectName(QStringLiteral("quickActionsEmptyState"));
    auto* emptyLayout = new QVBoxLayout(m_emptyState);
    emptyLayout->setContentsMargins(24, 24, 24, 24);
    emptyLayout->setSpacing(12);
    m_emptyBolt = new QLabel(m_emptyState);
    auto* bolt = m_emptyBolt;
    // The words below it say what it shows.
    strip::setDecorative(bolt);
    refreshEmptyBolt();
    emptyLayout->addWidget(bolt);
    auto* emptyTitle = new QLabel(QStringLiteral("No apps added yet"), m_emptyState);
    emptyTitle->setFont(bold);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(
        secondaryLabel(QStringLiteral("Click \"Add App\" to choose apps. Then select an app to add actions."),
                       strip::TextStyle::caption, m_emptyState));
    appsLayout->addWidget(m_emptyState);

    m_tileArea = new QScrollArea(appsSection);
    m_tileArea->setObjectName(QStringLiteral("quickActionsTiles"));
    // Its controls take the keys, and it scrolls to the one that has them: no silent stop of its own.
    m_tileArea->setFocusPolicy(Qt::NoFocus);
    m_tileArea->setWidgetResizable(false);
    m_tileArea->setFrameShape(QFrame::NoFrame);
    m_tileArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tileArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tileArea->viewport()->setAutoFillBackground(false);
    m_tileArea->setMinimumHeight(48 + 16 + 28 + 4 + 24 + 20);
    m_tiles = std::make_unique<strip::LazyStrip>(m_tileArea,
                                                 strip::LazyStrip::Geometry{Qt::Horizontal, kTileMargin, kTileStep,
                                                                            ActionsAppIconView::kWidth,
                                                                            ActionsAppIconView::kHeight},
                                                 [this](qsizetype index, QWidget* existing) -> QWidget* {
                                                     const QuickActionApp& app = m_shownApps.at(index);
                                                     auto* tile = qobject_cast<ActionsAppIconView*>(existing);
                                                     if (!tile || tile->app() != app)
                                                         tile = makeTile(app);
                                                     tile->setSelected(m_selectedAppId == app.id);
                                                     return tile;
                                                 });
    m_tiles->setFocusBefore(m_addApp);
    appsLayout->addWidget(m_tileArea);
    layout->addWidget(appsSection);

    // Actions of the selected application.
    m_actionsSection = new QGroupBox(this);
    m_actionsSection->setObjectName(QStringLiteral("quickActionsActionsSection"));
    auto* actionsLayout = new QVBoxLayout(m_actionsSection);
    auto* actionsHeader = new QHBoxLayout();
    actionsHeader->setSpacing(8);
    auto* actionsTitle = new QLabel(QStringLiteral("Actions"), m_actionsSection);
    actionsTitle->setFont(bold);
    actionsHeader->addWidget(actionsTitle);
    actionsHeader->addStretch(1);
    m_addAction =
        prominentButton(QStringLiteral("Add Action"), QStringLiteral("quickActionsAddAction"), m_actionsSection);
    connect(m_addAction, &QPushButton::clicked, this, [this] {
        if (const auto app = selectedApp())
            m_manager.addShortcut(*app);
    });
    actionsHeader->addWidget(m_addAction);
    actionsLayout->addLayout(actionsHeader);
    m_noActions = secondaryLabel(QStringLiteral("No actions"), strip::TextStyle::subheadline, m_actionsSection);
    m_noActions->setObjectName(QStringLiteral("quickActionsNoActions"));
    actionsLayout->addWidget(m_noActions);
    m_rowArea = new QScrollArea(m_actionsSection);
    m_rowArea->setObjectName(QStringLiteral("quickActionsRows"));
    m_rowArea->setFocusPolicy(Qt::NoFocus);
    m_rowArea->setFrameShape(QFrame::NoFrame);
    m_rowArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_rowArea->viewport()->setAutoFillBackground(false);
    m_rowHeight = actionRowHeight(m_actionsSection);
    m_rows = std::make_unique<strip::LazyStrip>(
        m_rowArea, strip::LazyStrip::Geometry{Qt::Vertical, 0, m_rowHeight, m_rowHeight, 0},
        [this](qsizetype index, QWidget* existing) -> QWidget* {
            const QuickActionShortcut& shortcut = m_rowsApp->shortcuts.at(index);
            if (auto* row = qobject_cast<ActionRow*>(existing)) {
                // A row keeps its fields (and the one being typed in) while its action stays.
                if (row->shortcut() != shortcut)
                    row->setShortcut(shortcut);
                return row;
            }
            return makeRow(shortcut);
        });
    m_rows->setFocusBefore(m_addAction);
    actionsLayout->addWidget(m_rowArea);
    layout->addWidget(m_actionsSection);
    layout->addStretch(1);

    m_knownCount = m_manager.apps().size();
    connect(&m_manager, &QuickActionManager::appsChanged, this, &QuickActionsSettingsPage::appsChanged);
    refreshTiles();
    refreshActions();
}

QuickActionsSettingsPage::~QuickActionsSettingsPage()
{
    if (m_clickMonitor)
        qApp->removeEventFilter(this);
}

void QuickActionsSettingsPage::setSelectedAppId(const std::optional<QUuid>& id)
{
    if (m_selectedAppId == id)
        return;
    m_selectedAppId = id;
    refreshTiles();
    refreshActions();
}

std::optional<QuickActionApp> QuickActionsSettingsPage::selectedApp() const
{
    if (!m_selectedAppId)
        return std::nullopt;
    for (const auto& app : m_manager.apps()) {
        if (app.id == *m_selectedAppId)
            return app;
    }
    return std::nullopt;
}

QuickActionAppList QuickActionsSettingsPage::filterApps(const QuickActionAppList& apps, const QString& searchText)
{
    const QString query = platform::trimmedSpacesAndTabs(searchText).toLower();
    if (query.isEmpty())
        return apps;
    QuickActionAppList shown;
    for (const auto& app : apps) {
        if (app.name.toLower().contains(query))
            shown.append(app);
    }
    return shown;
}

QuickActionAppList QuickActionsSettingsPage::filteredApps() const
{
    return filterApps(m_manager.apps(), m_searchText);
}

QList<ActionsAppIconView*> QuickActionsSettingsPage::tiles() const
{
    QList<ActionsAppIconView*> result;
    for (QWidget* tile : m_tiles->built())
        result.append(qobject_cast<ActionsAppIconView*>(tile));
    return result;
}

QList<ActionRow*> QuickActionsSettingsPage::actionRows() const
{
    QList<ActionRow*> result;
    for (QWidget* row : m_rows->built())
        result.append(qobject_cast<ActionRow*>(row));
    return result;
}

bool QuickActionsSettingsPage::showsEmptyState() const
{
    return !m_emptyState->isHidden();
}

bool QuickActionsSettingsPage::showsActionsSection() const
{
    return !m_actionsSection->isHidden();
}

bool QuickActionsSettingsPage::showsNoActions() const
{
    return !m_noActions->isHidden();
}

QFileDialog* QuickActionsSettingsPage::openAddPanel()
{
    auto* dialog = new QFileDialog(window(), QStringLiteral("Choose an App"));
    dialog->setObjectName(QStringLiteral("chooseAppDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("Applications (*.desktop)"));
    if (QDir(kSystemApplications).exists())
        dialog->setDirectory(kSystemApplications);
    QPointer<QuickActionManager> manager(&m_manager);
    connect(dialog, &QFileDialog::filesSelected, dialog, [manager](const QStringList& files) {
        if (!manager)
            return;
        for (const QString& file : files)
            manager->addApp(file);
    });
    dialog->open();
    return dialog;
}

void QuickActionsSettingsPage::appsChanged()
{
    const qsizetype count = m_manager.apps().size();
    if (count != m_knownCount) {
        m_knownCount = count;
        if (m_selectedAppId && !selectedApp())
            m_selectedAppId = count > 0 ? std::optional<QUuid>(m_manager.apps().constFirst().id) : std::nullopt;
    }
    refreshTiles();
    refreshActions();
}

void QuickActionsSettingsPage::refreshTiles()
{
    const bool empty = m_manager.apps().isEmpty();
    m_emptyState->setVisible(empty);
    m_tileArea->setVisible(!empty);
    m_shownApps = empty ? QuickActionAppList() : filteredApps();
    QList<QUuid> keys;
    keys.reserve(m_shownApps.size());
    for (const QuickActionApp& app : std::as_const(m_shownApps))
        keys.append(app.id);
    m_tiles->setKeys(keys);
}

ActionsAppIconView* QuickActionsSettingsPage::makeTile(const QuickActionApp& app)
{
    QPointer<QuickActionManager> manager(&m_manager);
    ActionsAppIconView::Actions actions;
    const QUuid id = app.id;
    actions.onSelect = [this, id] { setSelectedAppId(id); };
    actions.onRemove = [manager, app] {
        if (manager)
            manager->removeApp(app);
    };
    actions.onSetIcon = [manager, app](const QString& path) {
        if (manager)
            manager->setCustomIcon(app, path);
    };
    actions.onRemoveIcon = [manager, app] {
        if (manager)
            manager->removeCustomIcon(app);
    };
    return new ActionsAppIconView(app, app.iconImage(m_manager.workspace()), m_selectedAppId == app.id,
                                  std::move(actions), m_tiles->content());
}

void QuickActionsSettingsPage::refreshActions()
{
    const std::optional<QuickActionApp> app = selectedApp();
    m_actionsSection->setVisible(app.has_value());
    // Rows belong to one application: another selection starts them afresh, from the top.
    if (!app || !m_rowsApp || m_rowsApp->id != app->id) {
        m_rows->clear();
        m_rowArea->verticalScrollBar()->setValue(0);
    }
    const QList<QuickActionShortcut> shortcuts = app ? app->shortcuts : QList<QuickActionShortcut>();
    QList<QUuid> keys;
    keys.reserve(shortcuts.size());
    for (const QuickActionShortcut& shortcut : shortcuts)
        keys.append(shortcut.id);
    // The rows' maker reads the application as the keys are laid: both change together.
    m_rowsApp = app;
    m_rows->setKeys(keys);
    m_rowArea->setFixedHeight(int(std::min<qsizetype>(shortcuts.size(), kRowsInView)) * m_rowHeight);
    m_noActions->setVisible(app && shortcuts.isEmpty());
    m_rowArea->setVisible(!shortcuts.isEmpty());
    // The list's new height shows at once, not after the next turn of the event loop.
    if (isVisible()) {
        m_actionsSection->layout()->activate();
        layout()->activate();
    }
}

ActionRow* QuickActionsSettingsPage::makeRow(const QuickActionShortcut& shortcut)
{
    const QUuid appId = m_rowsApp->id;
    return new ActionRow(
        *m_rowsApp, shortcut,
        [this, appId](const QuickActionShortcut& edited) {
            if (const auto current = selectedApp(); current && current->id == appId)
                m_manager.updateShortcut(edited, *current);
        },
        [this, appId, id = shortcut.id] {
            if (const auto current = selectedApp(); current && current->id == appId) {
                QuickActionShortcut gone;
                gone.id = id;
                m_manager.removeShortcut(gone, *current);
            }
        },
        m_rows->content());
}

void QuickActionsSettingsPage::refreshEmptyBolt()
{
    showQuickActionSymbol(m_emptyBolt, QStringLiteral("bolt.fill"), 40, palette().color(QPalette::PlaceholderText),
                          devicePixelRatioF(), [this](const QPixmap& symbol) { m_emptyBolt->setPixmap(symbol); });
}

void QuickActionsSettingsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_emptyBolt)
        refreshEmptyBolt();
}

void QuickActionsSettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_selectedAppId && !m_manager.apps().isEmpty())
        setSelectedAppId(m_manager.apps().constFirst().id);
    if (!m_clickMonitor) {
        qApp->installEventFilter(this);
        m_clickMonitor = true;
    }
}

void QuickActionsSettingsPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_clickMonitor) {
        qApp->removeEventFilter(this);
        m_clickMonitor = false;
    }
}

bool QuickActionsSettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (m_clickMonitor && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // A click outside the field being edited ends the edit; the click still does its own work.
        if (mouse->button() == Qt::LeftButton && field && watched->isWidgetType()) {
            const QPoint inField = field->mapFromGlobal(mouse->globalPosition().toPoint());
            if (!field->rect().contains(inField))
                field->clearFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessarine::widgets::quickactions

#include "moc_QuickActionsSettingsPage.cpp"
