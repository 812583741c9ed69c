/*
 * Builds the git row of the strip from small widgets that paint themselves. An item describes what
 * to show in one GitStripRow::State, and apply() hands its scale, texts and visibility to the
 * parts, which store them and repaint. Fonts and colours are not stored but worked out while
 * painting, so a new palette shows at the next paint. Sizing and painting repeat the same
 * arithmetic in several classes, and the two must be changed together. Clicks are not handled
 * here: the row exposes its parts through accessors and connects none of their signals.
 */
#include "widgets/git/GitStripParts.h"

#include "strip/StripItemChrome.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitToolMenuBarAppIconCell.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessarine::widgets::git {

namespace {

// Not multiplied by the scale, neither in sizeHint() nor in paintEvent() of RepoBranchLabel, so
// the name line keeps its size while the branch line grows.
constexpr double kNamePoints = 11;   // the caption-2 text style
constexpr double kBranchPoints = 13;
// How far the branch line is pulled up into the name line, in pixels and unscaled. Measuring and
// painting both subtract it; if only one did, the two lines would sit off centre.
constexpr double kLineOverlap = 4;
// The cap for either text line before scaling; longer text ends in an ellipsis.
constexpr double kMaxLineWidth = 200;

// Rounds to the nearest pixel, halves away from zero, and never returns less than 1: 16.25 gives
// 16, 32.5 gives 33 and 0.3 gives 1. The floor matters for fonts, since setPixelSize() needs a
// size above zero.
int px(double value)
{
    return std::max(1, int(std::lround(value)));
}

} // namespace

double stripScale(const settings::WidgetSettingsStore& store, bool preview)
{
    return preview ? 1.0 : store.tessarineMenuBarScale();
}

