/*
 * Paints an application's actions as rows of a list view and turns a left click on a row into a
 * run of its action. The model holds the actions; for painting, the delegate reads them straight
 * from the view by row number and works out the layout afresh each time, so nothing about geometry
 * is stored. The same layout code answers the questions about where a row and its detail are,
 * which keeps them in agreement with what is drawn. Symbols may come late from a worker: a row
 * paints without its symbol first and the viewport is updated once it is drawn. A press is
 * remembered until the release, and the action runs only if both fall on the same row's
 * background.
 */
#include "widgets/quickactions/QuickActionPopoverRow.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/PictureCache.h"
#include "strip/TextStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

namespace tessarine::widgets::quickactions {

namespace {

constexpr int kPadding = 8;
// Wider than the symbol itself: a 16 pixel picture is centred in 20, leaving 2 on either side.
constexpr int kSymbolColumn = 20;
constexpr int kSymbolSide = 16;
constexpr int kGap = 6;
// Between one row's background and the next.
constexpr int kRowSpacing = 12;
// Outside text is never laid out whole at each paint: far more than a row shows.
constexpr qsizetype kTextCut = 1000;

// The delegate paints without asking the model for these roles; they serve assistive technology,
// which would otherwise find rows with no text.
QVariant shortcutData(const QuickActionShortcut& shortcut, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shortcut.title;
    case Qt::AccessibleDescriptionRole:
        return shortcut.detailText();
    default:
        return {};
    }
}

QFont detailFont()
{
    return strip::textStyleFont(strip::TextStyle::caption);
}

} // namespace

class QuickActionRowDelegate : public QStyledItemDelegate {
public:
    // Where the parts of a row go within the row's background.
    struct RowParts {
        QRect background;
        QRect symbol;
        QRect title;
        QRect detail;
        QString shownTitle;
        QString shownDetail;
    };

    explicit QuickActionRowDelegate(QuickActionPopoverRows* list) : QStyledItemDelegate(list), m_list(list) {}

    // Sized by the taller of the two fonts but never less than the symbol. With font heights of 17
    // and 13 it is 2 * 8 + 17 = 33, and a row with its spacing takes 45.
    int backgroundHeight() const
    {
        const int text = std::max(QFontMetrics(m_list->font()).height(), QFontMetrics(detailFont()).height());
        return 2 * kPadding + std::max(text, kSymbolSide);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The width is a token, since a vertical list stretches its rows to the viewport. The
        // height ignores the index, which the view's uniform item sizes depend on.
        return {1, backgroundHeight() + kRowSpacing};
    }

