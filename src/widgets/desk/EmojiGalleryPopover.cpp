/*
 * Shows the emoji gallery as a search field above a scrolling body that evaluate() empties and
 * refills. Typing calls evaluate() directly, while changes of the recents or of the two settings
 * go through m_refresh. Each pass takes fresh lists from sections(), chooses between the search
 * result and the normal view, and has makeSection() wrap each list in a new grid. A click runs
 * from the grid to the callback given at construction. m_grids and m_recentsTitle describe just
 * the current body, so pointers taken from them should not be kept across a pass.
 */
#include "widgets/desk/EmojiGalleryPopover.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/desk/DeskStyle.h"
#include "widgets/desk/EmojiManager.h"
#include "widgets/desk/EmojiSettings.h"
#include "settings/FormControls.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::desk {

namespace {

constexpr int kListHeight = 280;

// A Plain frame draws its line in the palette's WindowText colour, so that role is changed on a
// copy of the palette and the copy set back.
QFrame* makeDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, labelColor(palette, LabelLevel::quaternary));
    line->setPalette(palette);
    return line;
}

} // namespace

// ---- EmojiGrid ------------------------------------------------------------------------------------

// ---- EmojiGalleryPopover ----------------------------------------------------------------------------

EmojiGalleryPopover::EmojiGalleryPopover(EmojiManager& manager, settings::WidgetSettingsStore& store,
                                         std::function<void(const QString&)> onSelect, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_onSelect(std::move(onSelect)), m_refresh(this, [this] {
        // This runs later than the initialiser list: evaluate() needs the widgets that the
        // constructor body creates.
        evaluate();
    })
{
    setObjectName(QStringLiteral("emojiGalleryPopover"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* searchRow = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(EmojiGrid::kInset, EmojiGrid::kInset, EmojiGrid::kInset, EmojiGrid::kInset);
    m_search = new QLineEdit(searchRow);
    m_search->setObjectName(QStringLiteral("emojiSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search emoji\u2026"));
    settings::nameAfterPlaceholder(m_search);
    m_search->setClearButtonEnabled(false);
    searchLayout->addWidget(m_search);
    layout->addWidget(searchRow);
    layout->addWidget(makeDivider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("emojiGalleryScroll"));
    // The keys can rest on it to scroll: a screen reader hears what it holds.
    m_scroll->setAccessibleName(QStringLiteral("Emoji"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cap of 320 by 280 leaves 80 of the popover's 360 pixels of height for the search row and
    // divider. Taking an inset of 8 from both sides of 320 gives 304, the width the grid asks for
    // in its size hint.
    m_scroll->setMaximumSize(EmojiGrid::kListWidth, kListHeight);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(EmojiGrid::kInset, EmojiGrid::kInset, EmojiGrid::kInset, EmojiGrid::kInset);
    m_bodyLayout->setSpacing(0);
    // Qt wants the body's layout in place before this call, and the scroll area owns the body
    // afterwards.
    m_scroll->setWidget(m_body);
    layout->addWidget(m_scroll, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    connect(m_search, &QLineEdit::textChanged, this, &EmojiGalleryPopover::evaluate);
    // Picking one emoji makes useEmoji() signal two or three times in a row, so these changes ask
    // m_refresh instead of calling evaluate() themselves.
    auto request = [this] { m_refresh.request(); };
    connect(&m_manager, &EmojiManager::recentEmojisChanged, this, request);
    emojiSettings::galleryRecentCount.onChange(m_store, this, request);
    emojiSettings::preferredSkinTone.onChange(m_store, this, request);
    // The first fill comes last because it reads m_search and adds to m_bodyLayout.
    evaluate();
}

GallerySections EmojiGalleryPopover::sections() const
{
    return gallerySections(m_manager.recentEmojis(), emojiSettings::effectiveGalleryRecentCount(m_store),
                           emojiSettings::preferredSkinTone.get(m_store));
}

QList<EmojiGrid*> EmojiGalleryPopover::grids() const
{
    return m_grids;
}

// Besides building the widget, this appends its grid to m_grids, so sections must be made from top
// to bottom to keep the order grids() promises.
QWidget* EmojiGalleryPopover::makeSection(const QString& title, const QList<EmojiWithName>& entries, QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!title.isEmpty()) {
        auto* label = new QLabel(title, section);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("sectionTitle"));
        label->setFont(textStyleFont(TextStyle::caption));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, labelColor(palette, LabelLevel::secondary));
        label->setPalette(palette);
        layout->addWidget(label);
        // Only the recents section is given a title, so a label made here is that one; a second
        // titled section would overwrite the pointer.
        m_recentsTitle = label;
    }
    auto* grid = new EmojiGrid(
        [this](const QString& id) {
            // Calling an empty std::function throws, so a gallery built without a callback ignores
            // clicks.
            if (m_onSelect)
                m_onSelect(id);
        },
        section);
    grid->setEntries(entries);
    layout->addWidget(grid);
    m_grids.append(grid);
    return section;
}

void EmojiGalleryPopover::evaluate()
{
    // The old body goes first, together with the pointers into it, because makeSection() fills
    // both members again.
    clearLayout(m_bodyLayout);
    m_grids.clear();
    m_recentsTitle = nullptr;

    const GallerySections lists = sections();
    // A query of nothing but spaces counts as empty and keeps the normal view. A query without
    // matches still gets a section, whose grid has no rows and no height.
    if (!isEmptyEmojiQuery(m_search->text())) {
        m_bodyLayout->addWidget(makeSection(QString(), emojiSearchResults(lists, m_search->text()), m_body));
    } else {
        if (!lists.recents.isEmpty()) {
            m_bodyLayout->addWidget(makeSection(QStringLiteral("Recents"), lists.recents, m_body));
            // The body layout has no spacing of its own, so the gaps around the divider are added
            // by hand.
            m_bodyLayout->addSpacing(8);
            m_bodyLayout->addWidget(makeDivider(m_body));
            m_bodyLayout->addSpacing(8);
        }
        m_bodyLayout->addWidget(makeSection(QString(), lists.all, m_body));
    }
    m_bodyLayout->addStretch(1);
}

// The zero timer sets the focus once control is back in the event loop, after the show event is
// done. With m_search as its context, the call is dropped if the field is destroyed before then.
void EmojiGalleryPopover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The popup holds the keyboard while it is open, so typing reaches the field without the program
    // taking activation from the user's window.
    QTimer::singleShot(0, m_search, [search = m_search] { search->setFocus(Qt::PopupFocusReason); });
}

} // namespace tessarine::widgets::desk

#include "moc_EmojiGalleryPopover.cpp"