QColor labelColor(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

QColor secondaryColor(const QWidget* widget)
{
    // The repository name ("Select repo" before one is picked) must read on a grey desktop in the
    // light look too.
    return strip::dimmedStripForeground(widget->palette(), 0.55, 0.85);
}

QColor pillColor(const QWidget* widget)
{
    QColor color = labelColor(widget);
    color.setAlphaF(0.22f);
    return color;
}

// The look of the strip is inferred from its text colour: a label lightness above 0.5 means light
// text on a dark strip and picks the brighter orange, while dark text picks the deeper one.
QColor warningColor(const QWidget* widget)
{
    // An orange that reads on the light and on the dark strip.
    return widget->palette().color(QPalette::WindowText).lightnessF() > 0.5 ? QColor(0xff, 0xa6, 0x3d)
                                                                             : QColor(0xc2, 0x5e, 0x00);
}

QFont stripFont(double points, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // A pixel size rather than a point size, so the text does not grow with the screen's DPI
    // setting and stays in proportion to the frames around it.
    font.setPixelSize(px(points));
    font.setWeight(weight);
    return font;
}

// ---- StripGlyph ---------------------------------------------------------------------------------

StripGlyph::StripGlyph(const QString& symbol, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    // A click on the strip must not take the keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void StripGlyph::setMetrics(double symbolSize, QSize frame)
{
    m_symbolSize = symbolSize;
    m_frame = frame;
    setFixedSize(frame);
    // Needed when only the symbol size changes: setting the same fixed size again triggers no
    // repaint.
    update();
}

void StripGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int side = px(m_symbolSize);
    const QPixmap pixmap = platform::symbolPixmap(m_symbol, side, labelColor(this), devicePixelRatioF());
    // The contents rectangle, not the whole widget, so that contents margins shift the symbol. The
    // fetch symbol at scale 1 is 28 wide with a left margin of 2: the area starts at 2 and is 26
    // wide, and a 20-pixel symbol lands at 2 + (26 - 20) / 2 = 5.
    const QRect area = contentsRect();
    const QRect target(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side, side);
    // This paint replaces the button's own drawing entirely, so the dimming is what shows a press.
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    painter.drawPixmap(target, pixmap);
}

// ---- StripPill ----------------------------------------------------------------------------------

StripPill::StripPill(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void StripPill::setCapsule(bool capsule)
{
    m_capsule = capsule;
    updateGeometry();
    update();
}

void StripPill::setScale(double scale)
{
    m_scale = scale;
    updateGeometry();
    update();
}

// A capsule adds 6 points on either side of the text and has a set height of 20 points; plain text
// takes just its own width and line height. At scale 1, a text 17.6 wide asks for 30 by 20 as a
// capsule.
QSize StripPill::sizeHint() const
{
    const QFontMetricsF metrics(stripFont(kBranchPoints * m_scale));
    const double textWidth = metrics.horizontalAdvance(text());
    if (m_capsule)
        return QSize(px(textWidth + 12 * m_scale), px(20 * m_scale));
    return QSize(px(textWidth), px(metrics.height()));
}

void StripPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_capsule) {
        // Centred vertically at its own height even if the widget is taller. The corner radius
        // below is half that height, which makes the ends semicircles.
        const QRectF capsule(0, (height() - 20 * m_scale) / 2, width(), 20 * m_scale);
        painter.setPen(Qt::NoPen);
        QColor fill = pillColor(this);
        // A press makes the fill denser, from 0.22 to about 0.4 opacity; the minimum keeps the
        // value within range should the base fill become stronger.
        if (isDown())
            fill.setAlphaF(std::min(1.0f, fill.alphaF() * 1.8f));
        painter.setBrush(fill);
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
    painter.setFont(stripFont(kBranchPoints * m_scale));
    painter.setPen(labelColor(this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- RepoBranchLabel ----------------------------------------------------------------------------

RepoBranchLabel::RepoBranchLabel(QWidget* parent)
    : QAbstractButton(parent)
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
    // The two lines are painted by hand and never set as the button's text, so assistive tools
    // need the name spelled out.
    setAccessibleName(name + u' ' + branch);
    updateGeometry();
    update();
}

void RepoBranchLabel::setScale(double scale)
{
    m_scale = scale;
    updateGeometry();
    update();
}

// Each line is capped first, then the wider one decides. At scale 1, a name 90.3 wide over a
// branch 250 wide gives 200 + 8 = 208; over a branch 60 wide it gives 98.3, rounded up to 99.
QSize RepoBranchLabel::sizeHint() const
{
    const QFontMetricsF nameMetrics(stripFont(kNamePoints));
    const QFontMetricsF branchMetrics(stripFont(kBranchPoints * m_scale));
    const double maxWidth = kMaxLineWidth * m_scale;
    const double width = std::max(std::min(nameMetrics.horizontalAdvance(m_name), maxWidth),
                                  std::min(branchMetrics.horizontalAdvance(m_branch), maxWidth));
    const double height = nameMetrics.height() + branchMetrics.height() - kLineOverlap;
    // Four points of padding on either side; rounded up, so a line that fits is never cut short.
    return QSize(int(std::ceil(width + 8 * m_scale)), px(height));
}

void RepoBranchLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double padding = 4 * m_scale;
    // The counterpart of sizeHint(): a name 90.3 wide got 99 pixels, which leaves 91 here, so it
    // is drawn whole. Rounding to the nearest would have left 90 and cut it.
    const double available = std::min(width() - 2 * padding, kMaxLineWidth * m_scale);
    const QFont nameFont = stripFont(kNamePoints);
    const QFont branchFont = stripFont(kBranchPoints * m_scale);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF branchMetrics(branchFont);
    const double total = nameMetrics.height() + branchMetrics.height() - kLineOverlap;
    // The row fixes this widget's height, which can differ from the hint, so the pair of lines is
    // centred in whatever height there is.
    const double top = (height() - total) / 2;
    painter.setOpacity(isDown() ? 0.6 : 1.0);

    painter.setFont(nameFont);
    painter.setPen(secondaryColor(this));
    painter.drawText(QRectF(padding, top, available, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_name, Qt::ElideRight, available));
    painter.setFont(branchFont);
    // A warning wins over the secondary colour when both flags are set.
    painter.setPen(m_branchWarning ? warningColor(this) : m_branchSecondary ? secondaryColor(this) : labelColor(this));
    painter.drawText(QRectF(padding, top + nameMetrics.height() - kLineOverlap, available, branchMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, branchMetrics.elidedText(m_branch, Qt::ElideRight, available));
}

// ---- GitOperationBadge --------------------------------------------------------------------------

GitOperationBadge::GitOperationBadge(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("operationBadge"));
    setFocusPolicy(Qt::NoFocus);
    // Twelve steps of 80 ms make one turn in just under a second.
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
    // Must happen here: setStatus() returns early for a status equal to the initial one and would
    // leave the badge showing.
    hide();
}

void GitOperationBadge::setStatus(const GitOperationStatus& status)
{
    // GitStripRow::apply() passes the status on every refresh, so an unchanged one must cost
    // nothing and leave the spinner alone.
    if (m_status == status)
        return;
    m_status = status;
    setToolTip(status.text());
    setAccessibleName(status.text());
    setVisible(status.phase != GitOperationStatus::Phase::idle);
    // The show and hide events do not cover a change from running to succeeded or failed, where
    // the badge stays visible; this call stops the timer then.
    updateSpinner();
    update();
}

void GitOperationBadge::setScale(double scale)
{
    m_scale = scale;
    // sizeHint() reads m_scale, so the scale has to be stored first.
    setFixedSize(sizeHint());
    update();
}

QSize GitOperationBadge::sizeHint() const
{
    return QSize(px(22 * m_scale), px(26 * m_scale));
}

// Show and hide events also arrive when the row or window around the badge is shown or hidden,
// without any setStatus() call, and the timer has to follow those too.
void GitOperationBadge::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    updateSpinner();
}

void GitOperationBadge::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    updateSpinner();
}

