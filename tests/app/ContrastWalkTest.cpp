// Every text the program shows, found by walking the widget trees of the strip, the overflow shelf,
// the popovers the strip's controls open and the configure window's pages, read back from the pixels
// as drawn over what lies behind: light, dark and busy wallpapers where the strip lets them show
// through, in the light and the dark look. And a look switched while the configure window and a
// popover are open reaches every open window. The walks find what is there, so a new kind, page or
// label is read the day it joins.

#include "OneWidgetStrip.h"
#include "app/WidgetModules.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureAppearance.h"
#include "configure/ConfigureFixture.h"
#include "configure/FocusGroupAndWidgetListPanel.h"
#include "configure/MenuBarPreviewSection.h"
#include "configure/PreviewStrip.h"
#include "configure/SettingsView.h"
#include "configure/SettingsWindowController.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetIconView.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripNotifications.h"
#include "strip/StripPopover.h"
#include "support/ControlsInPlace.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QPaintEngine>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <set>

namespace tessarine::app {
namespace {

using configure::testing::contrastBetween;

constexpr double kTextContrast = 4.5;
// A symbol is not text: what a control shows needs 3:1.
constexpr double kSymbolContrast = 3.0;

// What the strip may stand on where the desktop shows through it.
struct Wallpaper {
    const char* name;
    QPixmap picture;
};

QList<Wallpaper> wallpapers()
{
    QPixmap busy(96, 96);
    {
        // Narrow bands of light, dark and saturated colours: every glyph stands on several of them.
        QPainter painter(&busy);
        const QList<QColor> bands{Qt::white,           QColor(20, 20, 20),   QColor(119, 119, 119),
                                  QColor(40, 90, 160), QColor(240, 170, 40), QColor(60, 160, 80),
                                  QColor(200, 40, 60)};
        for (int x = 0; x < busy.width(); x += 3)
            painter.fillRect(x, 0, 3, busy.height(), bands[(x / 3) % bands.size()]);
        for (int y = 0; y < busy.height(); y += 8)
            painter.fillRect(0, y, busy.width(), 2, bands[(y / 8 + 3) % bands.size()]);
    }
    QPixmap light(8, 8);
    light.fill(QColor(250, 250, 250));
    QPixmap dark(8, 8);
    dark.fill(QColor(8, 8, 10));
    return {{"light", light}, {"dark", dark}, {"busy", busy}};
}

// A device that draws nothing and notes the words drawn on it: what a widget's own painting writes,
// however it writes it (a label, a style's button text, a painter of its own).
class WordsSpy final : public QPaintDevice {
public:
    explicit WordsSpy(QSize size) : m_size(size) {}
    QStringList words() const { return m_engine.words; }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 96;
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override
        {
            if (!item.text().trimmed().isEmpty())
                words.append(item.text());
        }
        Type type() const override { return QPaintEngine::User; }
        QStringList words;
    };
    QSize m_size;
    mutable Engine m_engine;
};

// The words the widget's own painting writes (its children's not), joined.
QString shownText(QWidget* widget)
{
    WordsSpy spy(widget->size().expandedTo(QSize(1, 1)));
    widget->render(&spy, QPoint(), QRegion(), QWidget::RenderFlags());
    return spy.words().join(u' ');
}

// Every widget under `root` (itself included) whose own painting writes words and can be read: shown,
// enabled (a disabled control is exempt) and not wholly covered.
QList<QWidget*> shownTexts(QWidget* root)
{
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    QList<QWidget*> texts;
    for (QWidget* widget : all) {
        if (widget->isVisible() && widget->isEnabled() && !widget->visibleRegion().isEmpty()
            && !shownText(widget).trimmed().isEmpty())
            texts.append(widget);
    }
    return texts;
}

// Where the widget draws by itself, in its own coordinates: what shows of it, less its shown children.
QRegion ownRegion(const QWidget* widget)
{
    QRegion own = widget->visibleRegion();
    for (const QObject* object : widget->children()) {
        if (auto* child = qobject_cast<const QWidget*>(object); child && child->isVisible() && !child->isWindow())
            own -= child->geometry();
    }
    return own;
}

QRect areaInWindow(const QWidget* widget)
{
    const QRect local = widget->visibleRegion().boundingRect();
    return {widget->mapTo(widget->window(), local.topLeft()), local.size()};
}

QImage grabArea(QWidget* window, const QRect& area)
{
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// How a text reads, from its window's pixels: the colour its letters are drawn in, and the least
// contrast that colour has with anything behind them.
struct Reading {
    double ratio = 21;
    QColor ink;
    QColor behind;
};

// The commonest colour of a picture (what most of it stands on), and the one that stands out most.
Reading readByHistogram(const QImage& shown, const QRegion& own = {})
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (own.isEmpty() || own.contains(QPoint(x, y)))
                ++counts[shown.pixel(x, y)];
        }
    }
    Reading reading;
    if (counts.empty())
        return reading;
    reading.behind = QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first);
    double best = 0;
    for (const auto& [pixel, count] : counts) {
        if (const double ratio = contrastBetween(QColor(pixel), reading.behind); ratio > best) {
            best = ratio;
            reading.ink = QColor(pixel);
        }
    }
    reading.ratio = best;
    return reading;
}

