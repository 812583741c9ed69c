/*
 * Shows the mirror as a symbol in the menu bar that opens the camera popover. A press sets the
 * show flag and hands it to the anchor, together with a callback that clears it and a function
 * that builds the content. The symbol's size follows the menu bar scale in the store, except in
 * the configure preview.
 */
#include "widgets/media/MirrorMenuBarView.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/SymbolButton.h"
#include "strip/SymbolView.h"
#include "widgets/media/MirrorCameraSession.h"
#include "widgets/media/MirrorPopoverContent.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace tessarine::widgets::media {

MirrorMenuBarView::MirrorMenuBarView(MirrorCameraSession& camera, settings::WidgetSettingsStore& store,
                                     bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_camera(camera), m_store(store), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("mirrorMenuBarView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(4);
    m_symbol = new strip::SymbolButton(QStringLiteral("person.crop.square.badge.camera"), 17, this);
    // The whole item takes the click, left or right.
    m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_symbol);
    setCursor(Qt::PointingHandCursor);
    strip::PopoverAnchor::Options options;
    options.contentSize = QSize(360, 300);
    options.forceDark = true;
    options.refreshInPlace = false;
    m_anchor = new strip::PopoverAnchor(this, options);
    // Keeps the symbol in step with later scale changes; the direct call below sets the first
    // size.
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, &MirrorMenuBarView::refresh);
    refresh();
}

void MirrorMenuBarView::refresh()
{
    // At a scale of 1.2 the symbol is 20.4 pixels, while the preview stays at 17 whatever the
    // scale.
    m_symbol->setPixelSize(m_preview ? 17 : 17 * m_store.tessarineMenuBarScale());
    adjustSize();
    updateGeometry();
}

void MirrorMenuBarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        click();
        event->accept();
        return;
    }
    // Other buttons get the default handling, which leaves the event for the parent widget.
    QWidget::mousePressEvent(event);
}

void MirrorMenuBarView::click()
{
    // A click only ever opens: the popover closes itself on a click elsewhere.
    m_showPopover = true;
    updatePopover();
}

void MirrorMenuBarView::updatePopover()
{
    // The content is built inside the function, so making the menu bar item creates no popover
    // content. The flag is cleared by the callback, which keeps it from staying true after the
    // popover has gone.
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; },
        [this] { return new MirrorPopoverContent(m_camera, m_store); });
}

strip::StripPopover* MirrorMenuBarView::popover() const
{
    return m_anchor->popover();
}

} // namespace tessarine::widgets::media

#include "moc_MirrorMenuBarView.cpp"
