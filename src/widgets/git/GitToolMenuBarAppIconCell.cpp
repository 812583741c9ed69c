/*
 * Draws the Git app's icon as a circle that grows on hover and bounces on a click, and runs the
 * callback it was given. Hover and click handlers only change flags and then ask targetScale where
 * the icon should go; animateTo moves m_iconScale there and each step triggers a repaint. A null
 * icon switches the whole cell off: nothing is painted, the mouse passes through and launch
 * returns at once.
 */
#include "widgets/git/GitToolMenuBarAppIconCell.h"

#include "platform/words/PlainText.h"
#include "platform/workspace/DesktopEntry.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PictureCache.h"
#include "widgets/git/GitSettings.h"

#include <QEasingCurve>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace tessarine::widgets::git {

namespace {
constexpr int kBounceMs = 250;
constexpr int kHoverMs = 150;
} // namespace

QIcon gitToolAppIcon(const QString& path)
{
    if (platform::hasDesktopFileExtension(path))
        return strip::entryIcon(path, strip::genericApplicationIcon());
    return QFileIconProvider().icon(QFileInfo(path));
}

GitToolMenuBarAppIconCell::GitToolMenuBarAppIconCell(settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                                                     QWidget* parent)
    : QAbstractButton(parent), m_store(store), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("gitAppCell"));
    strip::repaintWhenPicturesArrive(this);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Open app"));
    m_animation = new QVariantAnimation(this);
    // The animation is the one writer of m_iconScale after construction, so paintEvent and
    // iconScale() agree at any moment.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_iconScale = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &GitToolMenuBarAppIconCell::launch);
    setScale(1);
}

void GitToolMenuBarAppIconCell::setApp(const std::optional<QString>& appPath, const std::optional<QString>& appName,
                                       std::function<void()> onLaunch)
{
    // A path alone is not enough: with the setting off, the icon stays null and the cell goes
    // inert.
    m_icon = appPath && gitSettings::usesTool.get(m_store) ? gitToolAppIcon(*appPath) : QIcon();
    m_onLaunch = std::move(onLaunch);
    const QString said = appName ? QStringLiteral("Open ") + *appName : QStringLiteral("Open app");
    setToolTip(platform::plainToolTip(said));
    // The words themselves: the tool tip may be them framed as markup.
    setAccessibleName(said);
    // Without an icon the cell only keeps its place.
    setAttribute(Qt::WA_TransparentForMouseEvents, m_icon.isNull());
    update();
}

void GitToolMenuBarAppIconCell::setScale(double scale)
{
    // The scale must be stored before the size is fixed, because sizeHint computes from it.
    m_scale = scale;
    setFixedSize(sizeHint());
    update();
}

QSize GitToolMenuBarAppIconCell::sizeHint() const
{
    const int side = std::max(1, int(std::lround(26 * m_scale)));
    return QSize(side, side);
}

bool GitToolMenuBarAppIconCell::magnifiesOnHover() const
{
    return m_store.appLauncherMagnifyOnHover();
}

double GitToolMenuBarAppIconCell::targetScale() const
{
    // A bounce outranks hovering, so entering or leaving in the middle of one still aims at 1.2.
    // When it ends, the icon settles at 1.15 if the pointer is there and magnifying is on, else at
    // 1.
    if (m_bouncing)
        return 1.2;
    if (m_hovered && magnifiesOnHover())
        return 1.15;
    return 1.0;
}

void GitToolMenuBarAppIconCell::animateTo(double target, int durationMs, bool spring)
{
    m_animation->stop();
    // Starting from the scale reached so far keeps an interrupted animation from jumping. The
    // OutBack curve overshoots its end value, so a bounce briefly passes 1.2.
    m_animation->setStartValue(m_iconScale);
    m_animation->setEndValue(target);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(spring ? QEasingCurve(QEasingCurve::OutBack) : QEasingCurve(QEasingCurve::InOutQuad));
    m_animation->start();
}

void GitToolMenuBarAppIconCell::launch()
{
    // Ignoring the mouse does not stop a click made from code or by assistive technology, so the
    // icon is checked here too.
    if (m_icon.isNull())
        return;
    m_bouncing = true;
    ++m_bounces;
    animateTo(targetScale(), kBounceMs, true);
    if (m_onLaunch)
        m_onLaunch();
    // Each click ends its own bounce after its own pause.
    QTimer::singleShot(kBounceMs, this, [this] {
        // With clicks at 0 and 100 ms, the timer at 250 ms lowers the count from 2 to 1 and leaves
        // the icon large; the one at 350 ms reaches 0 and lets it shrink.
        if (--m_bounces > 0)
            return;
        m_bouncing = false;
        animateTo(targetScale(), kBounceMs, true);
    });
}

void GitToolMenuBarAppIconCell::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    animateTo(targetScale(), kHoverMs, false);
}

void GitToolMenuBarAppIconCell::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    animateTo(targetScale(), kHoverMs, false);
}

void GitToolMenuBarAppIconCell::paintEvent(QPaintEvent*)
{
    if (m_icon.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    // The origin is already at the centre, so the icon grows evenly, and the clip set below grows
    // with it: 20 points become 23 at 1.15.
    painter.translate(centre);
    painter.scale(m_iconScale, m_iconScale);
    // The icon fills 34 points, shrunk to 0.7 about its centre and cut to a circle 20 points across.
    const double circle = 20 * m_scale;
    QPainterPath clip;
    clip.addEllipse(QPointF(0, 0), circle / 2, circle / 2);
    painter.setClipPath(clip);
    const double side = 34 * m_scale * 0.7;
    // At scale 1 the side is 23.8, so a 24-pixel pixmap is requested, times the device pixel
    // ratio. Whatever size comes back is stretched to the exact square, which is wider than the
    // circle and fills it.
    const QPixmap pixmap = m_icon.pixmap(QSize(int(std::ceil(side)), int(std::ceil(side))), devicePixelRatioF());
    painter.drawPixmap(QRectF(-side / 2, -side / 2, side, side), pixmap, QRectF(pixmap.rect()));
}

} // namespace tessarine::widgets::git

#include "moc_GitToolMenuBarAppIconCell.cpp"
