#include "configure/FocusGroupAndWidgetListPanel.h"

#include "configure/ConfigureNotifications.h"
#include "configure/ConfigureSelection.h"
#include "settings/FormControls.h"

#include "settings/FocusGroupManager.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetIconView.h"
#include "strip/HoverKeptView.h"
#include "strip/TextStyle.h"
#include "settings/WidgetSettingsStore.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tessarine::configure {

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The accent laid lightly over the window, through the palette: a style sheet on the row would put
// its switch on the application's colours instead of the window's look (a light box in the dark).
void setHighlighted(QWidget* row, bool on)
{
    QPalette palette;
    if (on) {
        const QColor window = row->parentWidget()->palette().color(QPalette::Window);
        const QColor accent = row->parentWidget()->palette().color(QPalette::Highlight);
        constexpr double kTint = 0.2;
        const auto mix = [](int from, int to) { return static_cast<int>(from + (to - from) * kTint + 0.5); };
        palette.setColor(QPalette::Window, QColor(mix(window.red(), accent.red()), mix(window.green(), accent.green()),
                                                  mix(window.blue(), accent.blue())));
    }
    // Setting a palette repaints the row even when nothing changed: every page switch refreshes the sidebar.
    const QVariant tint = on ? QVariant(palette.color(QPalette::Window)) : QVariant();
    if (row->property("highlightTint") == tint)
        return;
    row->setProperty("highlightTint", tint);
    row->setAutoFillBackground(on);
    // Only the window role is set, so every other role still follows the look.
    row->setPalette(palette);
}

// A row whose whole rectangle is a button.
QPushButton* rowButton(const QString& text, const QString& symbol, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // Tinted with the text colour on every refresh, so the symbol follows the light or dark look.
    button->setProperty("symbol", symbol);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A style sheet keeps its widget on the application's colours, not the window's look, so the text
// colour is written into it.
void styleRowButton(QPushButton* button, const QColor& text)
{
    if (!settings::restyle(
            button, QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border: none; color: %1; }")
                        .arg(text.name())))
        return;
    // The symbol is tinted with the same colour: drawn again only with it.
    const QString symbol = button->property("symbol").toString();
    if (!symbol.isEmpty())
        settings::showSymbol(button, symbol, 16, text);
}

// The list's selection shows as a tint of the accent under the row's own text colour: a full accent
// fill leaves the light text of the dark look too little contrast.
void tintSelection(QListWidget* list, const QPalette& look)
{
    QPalette palette = list->palette();
    const QColor base = look.color(QPalette::Base);
    const QColor accent = look.color(QPalette::Highlight);
    constexpr double kTint = 0.35;
    const auto mix = [](int from, int to) { return static_cast<int>(from + (to - from) * kTint + 0.5); };
    const QColor tinted(mix(base.red(), accent.red()), mix(base.green(), accent.green()),
                        mix(base.blue(), accent.blue()));
    palette.setColor(QPalette::Highlight, tinted);
    palette.setColor(QPalette::HighlightedText, look.color(QPalette::Text));
    if (list->palette() != palette)
        list->setPalette(palette);
}

// The rows carry their check state for screen readers, but the row's own check box shows it: the list
// draws no second one beneath.
class RowWithOwnCheckBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
};

// The list of pages: the keys move its current row without opening that row's page, as Tab moving
// into it would otherwise open the first one and leave the page the user was on. Return, Enter,
// Space or a click opens the current row's page.
class PageList final : public strip::HoverKeptView<QListWidget> {
public:
    using strip::HoverKeptView<QListWidget>::HoverKeptView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        if (event && event->type() == QEvent::KeyPress) {
            const int key = static_cast<const QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return QItemSelectionModel::NoUpdate;
        }
        return QListWidget::selectionCommand(index, event);
    }
};

} // namespace

