/*
 * Builds the strip settings page and keeps it in step with the settings store and the separator
 * settings. The constructor makes the sections top to bottom and connects each segment group to
 * its setter, while the offset rows write their property by name. Changes come back through
 * property watchers: refresh() checks the segments that match the stored values and shows or hides
 * the rows that depend on them, and an offset row redraws itself. The update notice has its own
 * path, from the status manager through refreshUpdateNotice(), and stays hidden when there is no
 * status manager.
 */
#include "configure/SeparatorSettingsView.h"

#include "configure/ConfigureAppearance.h"

#include "platform/words/PlainText.h"
#include "settings/FormControls.h"

#include "feed/AppStatusManager.h"
#include "settings/WidgetIconView.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::configure {

using settings::SeparatorStyle;
using settings::TessarineBarPosition;
using settings::TessarineStripAppearance;

namespace {

// Drops the fraction instead of rounding, so 7.9 reads "7 pt" and -0.5 reads "0 pt".
QString points(double value)
{
    return QString::number(static_cast<qint64>(std::trunc(value))) + QStringLiteral(" pt");
}

} // namespace

// Rounding comes after the multiplication because the product can land just under the whole
// number: 1.15 * 100 gives 114.99999999999999, which truncation would show as 114% and rounding
// shows as "115%".
QString SeparatorSettingsView::scaleText(double scale)
{
    return QString::number(static_cast<qint64>(std::round(scale * 100))) + QStringLiteral("%");
}