QImage grabWithText(QWidget* widget, const QRect& area, const std::optional<QColor>& text)
{
    if (!text)
        return grabArea(widget->window(), area);
    const QPalette before = widget->palette();
    QPalette painted = before;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText,
              QPalette::BrightText, QPalette::HighlightedText, QPalette::Link, QPalette::LinkVisited})
            painted.setColor(group, role, *text);
    }
    // A view that draws its words into a picture of its own draws it again on the loop's next turn.
    const QPointer<QWidget> kept(widget);
    widget->setPalette(painted);
    QCoreApplication::processEvents();
    if (!kept)
        return {};
    const QImage image = grabArea(widget->window(), area);
    // Its own colours back, and the ones it took from its parent taken from there again.
    widget->setPalette(before);
    QCoreApplication::processEvents();
    return image;
}

int difference(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The widget is drawn as it is, with its palette's text colours made clear, and with them black and
// white. Where the black and the white drawings differ, the letters cover the pixel, by as much as
// they differ; the drawing without letters says what lies behind each pixel, a busy wallpaper's every
// band included. The text reads at the least contrast of a wholly covered pixel, as drawn, with what
// lies behind it. Text whose colour is not its palette's (a style sheet's), or a widget that draws its
// ground from its text colour, is read from its commonest colour and the one that stands out most.
Reading readText(QWidget* widget)
{
    const QRect area = areaInWindow(widget);
    // In the picture's coordinates.
    const QRegion own = ownRegion(widget).translated(-widget->visibleRegion().boundingRect().topLeft());
    if (own.isEmpty())
        return {};
    // Each drawing turns the event loop, where a view that builds its parts again (a listing come in)
    // may take this one away: a text gone is not read.
    const QPointer<QWidget> kept(widget);
    const QImage shown = grabWithText(widget, area, std::nullopt);
    const QImage without = kept ? grabWithText(widget, area, QColor(Qt::transparent)) : QImage();
    const QImage black = kept ? grabWithText(widget, area, QColor(Qt::black)) : QImage();
    const QImage white = kept ? grabWithText(widget, area, QColor(Qt::white)) : QImage();
    if (!kept)
        return {};
    if (without.size() != shown.size() || black.size() != shown.size() || white.size() != shown.size())
        return readByHistogram(shown, own);
    std::vector<double> coverage(size_t(shown.width()) * size_t(shown.height()), 0.0);
    double most = 0;
    int groundChanged = 0;
    int ownPixels = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (!own.contains(QPoint(x, y)))
                continue;
            ++ownPixels;
            const QRgb dark = black.pixel(x, y);
            const QRgb light = white.pixel(x, y);
            const double covered = std::clamp(
                (qRed(light) - qRed(dark) + qGreen(light) - qGreen(dark) + qBlue(light) - qBlue(dark)) / (3.0 * 255),
                0.0, 1.0);
            coverage[size_t(y) * size_t(shown.width()) + size_t(x)] = covered;
            most = std::max(most, covered);
            if (covered < 0.5 && difference(shown.pixel(x, y), without.pixel(x, y)) >= 24)
                ++groundChanged;
        }
    }
    // Letters' soft edges change a few pixels; a ground drawn from the text colour changes most of them.
    if (most < 0.3 || groundChanged * 10 > ownPixels * 3)
        return readByHistogram(shown, own);
    // A pixel the letters cover only in part is taken as wholly covered: its colour carried on from
    // what lies behind by the share the letters cover. The faintest of the well covered pixels, less
    // the odd one a rounded edge throws off, is what the text reads at.
    const double core = std::min(0.75, most - 0.05);
    std::vector<Reading> readings;
    int uncleared = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const double covered = coverage[size_t(y) * size_t(shown.width()) + size_t(x)];
            if (covered < core || !own.contains(QPoint(x, y)))
                continue;
            const QRgb drawn = shown.pixel(x, y);
            const QRgb ground = without.pixel(x, y);
            auto whole = [&](int a, int b) { return std::clamp(int(std::lround(b + (a - b) / covered)), 0, 255); };
            const QColor ink(whole(qRed(drawn), qRed(ground)), whole(qGreen(drawn), qGreen(ground)),
                             whole(qBlue(drawn), qBlue(ground)));
            const QColor behind(ground);
            if (difference(drawn, ground) < 24)
                ++uncleared;
            readings.push_back({contrastBetween(ink, behind), ink, behind});
        }
    }
    // A shade made from the text colour with a strength of its own (the ladder's secondary) keeps its
    // letters when the colour is made clear: the letters are then read against the commonest colour.
    if (readings.empty() || uncleared * 2 > int(readings.size()))
        return readByHistogram(shown, own);
    std::sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) { return a.ratio < b.ratio; });
    return readings[readings.size() / 20];
}

