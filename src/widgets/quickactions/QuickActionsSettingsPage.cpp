#include "widgets/quickactions/QuickActionsSettingsPage.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/words/TextUnits.h"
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

int tileLeft(qsizetype index)
{
    return int(kTileMargin + index * kTileStep);
}

// The row the tiles stand on. Tab and Backtab from a tile go to its neighbour even when that one is not
// built yet; past either end, on to the page's other controls.
class TileStrip : public QWidget {
public:
    explicit TileStrip(std::function<bool(bool)> moveFocus) : m_moveFocus(std::move(moveFocus)) {}

protected:
    bool focusNextPrevChild(bool next) override { return m_moveFocus(next) || QWidget::focusNextPrevChild(next); }

private:
    std::function<bool(bool)> m_moveFocus;
};

QPushButton* prominentButton(const QString& title, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(platform::symbolIcon(QStringLiteral("plus")), title, parent);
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
    m_tileRow = new TileStrip([this](bool next) { return moveTileFocus(next); });
    m_tileArea->setWidget(m_tileRow);
    m_tileArea->viewport()->setAutoFillBackground(false);
    m_tileRow->setAutoFillBackground(false);
    m_tileArea->setMinimumHeight(48 + 16 + 28 + 4 + 24 + 20);
    connect(m_tileArea->horizontalScrollBar(), &QScrollBar::valueChanged, this, &QuickActionsSettingsPage::layoutTiles);
    // A wider or narrower view changes the range, and with it which tiles are in view.
    connect(m_tileArea->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &QuickActionsSettingsPage::layoutTiles);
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
    m_rowsLayout = new QVBoxLayout();
    m_rowsLayout->setSpacing(0);
    actionsLayout->addLayout(m_rowsLayout);
    m_moreActions = secondaryLabel(QString(), strip::TextStyle::subheadline, m_actionsSection);
    m_moreActions->setObjectName(QStringLiteral("quickActionsMoreActions"));
    m_moreActions->hide();
    actionsLayout->addWidget(m_moreActions);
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
    for (const auto& tile : m_tiles) {
        if (tile)
            result.append(tile);
    }
    std::ranges::sort(result, {}, [](const ActionsAppIconView* tile) { return tile->x(); });
    return result;
}

QList<ActionRow*> QuickActionsSettingsPage::actionRows() const
{
    QList<ActionRow*> result;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto* row = qobject_cast<ActionRow*>(m_rowsLayout->itemAt(i)->widget()))
            result.append(row);
    }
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
    m_shownIndex.clear();
    m_shownIndex.reserve(m_shownApps.size());
    for (qsizetype i = 0; i < m_shownApps.size(); ++i)
        m_shownIndex.insert(m_shownApps.at(i).id, i);
    const qint64 width = m_shownApps.isEmpty() ? 0
                                               : qint64(tileLeft(m_shownApps.size())) - kTileStep + kTileMargin
                                                     + ActionsAppIconView::kWidth;
    m_tileRow->resize(int(std::clamp<qint64>(width, 0, QWIDGETSIZE_MAX)),
                      2 * kTileMargin + ActionsAppIconView::kHeight);
    layoutTiles();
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
                                  std::move(actions), m_tileRow);
}

