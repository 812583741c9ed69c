/*
 * Declares the strip button for one file, which keeps the file and scale it was built with and has
 * a fixed size of 20 by 20. Its image loader and share anchor are child objects, so Qt deletes
 * them with the button.
 */
#pragma once

#include "widgets/files/ShareZoneFileImages.h"
#include "widgets/files/ShareZoneViews.h"

namespace tessarine::widgets::files {

// One stored file in the strip item: a 20-point picture; a click shares it.
class ShareZoneBarFileIcon : public QAbstractButton {
    Q_OBJECT
public:
    ShareZoneBarFileIcon(ShareZoneViewServices services, ShareZoneFile file, bool preview, double scale,
                         QWidget* parent = nullptr);
    const ShareZoneFile& file() const { return m_file; }
    bool showsFilePicture() const;
    SharePickerAnchor* anchor() const { return m_anchor; }
    double scale() const { return m_scale; }
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShareZoneViewServices m_services;
    ShareZoneFile m_file;
    // Scales just the fallback symbol, not the button's size.
    double m_scale;
    ShareZoneFileImages* m_images;
    SharePickerAnchor* m_anchor;
};

} // namespace tessarine::widgets::files
