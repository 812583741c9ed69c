/*
 * Shows the feed notice as a symbol button and, after a click, as a popover with headline, detail
 * and buttons. Changes in status, notices and settings lead to refresh(), which redraws and
 * resizes the symbol and, while the popover is open, has the anchor update it. The anchor gets its
 * content from makePopoverContent(), whose callbacks lead back into the button to open the link or
 * dismiss the notice. Clicks, the closing callback and refresh() share m_showPopover, which has to
 * be set before updatePopover() passes it on. The last widget is a plain explanatory page.
 */
#include "feed/FeedNoticesViews.h"

#include "feed/AppNoticesController.h"
#include "feed/AppStatusManager.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "platform/workspace/DesktopOpener.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::feed {

namespace {

constexpr int kPadding = 14;
constexpr int kRowSpacing = 12;
// QColor needs no application object, so these can be built at load time; the fonts do need one
// and are made on demand by scaledFont().
const QColor kAccent = QColor::fromRgbF(162.0f / 255.0f, 0.0f, 1.0f);
const QColor kPrimaryText(255, 255, 255);
const QColor kSecondaryText(235, 235, 245, 153);

// Keeps the application's own family and replaces just size and weight, so the text follows the
// desktop's font.
QFont scaledFont(double pointSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QString colorCss(const QColor& color)
{
    // Red, green and blue go in as 0 to 255 but alpha as a fraction: the secondary text's 153 of
    // 255 becomes 0.6.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

} // namespace

// --- StripNoticePopoverContent ------------------------------------------------------------------

StripNoticePopoverContent::StripNoticePopoverContent(const FeedNoticeContent& content, std::function<void()> onPrimary,
                                                     std::function<void()> onCloseForToday, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stripNoticePopoverContent"));
    // The fixed width is what lets sizeHint() work out the height of the wrapped labels.
    setFixedWidth(kWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kRowSpacing);

    // The headline leaves room at its trailing side for "Close", which sits over it at the top.
    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    m_headline = new QLabel(header);
    m_headline->setObjectName(QStringLiteral("headline"));
    m_headline->setTextFormat(Qt::PlainText); // feed text is never markup
    m_headline->setWordWrap(true);
    m_headline->setFont(scaledFont(13, QFont::DemiBold));
    m_headline->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(kPrimaryText)));
    // The stretch gives the headline what the fixed "Close" leaves: 300 less two paddings of 14 is
    // 272, less 52 is 220 pixels for wrapping.
    headerLayout->addWidget(m_headline, 1, Qt::AlignTop);
    m_close = new QPushButton(QString::fromLatin1(FeedNoticeContent::kCloseTitle), header);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setFlat(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFont(scaledFont(11, QFont::Normal));
    // The headline's trailing room, which "Close" occupies at the top.
    m_close->setFixedWidth(52);
    m_close->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; border: none; background: transparent; padding: 0; text-align: right; }")
            .arg(colorCss(kSecondaryText)));
    headerLayout->addWidget(m_close, 0, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(header);

    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->setFont(scaledFont(11, QFont::Normal));
    m_detail->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(kSecondaryText)));
    layout->addWidget(m_detail);

    m_primary = new QPushButton(this);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    m_primary->setCursor(Qt::PointingHandCursor);
    m_primary->setFont(scaledFont(12, QFont::DemiBold));
    m_primary->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 6px;"
                       " padding: 9px 0; }")
            .arg(colorCss(kAccent)));
    layout->addWidget(m_primary);
    // Takes up spare height when the popover is higher than the notice, so the rows stay together
    // at the top.
    layout->addStretch(1);

    // Each connection holds its own copy of the callback, and an empty one makes the click do
    // nothing instead of throwing.
    connect(m_close, &QPushButton::clicked, this, [onCloseForToday] {
        if (onCloseForToday)
            onCloseForToday();
    });
    connect(m_primary, &QPushButton::clicked, this, [onPrimary] {
        if (onPrimary)
            onPrimary();
    });
    // Has to come last, because it writes through the labels and the button created above.
    setContent(content);
}

QSize StripNoticePopoverContent::sizeHint() const
{
    const QLayout* box = layout();
    if (!box)
        return QWidget::sizeHint();
    // Wrapped labels need more height the narrower they are, so the layout is asked for the height
    // at kWidth; its plain size hint could assume another line breaking.
    const int height = box->hasHeightForWidth() ? box->totalHeightForWidth(kWidth) : box->totalSizeHint().height();
    return {kWidth, height};
}

// Replaces texts and visibility but not the callbacks. A hidden detail or button takes no room in
// the layout, so sizeHint() gets smaller with it.
void StripNoticePopoverContent::setContent(const FeedNoticeContent& content)
{
    m_headline->setText(content.headline);
    m_detail->setText(content.detail);
    m_detail->setVisible(!content.detail.isEmpty());
    m_primary->setText(content.primaryTitle.value_or(QString()));
    m_primary->setVisible(content.primaryTitle.has_value());
}

// --- FeedNoticesMenuBarView ---------------------------------------------------------------------