// Rows and groups that refresh() touches are stored in members as they are made. It uses them
// without null checks, so it may run only after all the sections exist. The stores are captured by
// reference in the connections and must outlive the page.
SeparatorSettingsView::SeparatorSettingsView(ConfigureServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    auto& store = services.store;
    auto& separators = services.widgetSettings;
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    // Update notice.
    m_updateSection = settings::makeSection(QString(), this);
    m_updateSection->setObjectName(QStringLiteral("updateNotice"));
    {
        auto* row = new QWidget(m_updateSection);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setSpacing(12);
        auto* icon = new QLabel(row);
        settings::showSymbol(icon, QStringLiteral("arrow.down.circle"), 28, QColor(0, 122, 255));
        rowLayout->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_updateTitle = new QLabel(row);
        m_updateTitle->setObjectName(QStringLiteral("updateTitle"));
        // The version text comes from the feed, so it is shown literally; automatic detection
        // could take markup in it for rich text.
        m_updateTitle->setTextFormat(Qt::PlainText);
        QFont bold = m_updateTitle->font();
        bold.setWeight(QFont::DemiBold);
        m_updateTitle->setFont(bold);
        m_updateSubtitle = settings::makeSecondaryText(QString(), row);
        m_updateSubtitle->setObjectName(QStringLiteral("updateSubtitle"));
        texts->addWidget(m_updateTitle);
        texts->addWidget(m_updateSubtitle);
        rowLayout->addLayout(texts);
        rowLayout->addStretch(1);
        settings::addRow(m_updateSection, row);
        auto* button = new QPushButton(QStringLiteral("Update"), m_updateSection);
        button->setObjectName(QStringLiteral("updateButton"));
        // The button exists even without a status manager, hence the check at the time of the
        // click.
        connect(button, &QPushButton::clicked, this, [this] {
            if (m_services.appStatus)
                m_services.appStatus->openUpdateDownload();
        });
        settings::addRow(m_updateSection, button);
    }
    layout->addWidget(m_updateSection);
    // Without a status manager nothing is connected, and the call at the end of the constructor
    // leaves the notice hidden.
    if (services.appStatus) {
        connect(services.appStatus, &feed::AppStatusManager::latestVersionFromFeedChanged, this,
                &SeparatorSettingsView::refreshUpdateNotice);
    }

    auto* separatorSection = settings::makeSection(QStringLiteral("Separators"), this);
    settings::addRow(separatorSection, settings::makeToggle(QStringLiteral("Show separators between widgets"),
                                                            &separators, "separatorsEnabled"));
    // The titles' order fixes the button ids: 0 is the line and 1 the bullet, both in the click
    // handler below and in refresh().
    m_separatorStyleRow = makeSegments(QStringLiteral("separatorStyle"),
                                       {QStringLiteral("Line"), QStringLiteral("Bullet (•)")}, &m_separatorStyle);
    // This writer is connected before the refresh() connection near the end of the constructor. Qt
    // runs slots in connection order, so the new value is stored before it is read back. The same
    // holds for the strip style and the position.
    connect(m_separatorStyle, &QButtonGroup::idClicked, this, [&separators](int id) {
        separators.setSeparatorStyle(id == 0 ? SeparatorStyle::line : SeparatorStyle::bullet);
    });
    settings::addRow(separatorSection, m_separatorStyleRow);
    layout->addWidget(separatorSection);

    auto* layoutSection = settings::makeSection(QStringLiteral("Layout"), this);
    settings::addRow(layoutSection, settings::makeSliderRow(QStringLiteral("Spacing"), &separators, "widgetSpacing", 2,
                                                            16, 2, 120, points, 36));
    layout->addWidget(layoutSection);

    auto* appearance = settings::makeSection(QStringLiteral("Appearance"), this);
    // The ids index kAllTessarineStripAppearances, here and in refresh(), so these titles must
    // stay in the order of that array. A reordered title would select another style than the one
    // it names.
    auto* styleRow =
        makeSegments(QStringLiteral("tessarineStripAppearance"),
                     {QStringLiteral("Minimal"), QStringLiteral("Dock"), QStringLiteral("Notch")}, &m_stripStyle);
    styleRow->setToolTip(QStringLiteral("Choose a mutually-exclusive strip style. Dock and Notch can’t be combined."));
    connect(m_stripStyle, &QButtonGroup::idClicked, this, [&store](int id) {
        store.setTessarineStripAppearance(settings::kAllTessarineStripAppearances[static_cast<size_t>(id)]);
    });
    settings::addRow(appearance, styleRow);
    m_dockPaddingRow = settings::makeSliderRow(QStringLiteral("Dock padding"), &store, "tessarineDockPadding", 0, 24, 1,
                                               160, points, 36);
    m_dockPaddingRow->setToolTip(
        QStringLiteral("Space between the glass edge and your widgets (at 1× scale; grows with Scale)."));
    settings::addRow(appearance, m_dockPaddingRow);
    m_showBackground = settings::makeToggle(QStringLiteral("Show background"), &store, "tessarineShowBackground");
    m_useSystem =
        settings::makeToggle(QStringLiteral("Match desktop (light/dark)"), &store, "tessarineBackgroundUseSystem");
    m_colorRow =
        settings::makeColorWellRow(QStringLiteral("Background color"), &store, "tessarineBackgroundColor", true);
    m_perWidget = settings::makeToggle(QStringLiteral("Per widget"), &store, "tessarineBackgroundPerWidget");
    m_cornerRadiusRow = settings::makeSliderRow(QStringLiteral("Background corner radius"), &store,
                                                "tessarineBackgroundCornerRadius", 0, 20, 1, 160, points, 36);
    // These rows are members because refresh() hides each by its own rule; the toggle below
    // depends on nothing and needs no member.
    for (QWidget* row : {m_showBackground, m_useSystem, m_colorRow, m_perWidget, m_cornerRadiusRow})
        settings::addRow(appearance, row);
    settings::addRow(appearance,
                     settings::makeToggle(QStringLiteral("Magnify on hover"), &store, "tessarineWidgetMagnifyOnHover"));
    layout->addWidget(appearance);

    auto* behavior = settings::makeSection(QStringLiteral("Behavior"), this);
    settings::addRow(behavior, settings::makeToggle(QStringLiteral("Auto hide"), &store, "tessarineAutoHide"));
    layout->addWidget(behavior);

    auto* transform = settings::makeSection(QStringLiteral("Transform"), this);
    auto* positionRow = makeSegments(QStringLiteral("tessarineBarPosition"),
                                     {QStringLiteral("Top"), QStringLiteral("Bottom")}, &m_position);
    // A click writes only top or bottom, so it also replaces a left or right position that the
    // store held.
    connect(m_position, &QButtonGroup::idClicked, this, [&store](int id) {
        store.setTessarineBarPosition(id == 0 ? TessarineBarPosition::top : TessarineBarPosition::bottom);
    });
    settings::addRow(transform, positionRow);
    // The size is read once, while the page is built, and sets the reach of both offset sliders; a
    // later change of screen does not alter their ranges. With the fallback, X runs from -1920 to
    // 1920 and Y from -1080 to 1080.
    const QSize screen = services.screenSize().value_or(QSize(1920, 1080));
    settings::addRow(transform,
                     makeOffsetRow(QStringLiteral("Offset X"), "tessarineOffsetX", screen.width(),
                                   QStringLiteral("Along-edge shift: Top/Bottom move right; Left/Right move up.")));
    settings::addRow(
        transform,
        makeOffsetRow(
            QStringLiteral("Offset Y"), "tessarineOffsetY", screen.height(),
            QStringLiteral("Inset from the anchor edge: Top/Bottom move down; Left/Right move into the screen.")));
    settings::addRow(transform, settings::makeSliderRow(QStringLiteral("Scale"), &store, "tessarineMenuBarScale", 1, 3,
                                                        0.25, 160, &SeparatorSettingsView::scaleText, 44));
    layout->addWidget(transform);
    // Takes up spare height, so the sections stay together at the top.
    layout->addStretch(1);

    // A click on a segment whose value the store keeps (or turns back) must still show the stored one.
    for (QButtonGroup* group : {m_separatorStyle, m_stripStyle, m_position})
        connect(group, &QButtonGroup::idClicked, this, [this] { refresh(); });
    // These two lists name the properties that refresh() reads. A new condition there needs its
    // property here too, or the page goes stale when the value changes elsewhere.
    for (const char* property : {"tessarineStripAppearance", "tessarineShowBackground", "tessarineBackgroundUseSystem",
                                 "tessarineBarPosition"})
        settings::watchProperty(&store, property, this, [this] { refresh(); });
    for (const char* property : {"separatorsEnabled", "separatorStyle"})
        settings::watchProperty(&separators, property, this, [this] { refresh(); });
    // The watchers report changes only, so the first state has to be drawn by hand.
    refresh();
    refreshUpdateNotice();
}

