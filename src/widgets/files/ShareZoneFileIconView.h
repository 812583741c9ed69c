#pragma once

#include "widgets/files/ShareZoneFileImages.h"
#include "widgets/files/ShareZoneViews.h"

class QLabel;

namespace tessarine::widgets::files {

// One stored file as a tile: its picture with a remove badge, its name, and "Not in strip" for a file
// hidden after sharing.
class ShareZoneFileIconView : public QWidget {
    Q_OBJECT
public:
    ShareZoneFileIconView(ShareZoneViewServices services, ShareZoneFile file, std::function<void()> onRemove,
                          bool isHiddenFromStrip, QWidget* parent = nullptr);
    const ShareZoneFile& file() const { return m_file; }
    ShareZoneFileImages* images() const { return m_images; }
    QAbstractButton* removeBadge() const { return m_badge; }
    QString titleText() const;
    bool showsHiddenMark() const { return m_hiddenMark != nullptr; }

private:
    ShareZoneViewServices m_services;
    ShareZoneFile m_file;
    ShareZoneFileImages* m_images;
    QAbstractButton* m_badge;
    QLabel* m_title;
    QLabel* m_hiddenMark = nullptr;
};

} // namespace tessarine::widgets::files
