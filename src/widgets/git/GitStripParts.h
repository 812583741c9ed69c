#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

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
    void setLines(const QString& name, const QString& branch, bool branchSecondary);
    QString name() const { return m_name; }
    QString branch() const { return m_branch; }
    bool isBranchSecondary() const { return m_branchSecondary; }
    void setScale(double scale);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QString m_branch;
    bool m_branchSecondary = false;
    double m_scale = 1;
};

// An empty spacer of a fixed width.
QWidget* makeGap(QWidget* parent);
void setGapWidth(QWidget* gap, int width);

} // namespace tessarine::widgets::git