// Makes a label followed by one checkable button per title, and hands the button group back
// through `group`, which must not be null. A button's id is its index in `titles`. Since the group
// is not exclusive, a click toggles just the clicked button: going from Minimal to Dock leaves
// both checked until refresh() unchecks Minimal, and clicking the checked one unchecks it until
// refresh() restores it. Setting the checks from code does not emit idClicked, so this does not
// loop.
QWidget* SeparatorSettingsView::makeSegments(const QString& objectName, const QStringList& titles, QButtonGroup** group)
{
    auto* row = new QWidget(this);
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(0);
    // The label follows from the object name: any name other than tessarineBarPosition gets
    // "Style".
    layout->addWidget(new QLabel(objectName == QLatin1String("tessarineBarPosition") ? QStringLiteral("Position")
                                                                                     : QStringLiteral("Style"),
                                 row));
    layout->addStretch(1);
    *group = new QButtonGroup(row);
    (*group)->setExclusive(false); // an unselected state must be showable (left and right positions)
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new SegmentButton(titles[i], row);
        // Gives each button a name of its own, such as "separatorStyle:Line".
        button->setObjectName(objectName + QLatin1Char(':') + titles[i]);
        button->setCheckable(true);
        (*group)->addButton(button, i);
        layout->addWidget(button);
    }
    return row;
}

// Ties a slider and a text field to one numeric property of the store. Neither sets the other
// directly: each writes the store, and `show` then puts the stored value into both. The lambdas
// keep the `property` pointer itself, so it must stay valid as long as the row; the callers pass
// string literals.
QWidget* SeparatorSettingsView::makeOffsetRow(const QString& label, const char* property, int extent,
                                              const QString& toolTip)
{
    auto& store = m_services.store;
    auto* row = new QWidget(this);
    row->setToolTip(platform::plainToolTip(toolTip));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    auto* title = new QLabel(label, row);
    title->setTextFormat(Qt::PlainText);
    title->setFixedWidth(62);
    layout->addWidget(title);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(QString::fromLatin1(property) + QStringLiteral(".slider"));
    // Offsets go both ways from zero, as far as the full extent given.
    slider->setRange(-extent, extent);
    layout->addWidget(slider, 1);
    auto* field = new QLineEdit(row);
    field->setObjectName(QString::fromLatin1(property));
    field->setFixedWidth(64);
    field->setAlignment(Qt::AlignRight);
    layout->addWidget(field);
    layout->addWidget(settings::makeSecondaryText(QStringLiteral("pt"), row));
    // The slider and the field set one offset: both are heard by the row's words.
    settings::nameAfterLabel(slider, title);
    settings::nameAfterLabel(field, title, QStringLiteral("pt"));

    // Copies the stored value into both controls. The blocker keeps setValue() from emitting
    // valueChanged, which would write the slider's whole number back: a stored 12.6 puts the
    // slider at 13, and the store would then be overwritten with 13.
    auto show = [&store, property, slider, field] {
        const double value = store.property(property).toDouble();
        const QSignalBlocker blocker(slider);
        slider->setValue(static_cast<int>(std::lround(value)));
        field->setText(QLocale().toString(value, 'f', 0));
    };
    show();
    settings::watchProperty(&store, property, row, show);
    connect(slider, &QSlider::valueChanged, this,
            [&store, property](int value) { store.setProperty(property, static_cast<double>(value)); });
    // Runs on Enter or when the field loses focus, not at each keystroke. The text is read in the
    // user's locale first, matching how `show` writes it, then in the C locale, so a decimal point
    // can still work where the locale refuses it.
    connect(field, &QLineEdit::editingFinished, this, [&store, property, field, show] {
        bool ok = false;
        double value = QLocale().toDouble(field->text().trimmed(), &ok);
        if (!ok)
            value = QLocale::c().toDouble(field->text().trimmed(), &ok);
        // A successful parse is not enough, because "inf" and "nan" parse as numbers too. Refused
        // text leaves the store alone, and show() then replaces it with the stored value.
        if (ok && std::isfinite(value))
            store.setProperty(property, value);
        show(); // the store clamps to the screen; show what it kept
    });
    return row;
}

