/*
 * Shows the whole shelf on a page, inside an area that also takes drops. Two events lead to
 * rebuild(): a change of the manager's list, and a drag entering or leaving the area. It replaces
 * the body each time, with a prompt when the shelf is empty and a row of tiles otherwise. A drop
 * goes through the area's callback to the manager, and its files appear with the next change
 * signal.
 */
#include "widgets/files/DropzoneWidgetView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/files/FileIconView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

DropzoneWidgetView::DropzoneWidgetView(DropzoneViewServices services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("dropzoneWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(settings::makeSecondaryText(
        QStringLiteral("Drag files here to store them. Click to open, drag out to copy elsewhere."), this));
    m_dropArea = new FileDropArea(this);
    // The empty prompt is built with the targeted state as an argument, so a hover has to rebuild
    // it to change its look.
    m_dropArea->onTargetedChanged = [this] { rebuild(); };
    m_dropArea->onDrop = [this](const QMimeData* data) { return acceptFileDrop(m_services.manager, data); };
    layout->addWidget(m_dropArea);
    layout->addStretch(1);
    connect(&m_services.manager, &DropzoneManager::filesChanged, this, &DropzoneWidgetView::rebuild);
    rebuild();
}

QList<FileIconView*> DropzoneWidgetView::tiles() const
{
    // The search is recursive because the tiles sit in the row inside the body, not directly in
    // the area.
    return m_dropArea->findChildren<FileIconView*>();
}

void DropzoneWidgetView::rebuild()
{
    retireWidget(m_body);
    // The cast holds because FileDropArea's constructor installs a QVBoxLayout.
    auto* areaLayout = static_cast<QVBoxLayout*>(m_dropArea->layout());
    const QList<DroppedFile>& files = m_services.manager.files();
    if (files.isEmpty()) {
        m_body = makeEmptyDropPrompt(QStringLiteral("arrow.down.to.line.circle.fill"),
                                     QStringLiteral("Drop files here"), m_dropArea->isTargeted(), m_dropArea);
    } else {
        DropzoneManager* manager = &m_services.manager;
        m_body = makeTileRow(
            [&](QWidget* row, QHBoxLayout* layout) {
                // The row builder borrows the list by reference, so it must run before rebuild()
                // returns. The tile actions run much later and therefore hold copies of the file.
                for (const DroppedFile& file : files)
                    layout->addWidget(new FileIconView(
                        m_services, file, [manager, file] { openOrRemoveDroppedFile(*manager, file); },
                        [manager, file] { manager->removeFile(file); }, row));
            },
            m_dropArea);
    }
    areaLayout->addWidget(m_body);
    m_dropArea->update();
}

} // namespace tessarine::widgets::files

#include "moc_DropzoneWidgetView.cpp"
