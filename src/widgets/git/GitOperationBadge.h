#pragma once

#include "widgets/git/GitOutput.h"

#include <QAbstractButton>
#include <QTimer>

namespace tessarine::widgets::git {

// How the last push, pull, fetch, commit or checkout went, at the end of the row: a turning spinner
// while it runs, a check mark for a while after it succeeded (a cross after it was cancelled), a
// warning sign after it failed (git's reason in its tooltip; a click dismisses it). Nothing while idle.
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

} // namespace tessarine::widgets::git