void GitOperationBadge::updateSpinner()
{
    const bool spinning = m_status.phase == GitOperationStatus::Phase::running && isVisible();
    // Starting an active QTimer restarts its interval, so repeated calls would hold back the next
    // tick; the check makes this method harmless to call at any time.
    if (spinning && !m_spin.isActive())
        m_spin.start();
    else if (!spinning)
        m_spin.stop();
}

void GitOperationBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = 16 * m_scale;
    const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
    switch (m_status.phase) {
    case GitOperationStatus::Phase::idle:
        return;
    case GitOperationStatus::Phase::running: {
        // With the origin at the centre, each 30-degree rotation turns the next spoke about it,
        // and twelve of them close the circle.
        painter.translate(target.center());
        QColor color = labelColor(this);
        for (int i = 0; i < 12; ++i) {
            // Opacity climbs from 0.15 to 1 around the circle, and m_step moves the starting
            // point. At step 0 spoke 11 is the brightest; at step 1 it is spoke 0, since (0 - 1 +
            // 12) % 12 = 11. Adding 12 keeps the remainder from going negative.
            color.setAlphaF(0.15f + 0.85f * float(((i - m_step + 12) % 12) / 11.0));
            painter.setPen(QPen(color, 1.6 * m_scale, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, side * 0.22), QPointF(0, side * 0.45));
            painter.rotate(30);
        }
        return;
    }
    case GitOperationStatus::Phase::succeeded: {
        const QPixmap mark = platform::symbolPixmap(QStringLiteral("checkmark.circle.fill"), px(side), labelColor(this),
                                                    devicePixelRatioF());
        painter.drawPixmap(target.toRect(), mark);
        return;
    }
    case GitOperationStatus::Phase::failed: {
        const QPixmap mark = platform::symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), px(side),
                                                    warningColor(this), devicePixelRatioF());
        painter.drawPixmap(target.toRect(), mark);
        return;
    }
    }
}

QWidget* makeGap(QWidget* parent)
{
    auto* gap = new QWidget(parent);
    // Mouse events pass through to the widget behind, so a gap is not a dead spot in the row.
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    return gap;
}

void setGapWidth(QWidget* gap, int width)
{
    gap->setFixedSize(std::max(0, width), 1);
}

// ---- GitStripRow --------------------------------------------------------------------------------

