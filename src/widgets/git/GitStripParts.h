#pragma once

#include "widgets/git/GitOutput.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

namespace tessarine::settings {
class WidgetSettingsStore;
}

// The pieces both git strip items are drawn from: the live item and the configure window's preview.
// Sizes are in points (one point is one pixel on the strip) multiplied by the item's scale.
namespace tessarine::widgets::git {

// The factor strip sizes are multiplied by: the menu-bar scale, or 1 in the configure preview.
double stripScale(const settings::WidgetSettingsStore& store, bool preview);

// The label colour the strip gives an item, the secondary colour and the pill fill derived from it.
QColor labelColor(const QWidget* widget);
QColor secondaryColor(const QWidget* widget);
QColor pillColor(const QWidget* widget);
// What draws the eye to a repository that needs the user: an operation left half done, a folder gone,
// a failed push.
QColor warningColor(const QWidget* widget);

// The system font at a size in points.
QFont stripFont(double points, QFont::Weight weight = QFont::Normal);

// "—": what stands for a branch that is empty.
inline constexpr char16_t kNoBranch = u'\u2014';

// A symbol in the label colour, centred in a frame; clickable unless made transparent for the mouse.
class StripGlyph : public QAbstractButton {
    Q_OBJECT
public:
    StripGlyph(const QString& symbol, QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }
    // The symbol's size and the frame it is centred in, in pixels.
    void setMetrics(double symbolSize, QSize frame);
    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_symbolSize = 16;
    QSize m_frame{16, 16};
};

// A line of text in the count font, optionally on a capsule (the push and pull buttons).
class StripPill : public QAbstractButton {
    Q_OBJECT
public:
    explicit StripPill(QWidget* parent = nullptr);
    void setCapsule(bool capsule);
    bool isCapsule() const { return m_capsule; }
    void setScale(double scale);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_capsule = false;
    double m_scale = 1;
};

// The repository name in small secondary text over the branch, the two lines overlapping slightly.
class RepoBranchLabel : public QAbstractButton {
    Q_OBJECT
public:
    explicit RepoBranchLabel(QWidget* parent = nullptr);
    void setLines(const QString& name, const QString& branch, bool branchSecondary, bool branchWarning = false);
    QString name() const { return m_name; }
    QString branch() const { return m_branch; }
    bool isBranchSecondary() const { return m_branchSecondary; }
    bool isBranchWarning() const { return m_branchWarning; }
    void setScale(double scale);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QString m_branch;
    bool m_branchSecondary = false;
    bool m_branchWarning = false;
    double m_scale = 1;
};

// How the last push, pull, fetch, commit or checkout went, at the end of the row: a turning spinner
// while it runs, a check mark for a while after it succeeded, a warning sign after it failed (git's
// reason in its tooltip; a click dismisses it). Nothing while idle.
class GitOperationBadge : public QAbstractButton {
    Q_OBJECT
public:
    explicit GitOperationBadge(QWidget* parent = nullptr);
    void setStatus(const GitOperationStatus& status);
    GitOperationStatus status() const { return m_status; }
    void setScale(double scale);
    QSize sizeHint() const override;
    bool isSpinning() const { return m_spin.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateSpinner();

    GitOperationStatus m_status;
    double m_scale = 1;
    int m_step = 0;
    // Ticks only while a spinner is on screen: an idle strip never wakes for it.
    QTimer m_spin;
};

// An empty spacer of a fixed width.
QWidget* makeGap(QWidget* parent);
void setGapWidth(QWidget* gap, int width);

class GitToolMenuBarAppIconCell;

// The row both git strip items draw, left to right: the Git app, the repository over its branch, the
// changed-file count, the stage and commit symbols with a 2-point gap between them, a 4-point gap,
// the ahead and behind counts (plain, or as push and pull capsules 5 points apart) and the fetch
// symbol. Which parts show and what they read is the item's to say.
class GitStripRow : public QWidget {
    Q_OBJECT
public:
    struct State {
        double scale = 1;
        bool showAppCell = false;
        std::optional<QString> appPath;
        std::optional<QString> appName;
        std::function<void()> onLaunchApp;
        QString name;
        QString branch;
        bool branchSecondary = false;
        bool branchWarning = false;
        // The Part's item has none; shown only where the item is live.
        GitOperationStatus operation;
        bool showChanged = false;
        qint64 changedCount = 0;
        bool showStage = false;
        bool showCommit = false;
        bool showRemoteGap = false;
        bool showRemote = false;
        bool pushPull = false;
        qint64 ahead = 0;
        qint64 behind = 0;
        bool showFetch = false;
    };

    GitStripRow(settings::WidgetSettingsStore& store, bool configureMenuBarPreview, QWidget* parent = nullptr);
    void apply(const State& state);

    GitToolMenuBarAppIconCell* appCell() const { return m_appCell; }
    RepoBranchLabel* repoButton() const { return m_repo; }
    QWidget* changedCount() const { return m_changed; }
    StripGlyph* stageButton() const { return m_stage; }
    QWidget* stageCommitGap() const { return m_gap2; }
    StripGlyph* commitButton() const { return m_commit; }
    QWidget* remoteGap() const { return m_gap4; }
    QWidget* remote() const { return m_remote; }
    StripPill* aheadBehindText() const { return m_aheadBehind; }
    StripPill* pushButton() const { return m_push; }
    StripPill* pullButton() const { return m_pull; }
    StripGlyph* fetchButton() const { return m_fetch; }
    GitOperationBadge* operationBadge() const { return m_operation; }

private:
    GitToolMenuBarAppIconCell* m_appCell = nullptr;
    RepoBranchLabel* m_repo = nullptr;
    QWidget* m_changed = nullptr;
    StripGlyph* m_changedSymbol = nullptr;
    StripPill* m_changedText = nullptr;
    StripGlyph* m_stage = nullptr;
    QWidget* m_gap2 = nullptr;
    StripGlyph* m_commit = nullptr;
    QWidget* m_gap4 = nullptr;
    QWidget* m_remote = nullptr;
    StripPill* m_aheadBehind = nullptr;
    StripPill* m_push = nullptr;
    QWidget* m_gap5 = nullptr;
    StripPill* m_pull = nullptr;
    StripGlyph* m_fetch = nullptr;
    GitOperationBadge* m_operation = nullptr;
};

} // namespace tessarine::widgets::git