// A picture of an unreadable text under the build folder, for a person to look at.
void keepPicture(QWidget* widget)
{
    static int kept = 0;
    const QString name = QStringLiteral("contrast/text-%1-%2").arg(++kept).arg(widget->objectName());
    grabArea(widget->window(), areaInWindow(widget).adjusted(-4, -4, 4, 4)).save(testing::screenshotPath(name));
}

QString describe(QWidget* widget, const Reading& reading, double needed)
{
    QString text = shownText(widget).simplified();
    if (text.size() > 32)
        text = text.left(31) + QChar(0x2026);
    return QStringLiteral("%1 \"%2\" reads at %3:1 (%4 on %5), less than %6:1")
        .arg(testing::objectPath(widget), text)
        .arg(reading.ratio, 0, 'f', 2)
        .arg(reading.ink.name(), reading.behind.name())
        .arg(needed);
}

// Every text under `root` that reads at less than 4.5:1, one line each.
QStringList unreadableTexts(QWidget* root)
{
    QStringList faults;
    const QList<QWidget*> texts = shownTexts(root);
    for (const QPointer<QWidget> widget : texts) {
        if (!widget)
            continue;
        const Reading reading = readText(widget);
        if (widget && reading.ratio < kTextContrast) {
            faults << describe(widget, reading, kTextContrast);
            keepPicture(widget);
        }
    }
    return faults;
}

// Labels narrower than their words: the end of the text is cut off rather than elided.
QStringList cutOffLabels(QWidget* root)
{
    QStringList faults;
    for (QWidget* widget : shownTexts(root)) {
        auto* label = qobject_cast<QLabel*>(widget);
        if (!label || label->wordWrap())
            continue;
        const int needed = label->minimumSizeHint().width();
        if (label->width() + 1 < needed)
            faults << QStringLiteral("%1 \"%2\" is %3 wide, its words %4")
                          .arg(testing::objectPath(label), label->text())
                          .arg(label->width())
                          .arg(needed);
    }
    return faults;
}

// Symbols drawn in the text colour (a page's header symbol, the sidebar's rows), read as a control's
// picture is: against the commonest colour of their square.
QStringList unreadableSymbols(QWidget* root)
{
    QStringList faults;
    for (settings::WidgetIconView* icon : root->findChildren<settings::WidgetIconView*>()) {
        // A disabled control's symbol is exempt, as its words are.
        if (!icon->isVisible() || !icon->isEnabled() || icon->visibleRegion().isEmpty()
            || settings::WidgetIconView::kindOf(icon->icon()) != settings::WidgetIconView::Kind::Symbol)
            continue;
        const Reading reading = readByHistogram(grabArea(icon->window(), areaInWindow(icon)));
        if (reading.ratio < kSymbolContrast)
            faults << QStringLiteral("%1 symbol \"%2\" reads at %3:1 (%4 on %5), less than %6:1")
                          .arg(testing::objectPath(icon), icon->icon())
                          .arg(reading.ratio, 0, 'f', 2)
                          .arg(reading.ink.name(), reading.behind.name())
                          .arg(kSymbolContrast);
    }
    return faults;
}