void QuickActionsSettingsPage::layoutTiles()
{
    QHash<QUuid, QPointer<ActionsAppIconView>> kept;
    const auto place = [&](qsizetype index) {
        const QuickActionApp& app = m_shownApps.at(index);
        if (kept.contains(app.id))
            return;
        QPointer<ActionsAppIconView> tile = m_tiles.take(app.id);
        if (tile && tile->app() != app) {
            // The tile whose menu or click led here may still be on the stack.
            tile->hide();
            tile->deleteLater();
            tile = nullptr;
        }
        if (!tile)
            tile = makeTile(app);
        tile->setSelected(m_selectedAppId == app.id);
        tile->move(tileLeft(index), kTileMargin);
        tile->show();
        kept.insert(app.id, tile);
    };
    if (!m_shownApps.isEmpty()) {
        const int left = m_tileArea->horizontalScrollBar()->value();
        const int right = left + m_tileArea->viewport()->width();
        const qsizetype first = std::clamp<qsizetype>((left - kTileMargin) / kTileStep, 0, m_shownApps.size() - 1);
        const qsizetype last = std::clamp<qsizetype>((right - kTileMargin) / kTileStep, 0, m_shownApps.size() - 1);
        for (qsizetype index = first; index <= last; ++index)
            place(index);
        // The tile the keys are on stays, scrolled away or not.
        const QWidget* focus = QApplication::focusWidget();
        for (auto it = m_tiles.cbegin(); focus && it != m_tiles.cend(); ++it) {
            if (it.value() && it.value()->isAncestorOf(focus) && m_shownIndex.contains(it.key())) {
                place(m_shownIndex.value(it.key()));
                break;
            }
        }
    }
    for (const auto& tile : std::as_const(m_tiles)) {
        if (tile) {
            tile->hide();
            tile->deleteLater();
        }
    }
    m_tiles = kept;
    // Tiles made later would come last in the keys' order: put them back in the order they stand.
    QWidget* before = m_addApp;
    for (ActionsAppIconView* tile : tiles()) {
        QWidget::setTabOrder(before, tile->pictureButton());
        before = tile->pictureButton();
    }
}

bool QuickActionsSettingsPage::moveTileFocus(bool next)
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        if (!it.value() || !it.value()->isAncestorOf(focus) || !m_shownIndex.contains(it.key()))
            continue;
        const qsizetype target = m_shownIndex.value(it.key()) + (next ? 1 : -1);
        if (target < 0 || target >= m_shownApps.size())
            return false;
        const int centre = tileLeft(target) + ActionsAppIconView::kWidth / 2;
        m_tileArea->ensureVisible(centre, kTileMargin + ActionsAppIconView::kHeight / 2,
                                  ActionsAppIconView::kWidth / 2 + kTileMargin, 0);
        layoutTiles();
        const QPointer<ActionsAppIconView> tile = m_tiles.value(m_shownApps.at(target).id);
        if (!tile)
            return false;
        tile->pictureButton()->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void QuickActionsSettingsPage::refreshActions()
{
    const std::optional<QuickActionApp> app = selectedApp();
    m_actionsSection->setVisible(app.has_value());
    // Rows belong to one application: another selection starts them afresh.
    if (!app || m_rowsAppId != app->id) {
        for (const auto& row : std::as_const(m_rows)) {
            if (row) {
                row->hide();
                row->deleteLater();
            }
        }
        m_rows.clear();
        m_rowsAppId = app ? std::optional<QUuid>(app->id) : std::nullopt;
    }
    if (!app)
        return;
    m_noActions->setVisible(app->shortcuts.isEmpty());
    const qsizetype unlisted = app->shortcuts.size() - QuickActionManager::kMaxListedItems;
    m_moreActions->setText(strip::moreRowsText(unlisted));
    m_moreActions->setVisible(unlisted > 0);
    while (QLayoutItem* item = m_rowsLayout->takeAt(0))
        delete item;
    QHash<QUuid, QPointer<ActionRow>> kept;
    QPointer<QuickActionManager> manager(&m_manager);
    const QUuid appId = app->id;
    for (const QuickActionShortcut& shortcut : app->shortcuts.mid(0, QuickActionManager::kMaxListedItems)) {
        ActionRow* row = m_rows.take(shortcut.id);
        if (row) {
            // A row keeps its fields (and the one being typed in) while its action stays.
            row->setShortcut(shortcut);
        } else {
            QuickActionApp owner = *app;
            row = new ActionRow(
                owner, shortcut,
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
                m_actionsSection);
        }
        m_rowsLayout->addWidget(row);
        row->show();
        kept.insert(shortcut.id, row);
    }
    for (const auto& row : std::as_const(m_rows)) {
        if (row) {
            row->hide();
            row->deleteLater();
        }
    }
    m_rows = kept;
}

void QuickActionsSettingsPage::refreshEmptyBolt()
{
    m_emptyBolt->setPixmap(quickActionSymbol(QStringLiteral("bolt.fill"), 40,
                                             palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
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
