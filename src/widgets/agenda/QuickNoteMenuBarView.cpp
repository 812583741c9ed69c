/*
 * Draws the quick-note item of the strip and opens its popover. Changes of the notes, the scale or
 * the two preview settings all end in redraw(), which reads everything afresh and sets the icon,
 * the label and the widget's size. Clicks take another path: a release flips the flag through
 * setShowPopover(), and updatePopover() passes the new state to the anchor, which gets a factory
 * for the popover's content.
 */
#include "widgets/agenda/QuickNoteMenuBarView.h"

#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "widgets/agenda/AgendaViewKit.h"
#include "widgets/agenda/QuickNoteSettings.h"
#include "widgets/agenda/QuickNoteViewServices.h"
#include "widgets/agenda/QuickNoteWidgetView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace tessarine::widgets::agenda {

QuickNoteMenuBarView::QuickNoteMenuBarView(QuickNoteViewServices services, bool configureMenuBarPreview,
                                           QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_inPreview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("quickNoteMenuBarView"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_icon = new SymbolView(QStringLiteral("square.and.pencil"), 17, this);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("notePreview"));
    m_preview->setTextFormat(Qt::PlainText);
    layout->addWidget(m_preview, 0, Qt::AlignVCenter);
    m_anchor = new strip::PopoverAnchor(this, {kPopoverSize, false, false, std::nullopt});
    connect(&m_services.manager, &QuickNoteManager::notesChanged, this, &QuickNoteMenuBarView::redraw);
    connect(&m_services.store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &QuickNoteMenuBarView::redraw);
    quickNoteSettings::showPreview.onChange(m_services.store, this, [this] { redraw(); });
    quickNoteSettings::maxCharacters.onChange(m_services.store, this, [this] { redraw(); });
    // The signals above report only later changes, so the first drawing is done by hand.
    redraw();
}

QuickNoteMenuBarView::~QuickNoteMenuBarView()
{
    // Deleted while this object's members and the anchor still exist; the base class destructor
    // deletes the child widgets only afterwards. Deleting null does nothing.
    delete popover();
}

std::optional<QuickNoteItem> QuickNoteMenuBarView::firstNote() const
{
    const QList<QuickNoteItem>& notes = m_services.manager.notes();
    return notes.isEmpty() ? std::nullopt : std::optional(notes.first());
}

double QuickNoteMenuBarView::scale() const
{
    // In the configure window's preview the item keeps its plain size, whatever scale the store
    // holds.
    return m_inPreview ? 1.0 : m_services.store.tessarineMenuBarScale();
}

int QuickNoteMenuBarView::previewMaximumWidth() const
{
    const qint64 characters = noteCharacterLimit(m_services.store);
    // A limit of 14 gives 8 x 14 + 20 = 132. A limit of 1 gives 28, raised to 96, and from 50 on
    // the result stays at 420.
    return int(std::min<qint64>(std::max<qint64>(8 * characters + 20, 96), 420));
}

void QuickNoteMenuBarView::redraw()
{
    const double s = scale();
    m_icon->setPixelSize(17 * s);
    // Moved 2 points up.
    m_icon->setContentsMargins(0, 0, 0, 4);
    const std::optional<QuickNoteItem> note = firstNote();
    // Without a note the setting is not even read, and the label is hidden.
    const bool show = note && quickNoteSettings::showPreview.get(m_services.store);
    m_preview->setVisible(show);
    if (show) {
        // One font both measures and draws the text, so the cut made for this width also fits the
        // label.
        const QFont font = systemFont(13 * s);
        m_preview->setFont(font);
        const QString text = note->displayText();
        const int width = previewMaximumWidth();
        m_preview->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
        m_preview->setMaximumWidth(width);
        // The tooltip carries the uncut text, which the label may show only in part.
        m_preview->setToolTip(platform::plainToolTip(text));
    }
    // The icon, the font and the text may all have changed size, so the widget resizes itself and
    // tells the parent layout.
    adjustSize();
    updateGeometry();
}

void QuickNoteMenuBarView::mousePressEvent(QMouseEvent* event)
{
    // Taking the press makes the release come here, where the click toggles the popover.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void QuickNoteMenuBarView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the widget changes nothing, so a click can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        setShowPopover(!m_showPopover);
    QWidget::mouseReleaseEvent(event);
}

void QuickNoteMenuBarView::setShowPopover(bool show)
{
    // An unchanged state never reaches the anchor.
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

void QuickNoteMenuBarView::updatePopover()
{
    // The first callback clears the flag directly instead of calling setShowPopover(), which would
    // enter updatePopover() again. A flag left at true after closing would turn the next click
    // into a close.
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; }, [this] { return new QuickNoteWidgetView(m_services); });
}

QWidget* QuickNoteMenuBarView::popover() const
{
    return m_anchor->popover();
}

} // namespace tessarine::widgets::agenda

#include "moc_QuickNoteMenuBarView.cpp"