FeedNoticesMenuBarView::FeedNoticesMenuBarView(settings::WidgetSettingsStore& store, AppStatusManager& appStatus,
                                               AppNoticesController& notices, bool configureMenuBarPreview,
                                               OpenUrl openUrl, QWidget* parent)
    : QToolButton(parent)
    , m_store(store)
    , m_appStatus(appStatus)
    , m_notices(notices)
    , m_configureMenuBarPreview(configureMenuBarPreview)
    , m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("feedNoticesMenuBarView"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(platform::plainToolTip(QString::fromLatin1(FeedNoticeContent::kHelpText)));
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    // Both ends of the range have the same width, so only the height can vary, from 80 to 480.
    m_anchor = new strip::PopoverAnchor(
        this,
        strip::PopoverAnchor::Options{
            QSize(StripNoticePopoverContent::kWidth, 200), true, true,
            strip::PopoverSizeRange{QSize(StripNoticePopoverContent::kWidth, StripNoticePopoverContent::kLeastHeight),
                                    QSize(StripNoticePopoverContent::kWidth, StripNoticePopoverContent::kMostHeight)}});
    // A click sets the flag and never toggles it, so clicking again while it is set changes
    // nothing. In the configure window's preview clicks are ignored.
    connect(this, &QToolButton::clicked, this, [this] {
        if (!m_configureMenuBarPreview)
            setShowPopover(true);
    });
    // The four signals share one slot that rereads everything it needs, so it doesn't matter which
    // comes first or whether several come together.
    connect(&m_appStatus, &AppStatusManager::latestVersionFromFeedChanged, this, &FeedNoticesMenuBarView::refresh);
    connect(&m_appStatus, &AppStatusManager::activeStripNewsChanged, this, &FeedNoticesMenuBarView::refresh);
    connect(&m_notices, &AppNoticesController::feedRevisionChanged, this, &FeedNoticesMenuBarView::refresh);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &FeedNoticesMenuBarView::refresh);
    // Gives the button its symbol and size before any signal has arrived.
    refresh();
}

FeedNoticesMenuBarView::~FeedNoticesMenuBarView()
{
    // The popover's callbacks hold a plain pointer to this view, so the popover must not outlive
    // it.
    if (strip::StripPopover* popover = m_anchor->popover())
        delete popover;
}

double FeedNoticesMenuBarView::symbolPointSize() const
{
    return FeedNoticeContent::symbolPointSize(m_store.tessarineMenuBarScale(), m_configureMenuBarPreview);
}

// Built anew from the status on every call; the popover's texts and the primary button's link both
// come from here.
FeedNoticeContent FeedNoticesMenuBarView::currentContent() const
{
    return FeedNoticeContent::make(m_appStatus.feedNoticePresentation(), m_appStatus);
}

QSize FeedNoticesMenuBarView::sizeHint() const
{
    // Rounded up so that a fractional scale does not clip the symbol: at scale 1.1, 18.7 points
    // become 19. refresh() uses the same sum, and the two have to agree.
    const int side = static_cast<int>(std::ceil(symbolPointSize()));
    return {side, side};
}

void FeedNoticesMenuBarView::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    // The symbol is drawn in the palette's text colour, so without this it would keep the old
    // colour after a change of theme.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

// Reads the presentation, scale and palette again and applies them together. Icon size and widget
// size use the same side, so the symbol fills the button.
void FeedNoticesMenuBarView::refresh()
{
    m_symbolName = FeedNoticeContent::symbolName(m_appStatus.feedNoticePresentation());
    const int side = static_cast<int>(std::ceil(symbolPointSize()));
    const QColor label = palette().color(QPalette::WindowText);
    platform::setSymbolIcon(this, m_symbolName, side, label, devicePixelRatioF());
    setIconSize({side, side});
    setFixedSize(side, side);
    updateGeometry();
    // An open popover shows the new notice in place.
    if (m_showPopover)
        updatePopover();
}

void FeedNoticesMenuBarView::setShowPopover(bool show)
{
    // An unchanged flag stops here. refresh() therefore calls updatePopover() directly when the
    // notice changes while the popover stays open.
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

void FeedNoticesMenuBarView::updatePopover()
{
    // The first callback clears the flag directly, since going through setShowPopover() would call
    // the anchor again from within its own callback. The second builds the content when the anchor
    // asks for it.
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; }, [this] { return makePopoverContent(); });
}

// The returned widget has no parent, so the receiver has to take ownership of it.
QWidget* FeedNoticesMenuBarView::makePopoverContent()
{
    auto onPrimary = [this] {
        // Read at the click and not captured when the popover was built, so the link opened is the
        // one the feed gives now.
        const FeedNoticeContent content = currentContent();
        if (!content.link)
            return;
        // An opener given to the constructor takes the place of the desktop's handler.
        if (m_openUrl)
            m_openUrl(*content.link);
        else
            platform::openWithDesktopHandler(*content.link);
    };
    auto onCloseForToday = [this] {
        // "Close" does more than hide the popover: it first dismisses the feed for today, then
        // clears the flag through setShowPopover() so that the anchor learns of it.
        m_notices.dismissFeedForToday();
        setShowPopover(false);
    };
    return new StripNoticePopoverContent(currentContent(), onPrimary, onCloseForToday);
}

QWidget* FeedNoticesMenuBarView::popover() const
{
    return m_anchor->popover();
}

StripNoticePopoverContent* FeedNoticesMenuBarView::popoverContent() const
{
    strip::StripPopover* popover = m_anchor->popover();
    // Null with no popover, and also when the popover's content is of another type, because
    // qobject_cast then gives null.
    return popover ? qobject_cast<StripNoticePopoverContent*>(popover->content()) : nullptr;
}

// --- Placeholder ------------------------------------------------------------------------------------

FeedNoticesWidgetSettingsPlaceholder::FeedNoticesWidgetSettingsPlaceholder(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QString::fromLatin1(FeedNoticeContent::kSettingsPlaceholderText), this);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    QFont font = text->font();
    // A 10 point font becomes 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    text->setFont(font);
    QPalette palette = text->palette();
    QColor secondary = palette.color(QPalette::WindowText);
    // The palette's own text colour at 60 percent, unlike the popover's fixed white, suits light
    // and dark windows alike.
    secondary.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, secondary);
    text->setPalette(palette);
    layout->addWidget(text);
    layout->addStretch(1);
}

} // namespace tessarine::feed

#include "moc_FeedNoticesViews.cpp"
