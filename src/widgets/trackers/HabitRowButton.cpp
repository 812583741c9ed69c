/*
 * Shows one habit as a button: three labels in a row over a faint rounded fill that paintEvent
 * draws. The habit and its done state are set at construction and have no setter, so a changed
 * habit needs a new button. The two symbols are pixmaps with their colours fixed in them, which is
 * why they are rendered at construction and again when the palette changes.
 */
#include "widgets/trackers/HabitRowButton.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ElidedLabel.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

HabitRowButton::HabitRowButton(const Habit& habit, bool done, QWidget* parent)
    : QAbstractButton(parent), m_habit(habit), m_done(done)
{
    setObjectName(QStringLiteral("habitRow"));
    setAccessibleName(habit.name);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(10);
    m_check = new QLabel(this);
    m_icon = new QLabel(this);
    m_icon->setFixedWidth(20);
    m_icon->setAlignment(Qt::AlignCenter);
    // A long name ends in an ellipsis instead of being cut at the row's edge.
    m_name = new strip::ElidedLabel(habit.name, 1, this);
    QFont font = textStyleFont(TextStyle::subheadline);
    font.setStrikeOut(done);
    m_name->setFont(font);
    // A palette role, unlike the symbol pixmaps, follows a palette change without a refresh.
    if (done)
        m_name->setForegroundRole(QPalette::PlaceholderText);
    // Presses on a label pass through to the button beneath, so the whole row is clickable.
    for (QLabel* label : {m_check, m_icon, m_name})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_check, 0, Qt::AlignVCenter);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_name, 1, Qt::AlignVCenter);
    // Last, because it fills the tick and icon labels created above.
    refreshSymbols();
}

void HabitRowButton::refreshSymbols()
{
    const int checkSide = QFontMetrics(textStyleFont(TextStyle::title2)).height() - 6;
    const QColor green(QStringLiteral("#34C759"));
    m_check->setPixmap(
        platform::symbolPixmap(m_done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), checkSide,
                               m_done ? green : shadeColor(palette(), Shade::secondary), devicePixelRatioF()));
    const int iconSide = QFontMetrics(textStyleFont(TextStyle::subheadline)).height();
    m_icon->setPixmap(
        platform::symbolPixmap(m_habit.icon, iconSide, shadeColor(palette(), Shade::secondary), devicePixelRatioF()));
}

QSize HabitRowButton::sizeHint() const
{
    return layout()->sizeHint();
}

void HabitRowButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // The pixmaps still hold the old palette's colours at this point.
    if (event->type() == QEvent::PaletteChange)
        refreshSymbols();
}

void HabitRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    // A thin wash of the text colour suits light and dark palettes alike; done rows are fainter.
    // The labels are child widgets and so are painted on top of it.
    fill.setAlphaF(m_done ? 0.04 : 0.06);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, fill);
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitRowButton.cpp"
