#pragma once

#include "widgets/files/ShareZoneManager.h"

#include <QList>
#include <QMenu>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace tessarine::platform {
class ShareTargets;
struct ShareTarget;
} // namespace tessarine::platform

namespace tessarine::widgets::files {

// An item a share target may report that names its file only once loaded (a service that hands back
// attachments rather than the URLs it was given). No desktop target reports these; the evaluation
// keeps them for targets that do.
struct SharedItemProvider {
    // Whether it has an item of the file URL type at all.
    bool hasFileURL = true;
    // Starts the load; `done` runs once, on any thread, with the item (a QUrl or UTF-8 bytes) or with
    // `failed` set.
    std::function<void(std::function<void(const QVariant& item, bool failed)> done)> load;
};
// A reported item that carries several providers.
struct SharedExtensionItem {
    QList<SharedItemProvider> attachments;
};

// One share attempt after another through one anchor: opens the files' access, shows the share menu,
// and when the chosen target reports that it shared files of this attempt, hides the attempt's files
// from the strip (when "Hide after sharing" is on and nothing was shared or dropped meanwhile).
class ShareZoneSharePickerCoordinator : public QObject {
    Q_OBJECT
public:
    ShareZoneSharePickerCoordinator(ShareZoneManager& manager, ShareZoneSettingsStore& settings,
                                    platform::ShareTargets& targets, QObject* parent = nullptr);
    ~ShareZoneSharePickerCoordinator() override;

    // How long after a request the menu shows.
    static constexpr int kShowDelayMs = 200;
    // Up to this many applications are listed in the menu itself; more go to an "Open With" submenu
    // that scrolls within the screen.
    static constexpr int kInlineApplications = 6;

    // Starts an attempt: a new id, the counter as it is now, the files' paths, their access opened.
    void prepareShareSession(const QList<QUrl>& urls);
    void endSecurityScopedAccess();
    // Prepares an attempt and shows the share menu at `anchorView` a moment later, unless the anchor
    // has gone by then (the attempt stays prepared). The targets are worked out on a worker: which
    // applications open the files means reading the files' types and the installed applications.
    void presentSharePicker(const QList<QUrl>& items, QWidget* anchorView);

    // The chosen target's reports.
    void didShareItems(const QVariantList& items);
    void didFailToShareItems();

    // The standardized paths the reported items name (URLs, paths, "file:" text, lists of them).
    static QSet<QString> sharedFilePaths(const QVariantList& items);
    static QList<SharedItemProvider> sharedItemProviders(const QVariantList& items);
    // Loads the providers' file URLs; `deliver` gets their standardized paths on the main thread.
    static void loadSharedFilePaths(const QList<SharedItemProvider>& providers,
                                    std::function<void(QSet<QString>)> deliver);

    // The attempt's state.
    const QStringList& securityScopedAccessURLs() const { return m_accessPaths; }
    QMenu* retainingPicker() const { return m_picker; }
    const QSet<QString>& lastShareSessionStandardizedPaths() const { return m_paths; }
    QUuid shareSessionID() const { return m_sessionId; }
    quint64 shareOutcomeEpochAtPrepare() const { return m_epochAtPrepare; }

signals:
    // The menu was shown (for tests and for the view that anchors it).
    void pickerShown(QMenu* menu);

private:
    void releasePicker();
    QMenu* makeMenu(const QList<platform::ShareTarget>& offered, const QList<QUrl>& items);
    void evaluateOutcome(const QVariantList& items);
    void hideIfStillCurrent(const QUuid& session, quint64 epoch, const QSet<QString>& paths,
                            const QSet<QString>& shared);

    ShareZoneManager& m_manager;
    ShareZoneSettingsStore& m_settings;
    platform::ShareTargets& m_targets;
    QStringList m_accessPaths;
    QPointer<QMenu> m_picker;
    // Counts menus asked for: a worker's answer for an older one is dropped.
    quint64 m_pickerRequest = 0;
    QSet<QString> m_paths;
    QUuid m_sessionId = QUuid::createUuid();
    quint64 m_epochAtPrepare = 0;
};

} // namespace tessarine::widgets::files

Q_DECLARE_METATYPE(tessarine::widgets::files::SharedItemProvider)
Q_DECLARE_METATYPE(tessarine::widgets::files::SharedExtensionItem)
