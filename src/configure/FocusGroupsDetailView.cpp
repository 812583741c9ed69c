/*
 * Shows and edits focus groups: a sideways list of chips, one per group, an Add button, and a grid
 * of checkable cards that put widgets into the edited group or take them out. User actions write
 * to the group manager or to the shared selection. Their change signals come back to the page,
 * which reads the state again and redraws chips and cards from it, so neither keeps a truth of its
 * own. The edited group is the one picked in the selection, or the active group while none is
 * picked. When focus groups are switched off, a hint takes the editor's place.
 */
#include "configure/FocusGroupsDetailView.h"

#include "configure/ConfigureSelection.h"
#include "platform/words/PlainText.h"
#include "settings/FormControls.h"

#include "settings/FocusGroupManager.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetIconView.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/HoverKeptView.h"
#include "strip/KeyedListModel.h"
#include "strip/TextRowList.h"

#include <QDialog>
#include <QEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tessarine::configure {

namespace {

// Gives the colour as style sheet text, with the channels as 0 to 255 and the alpha as a fraction:
// an opaque QColor(10, 20, 30) becomes "rgba(10,20,30,1)".
QString rgba(QColor color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

// Replaces the alpha rather than scaling it. The colour is taken by value, so the caller's own
// stays as it was.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// One widget card: state symbol top right, the icon, the name. Enabled cards carry an accent outline.
class WidgetCard : public QPushButton {
public:
    // The icon and the name are copied here, so painting needs no access to the widget object
    // later.
    WidgetCard(const settings::AnyTessarineWidget& widget, QWidget* parent)
        : QPushButton(parent), m_icon(widget.icon()), m_name(widget.name())
    {
        setObjectName(QStringLiteral("card:") + widget.id());
        // It paints its name; a screen reader hears only what it is told.
        setAccessibleName(m_name);
        // Being checkable, the card flips itself before it emits clicked. The page's click handler
        // therefore sets the check again from the group.
        setCheckable(true);
        setMinimumSize(140, 110);
        setMaximumWidth(180);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One pixel is left free on each side so the smoothed edges are not cut off by the
        // widget's border.
        const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(bounds, 10, 10);
        const QColor accent = palette().color(QPalette::Highlight);
        const QColor primary = palette().color(QPalette::WindowText);
        const QColor secondary = withAlpha(primary, 0.5);
        if (isChecked()) {
            // The pen is 2 wide and centred on its path. Moving the path in by 1, and the radius
            // from 10 to 9, makes the outline's outer edge follow the card's own edge.
            painter.setPen(QPen(withAlpha(accent, 0.5), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 9, 9);
        }
        const QString state = isChecked() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
        // A 16 pixel square kept 12 from the top and right edges. On a card 160 wide the bounds
        // end at 159, so it starts at x = 131 and ends at 147.
        const QRect stateRect(qRound(bounds.right()) - 16 - 12, qRound(bounds.top()) + 12, 16, 16);
        settings::WidgetIconView::paintIcon(this, painter, stateRect, state, 16, isChecked() ? accent : secondary,
                                            font(), logicalDpiY());
        const QColor color = isChecked() ? primary : secondary;
        // Centred across the card and at a fixed depth, below the state symbol's row. The name is
        // placed from this rectangle, so moving it moves the name too.
        const QRect iconRect(static_cast<int>(bounds.center().x()) - 14, static_cast<int>(bounds.top()) + 34, 28, 28);
        // Emoji keep the card's own font; symbols and assets are drawn on a worker the first time.
        if (settings::WidgetIconView::kindOf(m_icon) == settings::WidgetIconView::Kind::Emoji)
            painter.drawText(iconRect, Qt::AlignCenter, m_icon);
        else
            settings::WidgetIconView::paintIcon(this, painter, iconRect, m_icon, 28, color, font(), logicalDpiY());
        QFont medium = font();
        medium.setWeight(QFont::Medium);
        painter.setFont(medium);
        painter.setPen(color);
        // Placed from the icon downwards. On a card at the minimum height of 110 the icon covers y
        // 35 to 62, so the name gets 72 to 92 and still fits.
        const QRectF textRect(bounds.left() + 8, iconRect.bottom() + 10, bounds.width() - 16, 20);
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetrics(medium).elidedText(m_name, Qt::ElideRight, static_cast<int>(textRect.width())));
    }

private:
    QString m_icon;
    QString m_name;
};

using Chip = FocusGroupChip;

// Used by both sizeHint and paint in the delegate. If the two used different paddings, the names
// would be cut off or sit in chips that are too wide.
constexpr int kChipPaddingX = 12;
constexpr int kChipHeight = 32;

// Eliding, measuring and painting all take their font from here. The edited group's name is bolder
// and so wider; measuring it with the normal weight would make its chip too narrow.
QFont chipFont(const QFont& base, bool selected)
{
    QFont font = base;
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return font;
}

// A group's name as a chip shows it, elided to the chip's widest.
QString elidedChipName(const Chip& chip, const QFont& base)
{
    return strip::rowLineText(chip.name, QFontMetrics(chipFont(base, chip.selected)), Qt::ElideRight,
                              FocusGroupsDetailView::kChipNameWidth);
}

// The text on a chip: its name, and a dot after the active group's.
QString chipText(const Chip& chip, const QFont& base)
{
    const QString elided = elidedChipName(chip, base);
    return chip.active ? elided + QStringLiteral("  ●") : elided;
}

// Answers the model's roles for one chip. Roles not handled here give an invalid QVariant, which
// leaves the view to its defaults. The base font matters because it decides whether the name is
// elided, and so whether there is a tool tip.
QVariant chipData(const Chip& chip, int role, const QFont& base)
{
    switch (role) {
    case Qt::DisplayRole:
        return chipText(chip, base);
    case Qt::ToolTipRole:
        // A long name is elided; the whole of it is in the tool tip and the accessible name.
        return elidedChipName(chip, base) == chip.name ? QVariant() : QVariant(platform::plainToolTip(chip.name));
    case Qt::AccessibleTextRole:
        return chip.active ? chip.name + QStringLiteral(" (active)") : chip.name;
    case Qt::UserRole:
        return chip.id;
    default:
        return {};
    }
}

// Draws each chip as a rounded pill, the edited group's tinted with the accent and its name in bold:
// thousands of groups are thousands of rows of one view, not thousands of styled buttons.
class ChipDelegate : public QStyledItemDelegate {
public:
    // The model is kept by reference and must outlive the delegate. The page owns the model, while
    // the delegate belongs to the list view.
    ChipDelegate(const strip::KeyedListModel<Chip>& model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model)
    {
    }

    // Measures the display text, which already includes the active group's dot, in the weight it
    // is painted in. A text 60 pixels wide gives a chip of 60 + 2 * 12 = 84 by 32.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Chip& chip = m_model.item(index.row());
        const int text = QFontMetrics(chipFont(option.font, chip.selected))
                             .horizontalAdvance(index.data(Qt::DisplayRole).toString());
        return {text + 2 * kChipPaddingX, kChipHeight};
    }

    // The tint and weight come from the chip's own selected flag, not from the view's selection,
    // which is switched off. The option supplies only the rectangle, font, palette and keyboard
    // focus.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Chip& chip = m_model.item(index.row());
        const QPalette& palette = option.palette;
        const QColor accent = palette.color(QPalette::Highlight);
        // The view uses one painter for its rows, so the pen, brush and font set here must not
        // leak into the next chip.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(chip.selected ? withAlpha(accent, 0.2) : palette.color(QPalette::Button));
        const QRectF pill = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->drawRoundedRect(pill, 8, 8);
        // Marks the keyboard's current chip, which can differ from the edited one: arrow keys move
        // this ring, and the edited group changes once the chip is activated.
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(withAlpha(accent, 0.8), 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(pill.adjusted(1, 1, -1, -1), 7, 7);
        }
        painter->setFont(chipFont(option.font, chip.selected));
        painter->setPen(withAlpha(palette.color(QPalette::WindowText), chip.selected ? 1.0 : 0.6));
        painter->drawText(option.rect.adjusted(kChipPaddingX, 0, -kChipPaddingX, 0),
                          Qt::AlignCenter | Qt::TextSingleLine, chipText(chip, option.font));
        painter->restore();
    }

private:
    const strip::KeyedListModel<Chip>& m_model;
};

} // namespace

