/*
 * Shows one memo as a row with its length, its age and buttons to play, reveal and delete it. The
 * row keeps only the memo's id and passes it to the manager with each action; the playing state
 * comes back through playingMemoIdChanged to refresh(). Length and age are turned into text once,
 * in the constructor, so newer values need a new row.
 */
#include "widgets/media/VoiceMemoRow.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/SymbolButton.h"
#include "strip/SymbolView.h"
#include "strip/TextStyle.h"
#include "widgets/media/MediaViewKit.h"
#include "widgets/media/VoiceMemoManager.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::media {

// The sign of the difference picks "ago" or "in", its size picks the unit. Division drops the
// remainder, so 7199 seconds gives "1 hr. ago", and a date five seconds ahead gives "in 5 sec.".
QString voiceMemoRelativeDate(const QDateTime& date, const QDateTime& now)
{
    // secsTo compares both times in UTC, so their zones may differ. It returns 0 if either is
    // invalid, which reads as "0 sec. ago".
    const qint64 seconds = date.secsTo(now);
    const qint64 magnitude = std::llabs(seconds);
    auto phrase = [&](qint64 count, const QString& unit) {
        return seconds >= 0 ? QStringLiteral("%1 %2 ago").arg(count).arg(unit)
                            : QStringLiteral("in %1 %2").arg(count).arg(unit);
    };
    if (magnitude < 60)
        return phrase(magnitude, QStringLiteral("sec."));
    if (magnitude < 3600)
        return phrase(magnitude / 60, QStringLiteral("min."));
    if (magnitude < 86400)
        return phrase(magnitude / 3600, QStringLiteral("hr."));
    const qint64 days = magnitude / 86400;
    if (days < 7)
        return phrase(days, days == 1 ? QStringLiteral("day") : QStringLiteral("days"));
    if (days < 30)
        return phrase(days / 7, QStringLiteral("wk."));
    // A month counts as 30 days and a year as 365, so 364 days still gives "12 mo. ago" and 365
    // gives "1 yr. ago".
    if (days < 365)
        return phrase(days / 30, QStringLiteral("mo."));
    return phrase(days / 365, QStringLiteral("yr."));
}

VoiceMemoRow::VoiceMemoRow(VoiceMemoManager& manager, const QUuid& id, double durationSeconds,
                           const QDateTime& createdAt, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_id(id)
{
    setObjectName(QStringLiteral("voiceMemoRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_play = new strip::SymbolButton(QStringLiteral("play.fill"), 15, this);
    m_play->setObjectName(QStringLiteral("voiceMemoPlay"));
    m_play->setFixedSize(28, 28);
    row->addWidget(m_play);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* duration = new QLabel(formatVoiceMemoDuration(durationSeconds), this);
    duration->setTextFormat(Qt::PlainText);
    duration->setObjectName(QStringLiteral("voiceMemoDuration"));
    duration->setFont(monospacedDigits(strip::textStyleFont(strip::TextStyle::body, QFont::Medium)));
    auto* age = new QLabel(voiceMemoRelativeDate(createdAt, QDateTime::currentDateTimeUtc()), this);
    age->setTextFormat(Qt::PlainText);
    age->setObjectName(QStringLiteral("voiceMemoAge"));
    age->setFont(strip::textStyleFont(strip::TextStyle::subheadline));
    makeSecondary(age);
    text->addWidget(duration);
    text->addWidget(age);
    row->addLayout(text, 1);
    auto* reveal = new strip::SymbolButton(QStringLiteral("folder"), 13, this);
    reveal->setObjectName(QStringLiteral("voiceMemoReveal"));
    reveal->setToolTip(QStringLiteral("Show in Files"));
    reveal->setColor(strip::secondaryColor(palette()));
    auto* remove = new strip::SymbolButton(QStringLiteral("trash"), 13, this);
    remove->setObjectName(QStringLiteral("voiceMemoDelete"));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setColor(strip::secondaryColor(palette()));
    row->addWidget(reveal);
    row->addWidget(remove);

    connect(m_play, &QAbstractButton::clicked, &m_manager, [this] { m_manager.togglePlayback(m_id); });
    connect(reveal, &QAbstractButton::clicked, &m_manager, [this] { m_manager.revealInFinder(m_id); });
    // Queued: deleting rebuilds the list, this row included.
    connect(remove, &QAbstractButton::clicked, &m_manager, [this] {
        // The inner lambda copies the manager pointer and the id and leaves out the row, which may
        // be gone by the time the call runs.
        QMetaObject::invokeMethod(
            &m_manager, [manager = &m_manager, id = m_id] { manager->deleteMemo(id); }, Qt::QueuedConnection);
    });
    connect(&m_manager, &VoiceMemoManager::playingMemoIdChanged, this, &VoiceMemoRow::refresh);
    refresh();
}

// Each row hears every change of the playing memo, so when playback moves from one memo to
// another, the old row returns to the play symbol and the new one gets the stop symbol.
void VoiceMemoRow::refresh()
{
    const bool playing = m_manager.playingMemoId() == m_id;
    m_play->setSymbol(playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"));
    m_play->setToolTip(playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
}

// Fill and border are faint tints of the text colour, read at each paint so that they follow the
// palette.
void VoiceMemoRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.06f);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.08f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // A 1-pixel pen is centred on its path, so the half-pixel inset puts the border on whole
    // pixels inside the widget: at a width of 200 the path runs from 0.5 to 199.5 and the stroke
    // covers 0 to 200.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace tessarine::widgets::media

#include "moc_VoiceMemoRow.cpp"
