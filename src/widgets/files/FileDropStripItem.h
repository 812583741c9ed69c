#pragma once

#include "strip/DropTargetFlags.h"

#include <QWidget>

class QMimeData;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::files {

// A strip item that takes file drops: while a drag with files hovers it publishes the strip's
// drop-target flag, and without per-widget backgrounds it draws its own dashed outline (accent while
// targeted). Inside the configure window's preview it takes no drops.
class FileDropStripItem : public QWidget {
public:
    FileDropStripItem(strip::DropTargetKind kind, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                      QWidget* parent);
    bool isTargeted() const { return m_targeted; }
    // Both strip background settings on: the strip's chrome draws the outline.
    bool usesPerWidgetBackground() const;
    // The menu-bar scale, 1 in the preview.
    double itemScale() const;

protected:
    // A drop over the item (never in the preview); true when it was taken.
    virtual bool takeDrop(const QMimeData* data) = 0;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    const bool m_preview;

private:
    void setTargeted(bool targeted);

    strip::DropTargetKind m_kind;
    settings::WidgetSettingsStore& m_store;
    bool m_targeted = false;
};

} // namespace tessarine::widgets::files