// Builds the controls once; later updates only change their contents. The signal connections and
// the first refresh come last because refreshing touches the hint, the chips, the button, the
// heading and the cards, which must all exist by then.
FocusGroupsDetailView::FocusGroupsDetailView(ConfigureServices& services, ConfigureSelection& selection,
                                             QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_selection(selection)
    , m_renamePrompt([this](const QString& name) { return askForName(this, name); })
{
    setObjectName(QStringLiteral("focusGroupsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(20);

    m_hint = settings::makeSecondaryText(
        QStringLiteral("Turn on Focus Groups in the sidebar to create and manage groups."), this);
    m_hint->setObjectName(QStringLiteral("focusGroupsHint"));
    layout->addWidget(m_hint);

    // Holds everything except the hint, so a single setVisible call switches the whole editor.
    m_editor = new QWidget(this);
    auto* editor = new QVBoxLayout(m_editor);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(20);
    auto headline = [](const QString& text, QWidget* parent) {
        auto* label = new QLabel(text, parent);
        // Group names are typed by the user; as plain text, a name such as "<b>x</b>" is shown as
        // written instead of being read as markup.
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        return label;
    };
    editor->addWidget(headline(QStringLiteral("Focus Groups"), m_editor));
    // Many groups scroll sideways; "Add" sits beside the scrolled chips, so it never leaves the view.
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // Chips are matched by group id, so ids must be unique. The data callback reads m_chips when
    // it is called, not when it is made, which lets the model come before the view. Nothing may
    // ask for a chip's data until the view has been assigned.
    m_chipModel = new strip::KeyedListModel<Chip>(
        [](const Chip& chip) { return chip.id; },
        [this](const Chip& chip, int role) { return chipData(chip, role, m_chips->font()); }, this);
    m_chips = new strip::HoverKeptView<QListView>(m_editor);
    m_chips->setObjectName(QStringLiteral("focusGroupChips"));
    m_chips->setAccessibleName(QStringLiteral("Focus Groups"));
    m_chips->setModel(m_chipModel);
    // A view does not take ownership of its delegate, so the view is passed as the parent to have
    // it deleted along with the view.
    m_chips->setItemDelegate(new ChipDelegate(*m_chipModel, m_chips));
    m_chips->setFlow(QListView::LeftToRight);
    m_chips->setWrapping(false);
    // Each chip's width is its name's, measured by shaping the text: thousands of them measured in one
    // turn held the page's opening, so they are measured a batch a turn, the first ones shown at once.
    m_chips->setLayoutMode(QListView::Batched);
    m_chips->setSpacing(4);
    m_chips->setFrameShape(QFrame::NoFrame);
    // The edited group is already marked by each chip's selected flag. A selection kept by the
    // view would be a second mark that could disagree with it.
    m_chips->setSelectionMode(QAbstractItemView::NoSelection);
    m_chips->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_chips->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chips->setCursor(Qt::PointingHandCursor);
    m_chips->viewport()->setAutoFillBackground(false);
    m_chips->setAutoFillBackground(false);
    // Room for the chip, 16 pixels of space and the horizontal scroll bar. The bar's share is
    // reserved even while it is hidden, so the row keeps its height when the bar appears. A 14
    // pixel bar gives 32 + 16 + 14 = 62.
    m_chips->setFixedHeight(kChipHeight + 16 + m_chips->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_chips->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only the selection is changed here; the chips and cards follow from its signal. On some
    // platforms a single click emits both clicked and activated, and the second call then passes
    // the same id.
    const auto pick = [this](const QModelIndex& index) {
        if (index.isValid())
            m_selection.setEditingFocusGroupId(m_chipModel->item(index.row()).id);
    };
    connect(m_chips, &QListView::clicked, this, pick);
    connect(m_chips, &QListView::activated, this, pick);
    connect(m_chips, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // For a scrolling view this position is in viewport coordinates, which is what indexAt
        // expects and why the global position is mapped from the viewport, not from the list.
        const QModelIndex index = m_chips->indexAt(pos);
        if (!index.isValid())
            return;
        // The menu belongs to the page: its entries change the groups, and so the chips, once it has
        // closed.
        const QPoint at = m_chips->viewport()->mapToGlobal(pos);
        // The group id is taken before the menu opens, as rows may change while exec runs its own
        // event loop. The page can also be destroyed during that loop, taking the menu with it;
        // the QPointer is then null and the menu is not touched again.
        QPointer<QMenu> menu = makeChipMenu(m_chipModel->item(index.row()).id, this);
        menu->exec(at);
        if (menu)
            menu->deleteLater();
    });
    chipRow->addWidget(m_chips, 1);
    m_addButton = new QPushButton(QStringLiteral("&Add"), m_editor);
    m_addButton->setObjectName(QStringLiteral("addFocusGroup"));
    m_addButton->setAccessibleName(QStringLiteral("Add Focus Group"));
    connect(m_addButton, &QPushButton::clicked, this, &FocusGroupsDetailView::addGroup);
    // Aligned to the top because the list beside it is taller than a chip by the space kept for
    // its scroll bar.
    chipRow->addWidget(m_addButton, 0, Qt::AlignTop);
    editor->addLayout(chipRow);

    m_widgetsHeading = headline(QString(), m_editor);
    m_widgetsHeading->setTextFormat(Qt::PlainText);
    m_widgetsHeading->setObjectName(QStringLiteral("widgetsHeading"));
    editor->addWidget(m_widgetsHeading);
    auto* gridScroll = new QScrollArea(m_editor);
    gridScroll->setFocusPolicy(Qt::NoFocus);
    gridScroll->setFrameShape(QFrame::NoFrame);
    gridScroll->setWidgetResizable(true);
    // Made without a parent: the scroll area takes ownership in setWidget below, after the layout
    // and the cards are in place.
    m_grid = new QWidget;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 4, 0, 4);
    m_gridLayout->setSpacing(12);
    // The cards are made once, in the catalogue's order. refreshCards pairs cards with widgets by
    // position, so m_cards must keep this order.
    for (const settings::AnyTessarineWidget& widget : settings::pickableWidgets()) {
        auto* card = new WidgetCard(widget, m_grid);
        const QString id = widget.id();
        // The edited group is looked up at each click, so one connection serves whichever group is
        // being edited. The id is captured by value because the loop's widget reference is gone by
        // the time of a click.
        connect(card, &QPushButton::clicked, this, [this, id, card] {
            // The card shows the group's state, not its own toggle.
            const bool wasEnabled = m_services.focusGroups.isWidgetEnabled(id, editedGroupId());
            if (!wasEnabled)
                m_services.focusGroups.addWidget(id, editedGroupId());
            else
                m_services.focusGroups.removeWidget(id, editedGroupId());
            // The click has already flipped the card, so the result is read back. If an add did
            // not take effect, the card returns to unchecked. setChecked does not emit clicked, so
            // this cannot run the handler again.
            card->setChecked(m_services.focusGroups.isWidgetEnabled(id, editedGroupId()));
        });
        m_cards.append(card);
    }
    gridScroll->setWidget(m_grid);
    editor->addWidget(gridScroll, 1);
    layout->addWidget(m_editor, 1);
    layout->addStretch(0);

    // Both halves depend on the edited group, and that can change with the selection or with the
    // active group, so every signal below refreshes both.
    auto refreshAll = [this] {
        rebuildChips();
        refreshCards();
    };
    connect(&services.focusGroups, &settings::FocusGroupManager::focusGroupsChanged, this, refreshAll);
    connect(&services.focusGroups, &settings::FocusGroupManager::activeFocusGroupIdChanged, this, refreshAll);
    connect(&selection, &ConfigureSelection::editingFocusGroupIdChanged, this, refreshAll);
    connect(&services.store, &settings::WidgetSettingsStore::useFocusGroupsChanged, this, refreshAll);
    // Cards enter the grid only through layoutCards, so it is called here instead of waiting for
    // the first resize.
    layoutCards();
    refreshAll();
}

// Falls back to the active group only while no group is picked; a picked id is returned without
// checking that the group exists.
QString FocusGroupsDetailView::editedGroupId() const
{
    return m_selection.editingFocusGroupId().value_or(m_services.focusGroups.activeFocusGroupId());
}

// Brings the chips, the hint and the Add button's colours up to date. It also runs while focus
// groups are off, so the chips are already current when the editor is shown again.
void FocusGroupsDetailView::rebuildChips()
{
    const bool useGroups = m_services.store.useFocusGroups();
    m_hint->setVisible(!useGroups);
    m_editor->setVisible(useGroups);

    // Kept in step by difference: a rename, an added group or another edited group touches its
    // chips only, however many groups there are.
    const QString edited = editedGroupId();
    // Active and edited are separate marks. With A active and B being edited, A's chip gets the
    // dot, while B's gets the tint and the bold name.
    const QString active = m_services.focusGroups.activeFocusGroupId();
    QList<Chip> chips;
    const auto groups = m_services.focusGroups.focusGroups();
    chips.reserve(groups.size());
    for (const settings::FocusGroup& group : groups)
        chips.append(Chip{group.id, group.name, group.id == active, group.id == edited});
    m_chipModel->setItems(chips);

    const QColor accent = palette().color(QPalette::Highlight);
    // In the accent's colours, drawn again only when the accent changes.
    if (settings::restyle(m_addButton,
                          QStringLiteral("QPushButton { padding: 8px 12px; border-radius: 8px; border: none; "
                                         "background: %1; color: %2; }")
                              .arg(rgba(withAlpha(accent, 0.15)), rgba(accent))))
        settings::showSymbol(m_addButton, QStringLiteral("plus.circle.fill"), 16, accent);
}

// Reads through the display role, so the texts are as painted: long names elided, and the active
// group's followed by its dot.
QStringList FocusGroupsDetailView::chipTexts() const
{
    QStringList texts;
    for (int row = 0; row < m_chipModel->rowCount(); ++row)
        texts.append(m_chipModel->index(row).data(Qt::DisplayRole).toString());
    return texts;
}

// Searches the rows in order and returns an invalid index when no chip has the id, so callers must
// check isValid. Rows can move at the next rebuild, so the index is for immediate use.
QModelIndex FocusGroupsDetailView::chipIndex(const QString& groupId) const
{
    for (int row = 0; row < m_chipModel->rowCount(); ++row) {
        if (m_chipModel->item(row).id == groupId)
            return m_chipModel->index(row);
    }
    return {};
}

// Sets the heading and each card's check from the edited group. If no group has that id, the
// heading reads "Widgets for Group".
void FocusGroupsDetailView::refreshCards()
{
    const QString edited = editedGroupId();
    QString name = QStringLiteral("Group");
    for (const settings::FocusGroup& group : m_services.focusGroups.focusGroups()) {
        if (group.id == edited) {
            name = group.name;
            break;
        }
    }
    const QString heading = QStringLiteral("Widgets for ") + name;
    m_widgetsHeading->setText(m_widgetsHeading->fontMetrics().elidedText(heading, Qt::ElideRight, kHeadingWidth));
    // The label's text differs from the full heading only when it was elided, and only then is the
    // whole heading given as the tool tip.
    m_widgetsHeading->setToolTip(platform::plainToolTip(m_widgetsHeading->text() == heading ? QString() : heading));
    const auto widgets = settings::pickableWidgets();
    // The catalogue is read again here, so both lengths bound the loop in case it no longer
    // matches the cards made in the constructor.
    for (size_t i = 0; i < widgets.size() && i < static_cast<size_t>(m_cards.size()); ++i)
        m_cards[static_cast<int>(i)]->setChecked(m_services.focusGroups.isWidgetEnabled(widgets[i].id(), edited));
}

void FocusGroupsDetailView::layoutCards()
{
    // The 40 is the page's left and right margins of 20 each. The floor of 140 is a card's minimum
    // width.
    const int available = std::max(140, width() - 40);
    // Counts columns of 160 with gaps of 12. The last column needs no gap, hence the added 12: a
    // page 544 wide leaves 504, and 516 / 172 gives 3 columns, while 543 gives 2. A very narrow
    // page still gets one.
    const int columns = std::max(1, (available + 12) / (160 + 12));
    // Resizing sends many events, and the cards need to move only when the number of columns
    // changes.
    if (columns == m_columns)
        return;
    m_columns = columns;
    // All cards leave the grid before any is placed again, so no cell holds two of them for a
    // time. Removing one from the layout does not delete it or change its parent.
    for (QPushButton* card : m_cards)
        m_gridLayout->removeWidget(card);
    // Fills row by row: with 3 columns, the card at index 7 goes to row 2, column 1.
    for (int i = 0; i < m_cards.size(); ++i)
        m_gridLayout->addWidget(m_cards[i], i / columns, i % columns);
}

void FocusGroupsDetailView::resizeEvent(QResizeEvent* event)
{
    // By the time this event arrives, width() already returns the new size that layoutCards works
    // from.
    QWidget::resizeEvent(event);
    layoutCards();
}

void FocusGroupsDetailView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The chips' colours come from the palette; follow a light or dark switch. Deferred, as the
    // change arrives while the palette is still being handed down.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // This restyles the Add button in the new accent. The chips hold no colours, so
                // their data may be unchanged and give the model nothing to report; the explicit
                // update below makes the delegate paint them again.
                rebuildChips();
                m_chips->viewport()->update();
            },
            Qt::QueuedConnection);
}