// Reads everything afresh and changes only the widgets, never the stores, so it can run after any
// change and any number of times. For example, with Notch, the background on and desktop matching
// off, the color and per-widget rows show while the corner radius row is hidden.
void SeparatorSettingsView::refresh()
{
    auto& store = m_services.store;
    auto& separators = m_services.widgetSettings;
    const TessarineStripAppearance style = store.tessarineStripAppearance();
    const bool dock = style == TessarineStripAppearance::dock;
    const bool notch = style == TessarineStripAppearance::notch;
    // Dock hides all the background rows, even if the background is switched on in the store. That
    // value is kept, so the rows return when another style is chosen.
    const bool background = !dock && store.tessarineShowBackground();

    m_separatorStyleRow->setVisible(separators.separatorsEnabled());
    m_separatorStyle->button(0)->setChecked(separators.separatorStyle() == SeparatorStyle::line);
    m_separatorStyle->button(1)->setChecked(separators.separatorStyle() == SeparatorStyle::bullet);
    // The count must equal the number of strip style titles, because button() returns null for an
    // unknown id.
    for (int i = 0; i < 3; ++i)
        m_stripStyle->button(i)->setChecked(settings::kAllTessarineStripAppearances[static_cast<size_t>(i)] == style);
    const TessarineBarPosition position = store.tessarineBarPosition();
    m_position->button(0)->setChecked(position == TessarineBarPosition::top);
    m_position->button(1)->setChecked(position == TessarineBarPosition::bottom);

    m_dockPaddingRow->setVisible(dock);
    // With Dock and a vertical position the row stays visible but greyed out.
    m_dockPaddingRow->setEnabled(!settings::isVertical(position));
    m_showBackground->setVisible(!dock);
    m_useSystem->setVisible(background);
    m_colorRow->setVisible(background && !store.tessarineBackgroundUseSystem());
    m_perWidget->setVisible(background);
    m_cornerRadiusRow->setVisible(background && !notch);
}

// Shows the notice only for a known, non-empty version that the status manager also counts as an
// update. When hidden, the old texts stay in the labels unseen, as both are set again before the
// next showing.
void SeparatorSettingsView::refreshUpdateNotice()
{
    const auto* status = m_services.appStatus;
    const std::optional<QString> latest = status ? status->latestVersionFromFeed() : std::nullopt;
    // The order matters: the null check and the optional's check must come before the uses to
    // their right.
    const bool show = status && latest && !latest->isEmpty() && status->isUpdateAvailable();
    m_updateSection->setVisible(show);
    if (!show)
        return;
    // A blank version would leave a gap in the sentence, so it reads "You’re on version 0."
    // instead.
    QString running = status->currentAppVersion().trimmed();
    if (running.isEmpty())
        running = QStringLiteral("0");
    m_updateTitle->setText(QStringLiteral("Update to Version ") + *latest);
    m_updateSubtitle->setText(QStringLiteral("You’re on version ") + running + QStringLiteral("."));
}

// Runs at every show, so reopening the page asks for the status again. A version announced later
// arrives through the signal connected in the constructor.
void SeparatorSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_services.appStatus)
        m_services.appStatus->refreshStatus(false);
}

} // namespace tessarine::configure

#include "moc_SeparatorSettingsView.cpp"