QList<strip::StripPopover*> shownPopovers()
{
    QList<strip::StripPopover*> popovers;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* popover = qobject_cast<strip::StripPopover*>(window); popover && popover->isVisible())
            popovers.append(popover);
    }
    return popovers;
}

void closePopovers()
{
    for (strip::StripPopover* popover : shownPopovers())
        popover->close();
}

// The strip over every widget the catalogue holds, one focus group, on a screen of the given size.
class EveryWidgetSource : public OneWidgetSource {
public:
    using OneWidgetSource::OneWidgetSource;
    QStringList ids;
    strip::StripContentsInputs contentsInputs() const override
    {
        strip::StripContentsInputs in = OneWidgetSource::contentsInputs();
        in.focusGroups = {{QStringLiteral("fg"), ids}};
        return in;
    }
};

QStringList catalogueIds()
{
    QStringList ids;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue())
        ids << widget.id();
    return ids;
}

void putWallpaper(QWidget& backdrop, const QPixmap& picture)
{
    QPalette palette = backdrop.palette();
    palette.setBrush(QPalette::Window, QBrush(picture));
    backdrop.setPalette(palette);
    backdrop.setAutoFillBackground(true);
}

// Adds the faults not already noted (a sidebar read on every page says its fault once), each after
// where it was found.
void note(QStringList& faults, std::set<QString>& seen, const QString& where, const QStringList& found)
{
    for (const QString& fault : found) {
        if (seen.insert(fault).second)
            faults << where + QStringLiteral(": ") + fault;
    }
}

class ContrastWalkTest : public EveryWidgetTest {
protected:
    ~ContrastWalkTest() override { closePopovers(); }

    // Clicks each control on `item` that is shown, and reads the popovers a click opened; a click that
    // opened none is made again, as a user stops what it started.
    void readPopoversOf(QWidget* item, const QString& where, QStringList& faults, std::set<QString>& seen,
                        int& popovers)
    {
        testing::ModalCloser closer;
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton* button : item->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->isEnabled())
                buttons.append(button);
        }
        for (const QPointer<QAbstractButton>& button : buttons) {
            if (!button || !button->isVisible() || !button->isEnabled())
                continue;
            QWidget* window = button->window();
            const QPoint point(button->mapTo(window, QPoint(0, 0)) + button->rect().center());
            if (testing::buttonAt(window, point) != button)
                continue;
            testing::clickAt(window, point);
            settle();
            const QList<strip::StripPopover*> opened = shownPopovers();
            for (strip::StripPopover* popover : opened) {
                ++popovers;
                const QString name = where + QStringLiteral(" popover of ") + testing::objectPath(button);
                note(faults, seen, name, unreadableTexts(popover));
                note(faults, seen, name, unreadableSymbols(popover));
            }
            if (opened.isEmpty() && button && button->isVisible())
                testing::clickAt(window, point);
            closePopovers();
            settle();
        }
    }
};

