#pragma once

#include "widgets/git/GitOutput.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::git {

class GitStripRow;

// The git strip item as the configure window's strip preview draws it: no controls, and a status of
// its own, read with four git queries on a worker when it comes on screen and when the selected
// repository changes. The last snapshot any preview took is kept for the run, so a preview built anew
// for the same repository shows it at once without running git.
class GitMenuBarSnapshotView : public QWidget {
    Q_OBJECT
public:
    // Finds git for a snapshot (the same candidates as the manager, silently).
    using GitLocator = std::function<std::optional<QString>()>;

    explicit GitMenuBarSnapshotView(settings::WidgetSettingsStore& store, QWidget* parent = nullptr,
                                    GitLocator locateGit = {});

    QString snapshotBranch() const { return m_snapshotBranch; }
    qint64 snapshotAhead() const { return m_snapshotAhead; }
    qint64 snapshotBehind() const { return m_snapshotBehind; }
    qint64 snapshotChangedCount() const { return m_snapshotChangedCount; }
    QString lastSnapshotKey() const { return m_lastSnapshotKey; }

    // Brings the snapshot up to date for the current settings (see the class comment).
    void refreshSnapshot();
    // The key a snapshot is filed under: the trimmed path, "|" and a hash of the stored bookmarks.
    QString snapshotKey() const;

    // The process-wide last snapshot (tests reset it).
    static void resetSnapshotCache();
    static QString cachedSnapshotKey();

    // The row, for tests.
    GitStripRow* row() const { return m_row; }

signals:
    // A snapshot run has ended (with or without values).
    void snapshotFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshRow();
    void applySnapshot(const QString& key, const std::optional<GitStatusSnapshot>& snapshot);

    settings::WidgetSettingsStore& m_store;
    GitLocator m_locateGit;
    QString m_snapshotBranch;
    qint64 m_snapshotAhead = 0;
    qint64 m_snapshotBehind = 0;
    qint64 m_snapshotChangedCount = 0;
    bool m_snapshotCountsKnown = true;
    QString m_lastSnapshotKey;
    bool m_snapshotTaskInFlight = false;

    GitStripRow* m_row = nullptr;
};

} // namespace tessarine::widgets::git