namespace {

// Style defaults for margins and spacing are removed because the row's distances come from gap
// widgets and from the parts' own frames.
QHBoxLayout* tightRow(QWidget* widget)
{
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

} // namespace

GitStripRow::GitStripRow(settings::WidgetSettingsStore& store, bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent)
{
    QHBoxLayout* row = tightRow(this);
    m_appCell = new GitToolMenuBarAppIconCell(store, configureMenuBarPreview, this);
    m_repo = new RepoBranchLabel(this);
    m_repo->setObjectName(QStringLiteral("repoButton"));

    m_changed = new QWidget(this);
    m_changed->setObjectName(QStringLiteral("changedCount"));
    // The attribute covers the children as well, so the symbol and the count inside, though
    // buttons by class, take no clicks.
    m_changed->setAttribute(Qt::WA_TransparentForMouseEvents);
    QHBoxLayout* changedRow = tightRow(m_changed);
    m_changedSymbol = new StripGlyph(QStringLiteral("arrow.left.arrow.right"), m_changed);
    m_changedText = new StripPill(m_changed);
    changedRow->addWidget(m_changedSymbol, 0, Qt::AlignVCenter);
    changedRow->addWidget(m_changedText, 0, Qt::AlignVCenter);

    m_stage = new StripGlyph(QStringLiteral("plus.circle"), this);
    m_stage->setObjectName(QStringLiteral("stageButton"));
    m_gap2 = makeGap(this);
    m_commit = new StripGlyph(QStringLiteral("checkmark.circle"), this);
    m_commit->setObjectName(QStringLiteral("commitButton"));
    m_gap4 = makeGap(this);

    // A container of its own lets the counts, capsules and their gap be hidden together, whatever
    // their own visibility.
    m_remote = new QWidget(this);
    QHBoxLayout* remoteRow = tightRow(m_remote);
    m_aheadBehind = new StripPill(m_remote);
    m_aheadBehind->setObjectName(QStringLiteral("aheadBehind"));
    m_aheadBehind->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_push = new StripPill(m_remote);
    m_push->setObjectName(QStringLiteral("pushButton"));
    m_push->setCapsule(true);
    m_gap5 = makeGap(m_remote);
    m_pull = new StripPill(m_remote);
    m_pull->setObjectName(QStringLiteral("pullButton"));
    m_pull->setCapsule(true);
    // List order is the order on screen; the casts give the braced list one element type.
    for (QWidget* part : {static_cast<QWidget*>(m_aheadBehind), static_cast<QWidget*>(m_push), m_gap5,
                          static_cast<QWidget*>(m_pull)})
        remoteRow->addWidget(part, 0, Qt::AlignVCenter);

    m_fetch = new StripGlyph(QStringLiteral("arrow.clockwise.circle.fill"), this);
    m_fetch->setObjectName(QStringLiteral("fetchButton"));
    m_operation = new GitOperationBadge(this);
    for (QWidget* part : {static_cast<QWidget*>(m_appCell), static_cast<QWidget*>(m_repo), m_changed,
                          static_cast<QWidget*>(m_stage), m_gap2, static_cast<QWidget*>(m_commit), m_gap4, m_remote,
                          static_cast<QWidget*>(m_fetch), static_cast<QWidget*>(m_operation)})
        row->addWidget(part, 0, Qt::AlignVCenter);
}

// Overwrites everything from the state, hidden parts included, so it can be called repeatedly and
// nothing is left over from the previous state. Hidden parts take no room in the layout.
void GitStripRow::apply(const State& state)
{
    const double s = state.scale;
    m_appCell->setScale(s);
    m_appCell->setApp(state.appPath, state.appName, state.onLaunchApp);
    m_appCell->setVisible(state.showAppCell);

    m_repo->setScale(s);
    m_repo->setLines(state.name, state.branch, state.branchSecondary, state.branchWarning);
    m_repo->setFixedHeight(px(26 * s));

    m_changedSymbol->setMetrics(10 * s, QSize(px(12 * s), px(26 * s)));
    m_changedText->setScale(s);
    m_changedText->setText(QString::number(state.changedCount));
    m_changed->setVisible(state.showChanged);

    for (StripGlyph* glyph : {m_stage, m_commit})
        glyph->setMetrics(20 * s, QSize(px(23 * s), px(26 * s)));
    m_stage->setVisible(state.showStage);
    setGapWidth(m_gap2, px(2 * s));
    // The gap belongs between the two symbols; with only one of them shown it would be stray
    // space.
    m_gap2->setVisible(state.showStage && state.showCommit);
    m_commit->setVisible(state.showCommit);
    setGapWidth(m_gap4, px(4 * s));
    m_gap4->setVisible(state.showRemoteGap);

    const QString ahead = QString::number(state.ahead);
    const QString behind = QString::number(state.behind);
    m_aheadBehind->setScale(s);
    m_aheadBehind->setText(QStringLiteral("\u2191") + ahead + QStringLiteral(" \u2193") + behind);
    // The plain counts and the two capsules exclude each other. Both are filled in each time, and
    // a zero is written out: 2 ahead and 0 behind reads "↑2 ↓0".
    m_aheadBehind->setVisible(!state.pushPull);
    for (StripPill* pill : {m_push, m_pull})
        pill->setScale(s);
    m_push->setText(QStringLiteral("\u2191") + ahead);
    m_pull->setText(QStringLiteral("\u2193") + behind);
    setGapWidth(m_gap5, px(5 * s));
    for (QWidget* part : {static_cast<QWidget*>(m_push), m_gap5, static_cast<QWidget*>(m_pull)})
        part->setVisible(state.pushPull);
    m_remote->setVisible(state.showRemote);

    // A leading margin of 2 points before the 26-point square.
    m_fetch->setMetrics(20 * s, QSize(px(28 * s), px(26 * s)));
    m_fetch->setContentsMargins(px(2 * s), 0, 0, 0);
    m_fetch->setVisible(state.showFetch);
    m_operation->setScale(s);
    m_operation->setStatus(state.operation);

    setFixedHeight(px(26 * s));
    // Comes last because the row's width follows from the texts, sizes and visibility set above;
    // the call after it tells an enclosing layout that the hint has changed.
    adjustSize();
    updateGeometry();
}

} // namespace tessarine::widgets::git