// The parent owns the menu, and the caller shows it and disposes of it. Entries capture the group
// id by value, so they still name the right group if the chips have been rebuilt meanwhile.
QMenu* FocusGroupsDetailView::makeChipMenu(const QString& groupId, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("chipMenu"));
    // Queued: the entry runs once the menu has closed and the chip's signal has returned, so the
    // rebuild it causes deletes nothing that is still on the stack.
    connect(
        menu->addAction(QStringLiteral("Rename...")), &QAction::triggered, this,
        [this, groupId] { renameGroup(groupId); }, Qt::QueuedConnection);
    // Delete is offered only while there is another group, so this menu does not remove the last
    // one. The count is taken when the menu is made.
    if (m_services.focusGroups.focusGroups().size() > 1) {
        connect(
            menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            [this, groupId] { m_services.focusGroups.deleteGroup(groupId); }, Qt::QueuedConnection);
    }
    return menu;
}

// The group is created before it is picked, so the refresh that follows the new selection finds it
// and can show its name and chip.
void FocusGroupsDetailView::addGroup()
{
    const settings::FocusGroup group = m_services.focusGroups.addGroup(QStringLiteral("New Group"));
    m_selection.setEditingFocusGroupId(group.id);
}

// Asks for a name and passes it on. Cancelling, or a name of nothing but spaces, leaves the group
// as it was; "  Work " is stored as "Work". For an unknown id the prompt starts with an empty
// name.
void FocusGroupsDetailView::renameGroup(const QString& groupId)
{
    QString current;
    for (const settings::FocusGroup& group : m_services.focusGroups.focusGroups()) {
        if (group.id == groupId) {
            current = group.name;
            break;
        }
    }
    const std::optional<QString> answer = m_renamePrompt(current);
    if (!answer)
        return;
    const QString trimmed = answer->trimmed();
    if (!trimmed.isEmpty())
        m_services.focusGroups.renameGroup(groupId, trimmed);
}

