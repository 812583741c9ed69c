/*
 * Shows one application as a tile of fixed size and turns clicks and menu choices into the
 * callbacks it was given. The tile changes no record itself: it keeps a copy of the application,
 * and whoever supplied the callbacks has to act and supply a new tile or state. The same copy
 * decides which entries the context menu offers. The menu and the file dialog are opened without
 * blocking and delete themselves once closed.
 */
#include "widgets/quickactions/ActionsAppIconView.h"

#include "platform/words/PlainText.h"
#include "strip/PictureCache.h"
#include "strip/TextStyle.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessarine::widgets::quickactions {

ActionsAppIconView::ActionsAppIconView(const QuickActionApp& app, const QIcon& picture, bool isSelected,
                                       Actions actions, QWidget* parent)
    : QWidget(parent), m_app(app), m_selected(isSelected), m_actions(std::move(actions))
{
    // The id makes the object name differ from tile to tile, so one can be looked up by name among
    // its siblings.
    setObjectName(QStringLiteral("quickActionsTile:") + app.idString());
    // The constants add up the layout below: 8 + 48 + 4 + 28 + 8 = 96 high and 72 + 16 = 88 wide.
    // Margins, spacing, picture size or name height can't change without them.
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    m_picture = new QToolButton(this);
    m_picture->setObjectName(QStringLiteral("tilePicture"));
    m_picture->setAutoRaise(true);
    m_picture->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    m_picture->setIcon(picture);
    strip::repaintWhenPicturesArrive(m_picture);
    m_picture->setIconSize(QSize(48, 48));
    m_picture->setFixedSize(48, 48);
    // Each callback is tested before use, because calling an empty std::function throws.
    connect(m_picture, &QToolButton::clicked, this, [this] {
        if (m_actions.onSelect)
            m_actions.onSelect();
    });
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    m_name = new QLabel(this);
    // The name is outside text; left to itself a QLabel would render anything in it that looks
    // like markup.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_name->setWordWrap(true);
    m_name->setFixedSize(64, 28);
    const QFont small = strip::textStyleFont(strip::TextStyle::caption2);
    m_name->setFont(small);
    // Two lines at most, cut in the middle.
    const QFontMetrics metrics(small);
    QString shown = app.name;
    // Measures the name wrapped at 64 pixels in a rectangle far taller than needed, and cuts it
    // only if it takes more than two lines. The cut text gets two line widths less two average
    // characters: with characters 6 wide, 128 - 12 = 116 pixels. The slack allows for the space
    // that wrapping at a word leaves at the end of the first line.
    if (metrics.boundingRect(QRect(0, 0, 64, 1000), Qt::TextWordWrap, shown).height() > 2 * metrics.lineSpacing())
        shown = metrics.elidedText(app.name, Qt::ElideMiddle, 64 * 2 - metrics.averageCharWidth() * 2);
    m_name->setText(shown);
    // The tooltip carries the whole name, even when the label shows a cut one.
    m_name->setToolTip(platform::plainToolTip(app.name));
    layout->addWidget(m_name, 0, Qt::AlignHCenter);
}

// Returns early on an unchanged value, so setting the selection across a whole strip repaints just
// the tiles that differ. The card itself is drawn by paintEvent.
void ActionsAppIconView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// The text as shown, which for a long name is the shortened one; app().name has the full name.
QString ActionsAppIconView::nameText() const
{
    return m_name->text();
}

// Draws just the card behind the picture and the name, which are child widgets and paint
// themselves on top. An unselected tile draws nothing, so the parent's background shows.
void ActionsAppIconView::paintEvent(QPaintEvent*)
{
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.25);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, fill);
}

// The menu belongs to the tile and deletes itself on closing, so a caller should not keep the
// pointer after that. The tile is the context of each entry, which means an entry can't fire into
// a destroyed tile. Entries are decided when the menu is built and do not follow later changes.
QMenu* ActionsAppIconView::makeMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Set Custom Icon..."), this, [this] { openIconPanel(); });
    if (m_app.customIconPath) {
        menu->addAction(QStringLiteral("Remove Custom Icon"), this, [this] {
            if (m_actions.onRemoveIcon)
                m_actions.onRemoveIcon();
        });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove App"), this, [this] {
        if (m_actions.onRemove)
            m_actions.onRemove();
    });
    return menu;
}

// Written out separately from makeMenu, so an entry added, renamed or made conditional there has
// to be changed here as well.
QStringList ActionsAppIconView::menuTitles() const
{
    QStringList titles{QStringLiteral("Set Custom Icon...")};
    if (m_app.customIconPath)
        titles << QStringLiteral("Remove Custom Icon");
    titles << QStringLiteral("-") << QStringLiteral("Remove App");
    return titles;
}

void ActionsAppIconView::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once, unlike exec, so the tile is not held in a nested event loop that
    // could see it deleted.
    makeMenu()->popup(event->globalPos());
}

QFileDialog* ActionsAppIconView::openIconPanel()
{
    // Parented to the window and not to the tile, so the dialog stays open if the tile is replaced
    // while the user is still choosing.
    auto* dialog = new QFileDialog(window(), QStringLiteral("Choose Custom Icon"));
    dialog->setObjectName(QStringLiteral("chooseCustomIconDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.icns)"));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        dialog->setDirectory(pictures);
    // A copy of the callback, with the dialog as the connection's context: the choice still
    // arrives after the tile has gone, and the handler never touches the tile.
    auto onSetIcon = m_actions.onSetIcon;
    connect(dialog, &QFileDialog::fileSelected, dialog, [onSetIcon](const QString& file) {
        if (onSetIcon && !file.isEmpty())
            onSetIcon(file);
    });
    // Shows the dialog and returns without waiting for an answer. The returned pointer dangles
    // once the dialog has closed and been deleted.
    dialog->open();
    return dialog;
}

} // namespace tessarine::widgets::quickactions

#include "moc_ActionsAppIconView.cpp"
