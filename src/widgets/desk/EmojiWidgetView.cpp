/*
 * Shows the recently used emojis as a wrapping set of clickable tiles, or a hint text when there
 * are none. Changes to the recent list, the hidden setting or the widget count all go through
 * m_refresh, which ends in rebuild(). That asks displayedEmojis() for the current list, syncs the
 * tiles with it and places them in the flow layout. A click on a tile goes to copyEmoji() together
 * with the manager.
 */
#include "widgets/desk/EmojiWidgetView.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/FlowLayout.h"
#include "widgets/desk/DeskStyle.h"
#include "widgets/desk/EmojiManager.h"
#include "widgets/desk/EmojiSettings.h"
#include "widgets/desk/EmojiMenuBarView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tessarine::widgets::desk {

namespace {

// A 36-point tile with the emoji; a click copies it.
class EmojiTile : public QWidget {
public:
    EmojiTile(QString emoji, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), m_emoji(std::move(emoji)), m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("emojiTile"));
        // Exposes the emoji as a dynamic property, so a tile can be told from its neighbours
        // without access to this file-local class.
        setProperty("emoji", m_emoji);
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The background goes down first, because the emoji is drawn over it in the same pass.
        fillRowBackground(painter, QRectF(rect()), palette(), 8);
        painter.setFont(emojiFont(font(), kEmojiPixelSize));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, m_emoji);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepted for every button, so a press on a tile does not travel on to the parent widget.
        // The copy happens on press, not on release, and for the left button alone. An empty
        // callback is skipped, since calling an empty std::function throws.
        event->accept();
        if (event->button() == Qt::LeftButton && m_onClick)
            m_onClick();
    }

private:
    QString m_emoji;
    std::function<void()> m_onClick;
};

} // namespace

EmojiWidgetView::EmojiWidgetView(EmojiManager& manager, settings::WidgetSettingsStore& store,
                                 platform::Pasteboard& pasteboard, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_pasteboard(pasteboard), m_refresh(this, [this] {
        rebuild();
    })
{
    setObjectName(QStringLiteral("emojiWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Recent emojis"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(textStyleFont(TextStyle::headline));
    layout->addWidget(title);

    m_emptyText =
        new QLabel(QStringLiteral("No emojis used yet. Right-click the widget to open the emoji gallery."), this);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setWordWrap(true);
    m_emptyText->setFont(textStyleFont(TextStyle::subheadline));
    m_emptyText->setContentsMargins(0, 12, 0, 12);
    // A changed copy of the label's own palette is set back, so the other colour roles stay as
    // they were.
    QPalette palette = m_emptyText->palette();
    palette.setColor(QPalette::WindowText, labelColor(palette, LabelLevel::secondary));
    m_emptyText->setPalette(palette);
    layout->addWidget(m_emptyText);

    m_flowHost = new QWidget(this);
    m_flow = new strip::FlowLayout(8, m_flowHost);
    layout->addWidget(m_flowHost);
    layout->addStretch(1);

    auto request = [this] { m_refresh.request(); };
    connect(&m_manager, &EmojiManager::recentEmojisChanged, this, request);
    emojiSettings::hiddenFromWidget.onChange(m_store, this, request);
    emojiSettings::widgetCount.onChange(m_store, this, request);
    // The connections above report later changes, so the first content has to be built here.
    rebuild();
}

QStringList EmojiWidgetView::displayedEmojis() const
{
    return desk::displayedEmojis(m_manager.recentEmojis(), emojiSettings::hiddenFromWidget.get(m_store),
                                 emojiSettings::effectiveWidgetCount(m_store));
}

void EmojiWidgetView::rebuild()
{
    const QStringList shown = displayedEmojis();
    // Exactly one of the hint and the tile area is visible, decided by the same list the tiles are
    // built from.
    m_emptyText->setVisible(shown.isEmpty());
    m_flowHost->setVisible(!shown.isEmpty());
    // An emoji that stays keeps its tile: the one being clicked is not swapped for a look-alike.
    m_tiles.sync(nullptr, 0, shown, [&](int index) {
        // The list is local to rebuild() while the tile lives on, so the click handler captures
        // its own copy of the emoji.
        const QString emoji = shown.at(index);
        return new EmojiTile(
            emoji, [this, emoji] { copyEmoji(m_pasteboard, m_manager, emoji); }, m_flowHost);
    });
    m_tiles.placeIn(m_flow, [this](QWidget* tile, int) { m_flow->addWidget(tile); });
    m_flow->invalidate();
}

} // namespace tessarine::widgets::desk

#include "moc_EmojiWidgetView.cpp"