// Each kind's item alone on a strip in each look, over each wallpaper; then the popovers its controls
// open. Every text must read at 4.5:1.
TEST_F(ContrastWalkTest, EveryTextOnTheStripAndInItsPopoversReadsInBothLooksOverAnyWallpaper)
{
    registerEveryWidget();
    const QString shots = QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/contrast");
    QDir().mkpath(shots);
    OneWidgetSource source(*store);
    QStringList faults;
    std::set<QString> seen;
    int texts = 0;
    int popovers = 0;
    for (const bool dark : {false, true}) {
        const QString look = QLatin1String(dark ? "dark" : "light");
        for (const QString& id : catalogueIds()) {
            source.id = id;
            ShownStrip strip(source, center, dark);
            QPointer<strip::MagnifiableItem> item = strip.view->itemForWidgetId(id);
            if (!item)
                continue;
            texts += int(shownTexts(item).size());
            for (const Wallpaper& wallpaper : wallpapers()) {
                putWallpaper(strip.backdrop, wallpaper.picture);
                const QString where =
                    QStringLiteral("%1 item, %2 look, %3 wallpaper").arg(id, look, QLatin1String(wallpaper.name));
                const QStringList found = unreadableTexts(item);
                note(faults, seen, where, found);
                if (!found.isEmpty())
                    strip.backdrop
                        .grab(QRect(item->mapTo(&strip.backdrop, QPoint(0, 0)), item->size()).adjusted(-8, -8, 8, 8))
                        .save(shots + QStringLiteral("/%1-%2-%3.png").arg(id, look, QLatin1String(wallpaper.name)));
            }
            note(faults, seen, id + QStringLiteral(" item, ") + look + QStringLiteral(" look"), cutOffLabels(item));
            readPopoversOf(item, id + QStringLiteral(", ") + look + QStringLiteral(" look,"), faults, seen, popovers);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_GE(texts, 15) << "the items' texts were found";
    EXPECT_GE(popovers, 10) << "the items' popovers were opened";
    std::cout << "read " << texts << " texts on the items and " << popovers << " popovers\n";
}

// Every kind on a strip too short for them: the ones behind the overflow item, in the shelf it opens,
// read there as on the strip, whole.
TEST_F(ContrastWalkTest, EveryTextInTheOverflowShelfReadsWholeInBothLooks)
{
    registerEveryWidget();
    EveryWidgetSource source(*store);
    source.ids = catalogueIds();
    QStringList faults;
    std::set<QString> seen;
    int shelved = 0;
    for (const bool dark : {false, true}) {
        const QString look = QLatin1String(dark ? "dark" : "light");
        ShownStrip strip(source, center, dark, QSize(640, 982));
        const QList<QWidget*> order = strip.view->keyboardOrder();
        ASSERT_FALSE(order.isEmpty());
        QWidget* more = order.last();
        ASSERT_EQ(more->objectName(), QStringLiteral("stripOverflowItem")) << "every kind fit on the strip";
        testing::clickAt(&strip.backdrop, more->mapTo(&strip.backdrop, more->rect().center()));
        settle();
        const QList<strip::StripPopover*> opened = shownPopovers();
        ASSERT_EQ(opened.size(), 1) << "the overflow item opened no shelf";
        strip::StripPopover* shelf = opened.first();
        shelved += int(shelf->findChildren<strip::MagnifiableItem*>().size());
        testing::saveScreenshot(*shelf, QStringLiteral("contrast/overflow-shelf-") + look);
        const QString where = QStringLiteral("overflow shelf, ") + look + QStringLiteral(" look");
        note(faults, seen, where, unreadableTexts(shelf));
        note(faults, seen, where, cutOffLabels(shelf));
        closePopovers();
        settle();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_GE(shelved, 10) << "the shelf held the items that did not fit";
}

class ConfigureWalk : public ContrastWalkTest {
protected:
    std::unique_ptr<configure::SettingsWindowController> makeController()
    {
        return std::make_unique<configure::SettingsWindowController>(
            *services, std::make_unique<configure::AppearanceResolver>(clock, [this] { return style; }),
            [] { return std::optional<QRect>(QRect(0, 0, 1440, 875)); });
    }

    void open(const QString& id)
    {
        center.post(strip::tessarineOpenSettings, nullptr, {{strip::kConfigureWidgetIdKey, id}});
        ASSERT_TRUE(tessarine::testing::waitUntil([this] {
            settle();
            return controller && controller->window() && controller->window()->isVisible()
                   && controller->settingsView()->preview()->strip()->isBuilt();
        }));
    }

    QVariant style;
    std::unique_ptr<configure::SettingsWindowController> controller;
};

// Each page the sidebar offers (its rows and its buttons, found in the window), in each look.
TEST_F(ConfigureWalk, EveryTextOnEveryConfigurePageReadsInBothLooks)
{
    registerEveryWidget();
    QStringList faults;
    std::set<QString> seen;
    int pages = 0;
    for (const bool dark : {false, true}) {
        const QString look = QLatin1String(dark ? "dark" : "light");
        style = QLatin1String(dark ? "Dark" : "Light");
        controller = makeController();
        open(catalogueIds().first());
        configure::SettingsView* view = controller->settingsView();
        QWidget* window = controller->window();
        QListWidget* list = view->sidebar()->widgetList();
        auto readPage = [&](const QString& page) {
            ++pages;
            const QString where =
                QStringLiteral("configure page ") + page + QStringLiteral(", ") + look + QStringLiteral(" look");
            note(faults, seen, where, unreadableTexts(window));
            note(faults, seen, where, unreadableSymbols(window));
        };
        for (int row = 0; row < list->count(); ++row) {
            list->setCurrentRow(row);
            settle();
            readPage(list->item(row)->data(Qt::UserRole).toString());
        }
        for (QPushButton* button : view->sidebar()->findChildren<QPushButton*>()) {
            if (!button->isVisible() || button->isCheckable())
                continue;
            button->click();
            settle();
            readPage(button->objectName());
        }
        window->close();
        settle();
        controller.reset();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_GE(pages, 2 * 30) << "the sidebar's pages were walked";
}

// The window a look applies to is drawn in it: light windows in the light look and dark ones in the
// dark look, read from its commonest colour.
bool drawnInLook(QWidget* widget, bool dark)
{
    const Reading reading = readByHistogram(grabArea(widget->window(), areaInWindow(widget)));
    return (reading.behind.lightness() < 128) == dark;
}

// The configure window open on the Habits page, the strip and a popover open on it; the desktop turns
// to the other look (the application's palette, as the program sets it, and the strip told). Every
// window then open, found among the application's windows, reads in the new look, its symbols and any
// strip preview it holds included.
TEST_F(ConfigureWalk, ALookSwitchedLiveReachesEveryOpenWindow)
{
    registerEveryWidget();
    const QPalette original = QApplication::palette();
    EveryWidgetSource source(*store);
    source.ids = {QStringLiteral("habits"), QStringLiteral("calendar"), QStringLiteral("jira"),
                  QStringLiteral("slack")};
    store->setTessarineMenuBarScale(1.0);
    for (const bool toDark : {true, false}) {
        const QString look = QLatin1String(toDark ? "dark" : "light");
        SCOPED_TRACE("to the " + look.toStdString() + " look");
        style = QLatin1String(toDark ? "Light" : "Dark");
        QApplication::setPalette(configure::AppearanceResolver::paletteFor(toDark ? configure::ColorScheme::light
                                                                                  : configure::ColorScheme::dark));
        controller = makeController();
        open(QStringLiteral("habits"));
        ShownStrip strip(source, center, !toDark);
        putWallpaper(strip.backdrop, wallpapers().at(2).picture);
        int opened = 0;
        for (strip::MagnifiableItem* item : strip.view->items()) {
            // A press that opens nothing may rebuild the item's controls (a habit marked done): a button it
            // took away is passed.
            const QList<QAbstractButton*> found = item->findChildren<QAbstractButton*>();
            const QList<QPointer<QAbstractButton>> buttons(found.cbegin(), found.cend());
            for (const QPointer<QAbstractButton>& button : buttons) {
                if (!opened && button && button->isVisible() && button->isEnabled()) {
                    testing::clickAt(&strip.backdrop, button->mapTo(&strip.backdrop, button->rect().center()));
                    settle();
                    opened = int(shownPopovers().size());
                }
            }
        }
        ASSERT_GT(opened, 0) << "no control on the strip opened a popover";

        style = QLatin1String(toDark ? "Dark" : "Light");
        QApplication::setPalette(configure::AppearanceResolver::paletteFor(toDark ? configure::ColorScheme::dark
                                                                                  : configure::ColorScheme::light));
        strip.view->setDarkAppearance(toDark);
        QStringList faults;
        const bool taken = tessarine::testing::waitUntil(
            [&] {
                settle();
                faults.clear();
                std::set<QString> seen;
                int windows = 0;
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (!window->isVisible() || window->inherits("QMenu") || window->inherits("QToolTip"))
                        continue;
                    ++windows;
                    const QString where = testing::objectPath(window);
                    note(faults, seen, where, unreadableTexts(window));
                    note(faults, seen, where, unreadableSymbols(window));
                    for (configure::PreviewStrip* preview : window->findChildren<configure::PreviewStrip*>()) {
                        if (preview->isVisible() && !drawnInLook(preview->parentWidget(), toDark))
                            faults << where + QStringLiteral(": the strip preview is drawn in the other look");
                    }
                }
                if (windows < 3)
                    faults << QStringLiteral("only %1 windows open").arg(windows);
                return faults.isEmpty();
            },
            10000);
        EXPECT_TRUE(taken) << faults.join(u'\n').toStdString();
        if (!taken)
            testing::saveScreenshot(*controller->window(), QStringLiteral("contrast/live-switch-to-") + look);
        closePopovers();
        controller->window()->close();
        settle();
        controller.reset();
    }
    QApplication::setPalette(original);
}

} // namespace
} // namespace tessarine::app
