/*
 * Declares the page view, which keeps one drop area for life and swaps a single body widget inside
 * it.
 */
#pragma once

#include "widgets/files/DropzoneViews.h"
#include "widgets/files/FileDropArea.h"
#include "widgets/files/FileIconView.h"

namespace tessarine::widgets::files {

// The page view: a drop area listing every dropped file.
class DropzoneWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit DropzoneWidgetView(DropzoneViewServices services, QWidget* parent = nullptr);
    bool isTargeted() const { return m_dropArea->isTargeted(); }
    QList<FileIconView*> tiles() const;
    QWidget* dropArea() const { return m_dropArea; }

private:
    void rebuild();

    DropzoneViewServices m_services;
    FileDropArea* m_dropArea = nullptr;
    // The prompt or the tile row; null only until the constructor's first rebuild().
    QWidget* m_body = nullptr;
};

} // namespace tessarine::widgets::files
