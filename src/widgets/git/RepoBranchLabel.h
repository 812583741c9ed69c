#pragma once

#include <QAbstractButton>
#include <QString>

namespace tessarine::widgets::git {

// The repository name in small secondary text over the branch, the two lines overlapping slightly; a
// name without a branch ("Select repo") as one line in the strip's text size.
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

} // namespace tessarine::widgets::git
