#include "widgets/git/RepoBranchLabel.h"

#include "widgets/git/GitStripStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::git {

namespace {

constexpr double kRepoBranchLineOverlap = 4;
constexpr double kRepoBranchMaxLineWidth = 200;

} // namespace

RepoBranchLabel::RepoBranchLabel(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // The button keeps its ideal width; the row never squeezes the name below it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RepoBranchLabel::setLines(const QString& name, const QString& branch, bool branchSecondary, bool branchWarning)
{
    m_name = name;
    m_branch = branch;
    m_branchSecondary = branchSecondary;
    m_branchWarning = branchWarning;
    setAccessibleName(branch.isEmpty() ? name : name + u' ' + branch);
    updateGeometry();
    update();
}

void RepoBranchLabel::setScale(double scale)
{
    m_scale = scale;
    updateGeometry();
    update();
}

QSize RepoBranchLabel::sizeHint() const
{
    const QFontMetricsF nameMetrics(stripFont(kStripNamePoints));
    const QFontMetricsF branchMetrics(stripFont(kStripBranchPoints * m_scale));
    const double maxWidth = kRepoBranchMaxLineWidth * m_scale;
    const double width = std::max(std::min(nameMetrics.horizontalAdvance(m_name), maxWidth),
                                  std::min(branchMetrics.horizontalAdvance(m_branch), maxWidth));
    const double height = nameMetrics.height() + branchMetrics.height() - kRepoBranchLineOverlap;
    if (m_branch.isEmpty()) {
        // One line at the size of the strip's text, in the height the two lines take, so the item
        // keeps its height when a repository is picked.
        const double line = std::min(branchMetrics.horizontalAdvance(m_name), maxWidth);
        return QSize(int(std::ceil(line + 8 * m_scale)), stripPixels(height));
    }
    // Four points of padding on either side; rounded up, so a line that fits is never cut short.
    return QSize(int(std::ceil(width + 8 * m_scale)), stripPixels(height));
}

void RepoBranchLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double padding = 4 * m_scale;
    const double available = std::min(width() - 2 * padding, kRepoBranchMaxLineWidth * m_scale);
    const QFont nameFont = stripFont(kStripNamePoints);
    const QFont branchFont = stripFont(kStripBranchPoints * m_scale);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF branchMetrics(branchFont);
    const double total = nameMetrics.height() + branchMetrics.height() - kRepoBranchLineOverlap;
    const double top = (height() - total) / 2;
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    if (m_branch.isEmpty()) {
        // A name without a branch ("Select repo") is what the item asks for: one line that reads
        // like the other items' text, not the small caption of a branch that is not there.
        painter.setFont(branchFont);
        painter.setPen(labelColor(this));
        painter.drawText(QRectF(padding, 0, available, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         branchMetrics.elidedText(m_name, Qt::ElideRight, available));
        return;
    }

    painter.setFont(nameFont);
    painter.setPen(secondaryColor(this));
    painter.drawText(QRectF(padding, top, available, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_name, Qt::ElideRight, available));
    painter.setFont(branchFont);
    painter.setPen(m_branchWarning ? warningColor(this) : m_branchSecondary ? secondaryColor(this) : labelColor(this));
    painter.drawText(
        QRectF(padding, top + nameMetrics.height() - kRepoBranchLineOverlap, available, branchMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, branchMetrics.elidedText(m_branch, Qt::ElideRight, available));
}

} // namespace tessarine::widgets::git

#include "moc_RepoBranchLabel.cpp"