    // Lays a row out from left to right: symbol, title, then detail in what is left. For an item
    // 300 wide at x 0, the content spans 8 to 291, the symbol column 8 to 27, and the text starts
    // at 34 with room for 258. A title 100 wide ends at 133, so the detail starts at 140 and gets
    // 152.
    RowParts parts(const QRect& item, const QuickActionShortcut& shortcut) const
    {
        RowParts parts;
        parts.background = QRect(item.left(), item.top(), item.width(), backgroundHeight());
        const QRect content = parts.background.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        parts.symbol = QRect(content.left(), content.top(), kSymbolColumn, content.height());
        const QFontMetrics titleMetrics(m_list->font());
        // QRect::right() is the last pixel inside the rectangle, one less than left plus width,
        // hence the + 1 here and below.
        const int textLeft = parts.symbol.right() + 1 + kGap;
        const int room = std::max(0, content.right() + 1 - textLeft);
        // The title shows whole where it fits; the detail takes the room it leaves.
        parts.shownTitle = titleMetrics.elidedText(shortcut.title.left(kTextCut).simplified(), Qt::ElideRight, room);
        const int titleWidth = std::min(room, titleMetrics.horizontalAdvance(parts.shownTitle));
        parts.title = QRect(textLeft, content.top(), titleWidth, content.height());
        const int detailLeft = parts.title.right() + 1 + kGap;
        // A title that fills the room leaves a negative remainder, which becomes a detail of no
        // width.
        const int detailWidth = std::max(0, content.right() + 1 - detailLeft);
        parts.shownDetail =
            QFontMetrics(detailFont())
                .elidedText(shortcut.detailText().left(kTextCut).simplified(), Qt::ElideRight, detailWidth);
        parts.detail = QRect(detailLeft, content.top(), detailWidth, content.height());
        return parts;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() >= m_list->count())
            return;
        const QuickActionShortcut& shortcut = m_list->shortcuts().at(index.row());
        const RowParts row = parts(option.rect, shortcut);
        const QPalette& palette = option.palette;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill = palette.color(QPalette::WindowText);
        // The pressed look wins over hover, as the pointer is normally over the row it presses.
        const bool down = m_list->m_pressed.isValid() && m_list->m_pressed == index;
        fill.setAlphaF(down ? 0.12 : (option.state & QStyle::State_MouseOver ? 0.09 : 0.06));
        QPainterPath background;
        background.addRoundedRect(QRectF(row.background), 6, 6);
        painter->fillPath(background, fill);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        if (const std::optional<QPixmap> symbol =
                quickActionSymbol(shortcut.icon, kSymbolSide, palette.color(QPalette::WindowText), ratio)) {
            // The picture's size is in device pixels; dividing by its ratio gives the size to
            // place it by, so 32 pixels at ratio 2 count as 16.
            const QSizeF drawn = QSizeF(symbol->size()) / symbol->devicePixelRatio();
            // QRect::center() rounds down, so 1 is added: a column from 8 to 27 has center 17, its
            // true middle is 18, and a 16 wide symbol starts at 10.
            painter->drawPixmap(QPointF(row.symbol.center().x() + 1 - drawn.width() / 2,
                                        row.symbol.center().y() + 1 - drawn.height() / 2),
                                *symbol);
        } else {
            // The symbol is still being drawn. Without this request the row would stay without it
            // until something else repainted the list.
            platform::SymbolRenderings::shared().updateWhenDrawn(m_list->viewport());
        }
        painter->setFont(m_list->font());
        painter->setPen(palette.color(QPalette::WindowText));
        painter->drawText(row.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.shownTitle);
        painter->setFont(detailFont());
        painter->setPen(palette.color(QPalette::PlaceholderText));
        painter->drawText(row.detail, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, row.shownDetail);
        painter->restore();
    }

private:
    QuickActionPopoverRows* m_list;
};

std::optional<QPixmap> quickActionSymbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio)
{
    // Turns a null picture into "not drawn yet", the one meaning an empty result has for callers.
    const auto drawn = [&](const QString& symbol) -> std::optional<QPixmap> {
        QPixmap pixmap = platform::SymbolRenderings::shared().symbol(symbol, side, color, devicePixelRatio);
        if (pixmap.isNull())
            return std::nullopt;
        return pixmap;
    };
    // Whether the theme has a mapped symbol's picture is found out by the worker drawing it (the neutral
    // glyph where none has it): asking here would read the theme on this thread.
    if (platform::isProgramDrawnSymbol(name) || !platform::themeIconNameForSymbol(name).isEmpty())
        return drawn(name);
    // A name the table lacks may still be an icon of the desktop's theme ("utilities-terminal"), drawn
    // in its own colours; anything else draws as the widget's own action symbol, never as a hole.
    if (!name.isEmpty()) {
        // Three answers are told apart: no value means the picture is not ready, so the caller
        // waits; a null picture means the theme has no such icon, so the generic symbol follows;
        // anything else is used.
        const std::optional<QPixmap> themed = strip::themePicturePixmap(name, side, devicePixelRatio);
        if (!themed)
            return std::nullopt;
        if (!themed->isNull())
            return themed;
    }
    return drawn(QStringLiteral("bolt.fill"));
}