FocusGroupAndWidgetListPanel::FocusGroupAndWidgetListPanel(ConfigureServices& services, ConfigureSelection& selection,
                                                           QWidget* parent)
    : QWidget(parent), m_services(services), m_selection(selection)
{
    setObjectName(QStringLiteral("sidebar"));
    setMinimumWidth(200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_focusGroupsRow = new QWidget(this);
    m_focusGroupsRow->setObjectName(QStringLiteral("focusGroupsRow"));
    m_focusGroupsRow->setAttribute(Qt::WA_StyledBackground);
    {
        auto* row = new QHBoxLayout(m_focusGroupsRow);
        row->setContentsMargins(0, 0, 8, 0);
        row->setSpacing(4);
        auto* button =
            rowButton(QStringLiteral("Focus &Groups"), QStringLiteral("rectangle.3.group"), m_focusGroupsRow);
        button->setAccessibleName(QStringLiteral("Focus Groups"));
        button->setObjectName(QStringLiteral("focusGroupsButton"));
        row->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, [this] {
            m_selection.setSelectedWidgetId(kFocusGroupsPageId);
            if (!m_selection.editingFocusGroupId())
                m_selection.setEditingFocusGroupId(m_services.focusGroups.activeFocusGroupId());
        });
        auto* toggle = settings::makeToggle(QString(), &services.store, "useFocusGroups", m_focusGroupsRow);
        toggle->setObjectName(QStringLiteral("useFocusGroups"));
        toggle->setToolTip(QStringLiteral("Focus Groups"));
        toggle->setAccessibleName(QStringLiteral("Use Focus Groups"));
        row->addWidget(toggle);
    }
    layout->addWidget(m_focusGroupsRow);
    layout->addWidget(divider(this));

    m_list = new PageList(this);
    m_list->setObjectName(QStringLiteral("widgetList"));
    m_list->setAccessibleName(QStringLiteral("Widgets"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setItemDelegate(new RowWithOwnCheckBoxDelegate(m_list));
    m_list->installEventFilter(this);
    for (const settings::AnyTessarineWidget& widget : settings::pickableWidgets()) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, widget.id());
        // The row is drawn by a widget over an empty item: without this a screen reader hears nothing.
        item->setData(Qt::AccessibleTextRole, widget.name());
        auto* row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("row:") + widget.id());
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(6, 4, 6, 4);
        rowLayout->setSpacing(10);
        auto* check = new QCheckBox(row);
        check->setObjectName(QStringLiteral("enabled:") + widget.id());
        check->setAccessibleName(QStringLiteral("Show %1 in the strip").arg(widget.name()));
        // The row is reached with the arrows and ticked with Space; were each box a Tab stop, Tab would
        // walk through every row's box, unseen by a screen reader, before leaving the list.
        check->setFocusPolicy(Qt::NoFocus);
        rowLayout->addWidget(check);
        auto* icon = new settings::WidgetIconView(widget.icon(), 16, palette().color(QPalette::WindowText), row);
        icon->setObjectName(QStringLiteral("icon"));
        icon->setFixedWidth(24);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(icon);
        auto* name = new QLabel(widget.name(), row);
        name->setTextFormat(Qt::PlainText);
        name->setObjectName(QStringLiteral("name"));
        QFont medium = name->font();
        medium.setWeight(QFont::Medium);
        name->setFont(medium);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(name);
        rowLayout->addStretch(1);
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
        const QString id = widget.id();
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) {
            if (m_refreshing)
                return;
            if (on)
                m_services.focusGroups.addWidget(id, listGroupId());
            else
                m_services.focusGroups.removeWidget(id, listGroupId());
        });
    }
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = m_list->selectedItems();
        if (m_refreshing || chosen.isEmpty())
            return;
        m_selection.setSelectedWidgetId(chosen.first()->data(Qt::UserRole).toString());
    });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (!m_refreshing && item)
            m_selection.setSelectedWidgetId(item->data(Qt::UserRole).toString());
    });
    layout->addWidget(m_list, 1);
    layout->addWidget(divider(this));

    m_settingsRow = new QWidget(this);
    m_settingsRow->setObjectName(QStringLiteral("settingsRow"));
    m_settingsRow->setAttribute(Qt::WA_StyledBackground);
    {
        auto* row = new QHBoxLayout(m_settingsRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* button = rowButton(QStringLiteral("&Settings"), QStringLiteral("gearshape"), m_settingsRow);
        button->setAccessibleName(QStringLiteral("Settings"));
        button->setObjectName(QStringLiteral("settingsButton"));
        row->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, [this] { m_selection.setSelectedWidgetId(kSettingsPageId); });
    }
    layout->addWidget(m_settingsRow);

    connect(&services.focusGroups, &settings::FocusGroupManager::focusGroupsChanged, this,
            &FocusGroupAndWidgetListPanel::refresh);
    connect(&services.focusGroups, &settings::FocusGroupManager::activeFocusGroupIdChanged, this,
            &FocusGroupAndWidgetListPanel::refresh);
    connect(&services.store, &settings::WidgetSettingsStore::useFocusGroupsChanged, this,
            &FocusGroupAndWidgetListPanel::refresh);
    connect(&selection, &ConfigureSelection::selectedWidgetIdChanged, this, &FocusGroupAndWidgetListPanel::refresh);
    refresh();
}

void FocusGroupAndWidgetListPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Row colours derive from the palette; a light or dark switch redraws them.
    if (event->type() == QEvent::PaletteChange && !m_refreshing)
        refresh();
}

bool FocusGroupAndWidgetListPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Space on a row ticks its check box, as on the box itself: the list would only select the row.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QListWidgetItem* current = m_list->currentItem();
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) && key->modifiers() == Qt::NoModifier
            && current && (current->flags() & Qt::ItemIsUserCheckable)) {
            if (auto* check = m_list->itemWidget(current)->findChild<QCheckBox*>())
                check->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString FocusGroupAndWidgetListPanel::listGroupId() const
{
    const auto groups = m_services.focusGroups.focusGroups();
    return groups.isEmpty() ? m_services.focusGroups.activeFocusGroupId() : groups.first().id;
}

void FocusGroupAndWidgetListPanel::refresh()
{
    m_refreshing = true;
    const bool useGroups = m_services.store.useFocusGroups();
    const QString group = listGroupId();
    const std::optional<QString> selected = m_selection.selectedWidgetId();
    const QColor primary = palette().color(QPalette::WindowText);
    // The shade the row's dimmed name takes: its symbol (or emoji) reads beside it as well.
    const QColor secondary = strip::textShade(palette(), strip::TextShade::secondary);

    QListWidgetItem* selectedItem = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const QString id = item->data(Qt::UserRole).toString();
        QWidget* row = m_list->itemWidget(item);
        const bool enabled = m_services.focusGroups.isWidgetEnabled(id, group);
        auto* check = row->findChild<QCheckBox*>();
        check->setVisible(!useGroups);
        check->setChecked(enabled);
        // The row says whether its widget is on the strip, as its check box does; with focus groups
        // on, the groups' page says it instead.
        // Flags set, even unchanged, repaint the row: only a change is written.
        const Qt::ItemFlags flags =
            useGroups ? item->flags() & ~Qt::ItemIsUserCheckable : item->flags() | Qt::ItemIsUserCheckable;
        if (flags != item->flags())
            item->setFlags(flags);
        if (useGroups)
            item->setData(Qt::CheckStateRole, QVariant());
        else
            item->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
        // A screen reader says "checked" of a ticked row and nothing of one that is not: each row also
        // says it in words, the same for every row.
        item->setData(Qt::AccessibleDescriptionRole, useGroups ? QVariant()
                                                     : enabled ? QStringLiteral("On the strip")
                                                               : QStringLiteral("Not on the strip"));
        // A row off the strip reads dimmed, except when selected: dimmed text on the selection is
        // too faint, and the check box still tells.
        const bool isSelected = selected && *selected == id;
        const bool full = useGroups || enabled || isSelected;
        row->findChild<settings::WidgetIconView*>()->setForegroundStyle(full ? primary : secondary);
        auto* name = row->findChild<QLabel*>(QStringLiteral("name"));
        if (const QPalette::ColorRole role = full ? QPalette::WindowText : QPalette::PlaceholderText;
            name->foregroundRole() != role)
            name->setForegroundRole(role);
        if (isSelected)
            selectedItem = item;
    }
    // Only the entry equal to the selection is highlighted.
    if (selectedItem) {
        m_list->setCurrentItem(selectedItem);
    } else {
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
    }
    setHighlighted(m_focusGroupsRow, selected == kFocusGroupsPageId);
    setHighlighted(m_settingsRow, selected == kSettingsPageId);
    tintSelection(m_list, palette());
    for (QWidget* row : {m_focusGroupsRow, m_settingsRow}) {
        for (auto* button : row->findChildren<QPushButton*>())
            styleRowButton(button, primary);
    }
    m_refreshing = false;
}

} // namespace tessarine::configure

#include "moc_FocusGroupAndWidgetListPanel.cpp"