// Blocks in the dialog's own event loop until it is closed. The text is returned as typed;
// trimming it and turning down an empty one are left to renameGroup.
std::optional<QString> FocusGroupsDetailView::askForName(QWidget* parent, const QString& currentName)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Rename Focus Group"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QStringLiteral("Rename Focus Group"), &dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    // The dialog keeps its own width whatever the name: a long one is elided here and scrolls in the field.
    const QString shownName = dialog.fontMetrics().elidedText(currentName, Qt::ElideRight, kChipNameWidth);
    auto* info = new QLabel(QStringLiteral("Enter a new name for \"") + shownName + QStringLiteral("\""), &dialog);
    info->setTextFormat(Qt::PlainText);
    if (shownName != currentName)
        info->setToolTip(platform::plainToolTip(currentName));
    layout->addWidget(info);
    auto* field = new QLineEdit(currentName, &dialog);
    field->setObjectName(QStringLiteral("groupName"));
    field->setAccessibleName(QStringLiteral("Focus group name"));
    field->setFixedSize(200, 24);
    field->setCursorPosition(0);
    // With the whole name selected, typing replaces it at once.
    field->selectAll();
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(&dialog);
    // As the default button, OK is also what Enter presses in the name field.
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    dialog.setObjectName(QStringLiteral("renameFocusGroupDialog"));
    // Without a parent the primary screen is used. Either pointer can be null, and the dialog then
    // gets no size limit.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog.setMaximumSize(screen->availableGeometry().size());
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Escape and closing the window count as rejection too, so they give no name, just as Cancel
    // does. This differs from an accepted empty text.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->text();
}

} // namespace tessarine::configure

#include "moc_FocusGroupsDetailView.cpp"
