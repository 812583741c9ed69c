#pragma once

#include "feed/FeedNoticeContent.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::feed {

class AppNoticesController;
class AppStatusManager;

// The popover's content: headline with "Close" at its trailing corner, the detail, and the action
// button when the notice has one.
class StripNoticePopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    // The popover is as high as the notice needs, between these heights.
    static constexpr int kLeastHeight = 80;
    static constexpr int kMostHeight = 480;

    StripNoticePopoverContent(const FeedNoticeContent& content, std::function<void()> onPrimary,
                              std::function<void()> onCloseForToday, QWidget* parent = nullptr);

    // Shows other content in place (an open popover follows the feed).
    void setContent(const FeedNoticeContent& content);

    QLabel* headlineLabel() const { return m_headline; }
    QLabel* detailLabel() const { return m_detail; }
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* closeButton() const { return m_close; }

    // Its width, and the height its text takes wrapped at that width.
    QSize sizeHint() const override;

private:
    QLabel* m_headline = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_primary = nullptr;
    QPushButton* m_close = nullptr;
};

// The automatic strip item for updates and news: a single symbol that opens the notice's popover.
class FeedNoticesMenuBarView : public QToolButton {
    Q_OBJECT
public:
    // Opens links with the desktop; QDesktopServices when empty.
    using OpenUrl = std::function<void(const QUrl&)>;

    FeedNoticesMenuBarView(settings::WidgetSettingsStore& store, AppStatusManager& appStatus,
                           AppNoticesController& notices, bool configureMenuBarPreview, OpenUrl openUrl = {},
                           QWidget* parent = nullptr);
    ~FeedNoticesMenuBarView() override;

    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    QString symbolName() const { return m_symbolName; }
    double symbolPointSize() const;
    FeedNoticeContent currentContent() const;
    // The open popover and its content; null while closed.
    QWidget* popover() const;
    StripNoticePopoverContent* popoverContent() const;

    QSize sizeHint() const override;

protected:
    // The symbol takes the label colour of whatever palette the strip gives the item.
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void updatePopover();
    QWidget* makePopoverContent();

    settings::WidgetSettingsStore& m_store;
    AppStatusManager& m_appStatus;
    AppNoticesController& m_notices;
    bool m_configureMenuBarPreview;
    OpenUrl m_openUrl;
    bool m_showPopover = false;
    QString m_symbolName;
    strip::PopoverAnchor* m_anchor = nullptr;
};

// The widget's page in the configure window.
class FeedNoticesWidgetSettingsPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit FeedNoticesWidgetSettingsPlaceholder(QWidget* parent = nullptr);
};

} // namespace tessarine::feed