void showQuickActionSymbol(QObject* target, const QString& name, int side, const QColor& color, qreal devicePixelRatio,
                           std::function<void(const QPixmap&)> show, quintptr slot)
{
    // The function is called again after this one has returned, so it captures its arguments by
    // value; references to the caller's name and color could be dangling by then.
    platform::SymbolRenderings::shared().showWhenDrawn(
        target, [=] { return quickActionSymbol(name, side, color, devicePixelRatio); },
        platform::symbolPlaceholder(side, devicePixelRatio), std::move(show), slot);
}

// Rows are keyed by the action's id, not its title or position, so an edited or moved action is
// still recognised as the same row.
QuickActionPopoverRows::QuickActionPopoverRows(QWidget* parent)
    : strip::HoverKeptView<QListView>(parent)
    , m_model(new strip::KeyedListModel<QuickActionShortcut>(
          [](const QuickActionShortcut& shortcut) { return shortcut.id.toString(QUuid::WithoutBraces); }, &shortcutData,
          this))
{
    setObjectName(QStringLiteral("quickActionRows"));
    setAccessibleName(QStringLiteral("Actions"));
    setModel(m_model);
    setItemDelegate(new QuickActionRowDelegate(this));
    setUniformItemSizes(true);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    // The delegate's hover shade relies on the view reporting State_MouseOver, which needs the
    // pointer tracked with no button held.
    viewport()->setAttribute(Qt::WA_Hover);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void QuickActionPopoverRows::setShortcuts(const QList<QuickActionShortcut>& shortcuts)
{
    m_model->setItems(shortcuts);
}

// Leaves out the spacing below the background. In a row of 45 with a background of 33, a click at
// height 40 hits the item but not this rectangle, so it runs nothing.
QRect QuickActionPopoverRows::rowRect(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const QRect item = visualRect(m_model->index(row));
    return {item.topLeft(),
            QSize(item.width(), static_cast<QuickActionRowDelegate*>(itemDelegate())->backgroundHeight())};
}

QString QuickActionPopoverRows::shownDetailText(int row) const
{
    if (row < 0 || row >= count())
        return {};
    // The cast holds because the constructor installs this delegate; setting another kind on the
    // view would break it here and in the other two geometry methods.
    const auto* delegate = static_cast<QuickActionRowDelegate*>(itemDelegate());
    return delegate->parts(visualRect(m_model->index(row)), shortcuts().at(row)).shownDetail;
}

QRect QuickActionPopoverRows::detailRect(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const auto* delegate = static_cast<QuickActionRowDelegate*>(itemDelegate());
    return delegate->parts(visualRect(m_model->index(row)), shortcuts().at(row)).detail;
}

void QuickActionPopoverRows::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Off the rows the index is invalid and its row is -1, for which rowRect is empty and contains
    // nothing. A press there, or with another button, clears the remembered row.
    m_pressed = event->button() == Qt::LeftButton && rowRect(index.row()).contains(event->position().toPoint())
                    ? QPersistentModelIndex(index)
                    : QPersistentModelIndex();
    viewport()->update();
    event->accept();
}

void QuickActionPopoverRows::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is taken and cleared before anything can return, so releasing any button ends it
    // and no row stays shaded.
    const QPersistentModelIndex pressed = m_pressed;
    m_pressed = QPersistentModelIndex();
    viewport()->update();
    event->accept();
    if (!pressed.isValid() || event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // Dragging off the row before letting go cancels the click, as with a button.
    if (index != pressed || !rowRect(index.row()).contains(event->position().toPoint()) || !onRun)
        return;
    // The action may close the popover and change the list: it runs from its own copy.
    const QuickActionShortcut shortcut = shortcuts().at(index.row());
    // Kept last, with no member touched afterwards, because the callback may tear down the
    // popover.
    onRun(shortcut);
}

void QuickActionPopoverRows::mouseMoveEvent(QMouseEvent* event)
{
    // Hover is drawn by the view; a drag selects nothing.
    event->accept();
}

// Qt delivers the second press of a double click here instead of as a press. Nothing is remembered
// for it, so the release that follows runs nothing and a double click runs the action once.
void QuickActionPopoverRows::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace tessarine::widgets::quickactions

#include "moc_QuickActionPopoverRow.cpp"
