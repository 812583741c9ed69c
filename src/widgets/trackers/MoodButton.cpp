/*
 * A tile that paints its own rounded background and leaves the icon and the name to child widgets.
 * The selected state shows in three places: showSelection() recolours the icon and the name, and
 * paintEvent() picks the strength of the background. What a click does is left to whoever connects
 * to the button.
 */
#include "widgets/trackers/MoodButton.h"

#include "platform/words/PlainText.h"
#include "strip/FlowLayout.h"
#include "strip/PopoverAnchor.h"
#include "widgets/trackers/MoodIconView.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

MoodButton::MoodButton(const Mood& mood, bool isSelected, double scale, QWidget* parent)
    : QAbstractButton(parent), m_mood(mood), m_selected(isSelected)
{
    setObjectName(QStringLiteral("moodButton"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(platform::plainToolTip(mood.name));
    setAccessibleName(mood.name);
    setFixedWidth(70);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(6);
    m_icon = new MoodIconView(mood, QSize(24, 24), scale, this);
    m_name = new QLabel(mood.name, this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAlignment(Qt::AlignHCenter);
    m_name->setFont(textStyleFont(TextStyle::caption));
    // Mouse events pass through the label, so a click on the name reaches the button.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Elided after the font is set, since the text's width depends on it. A limit of 66 leaves 2
    // pixels free on each side of the 70 wide tile; the accessible name keeps the full name.
    m_name->setText(m_name->fontMetrics().elidedText(mood.name, Qt::ElideRight, 66));
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addWidget(m_name);
    showSelection();
}

void MoodButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    showSelection();
    // showSelection() does not touch the tile's background, so a repaint is asked for here.
    update();
}

void MoodButton::showSelection()
{
    m_icon->setTint(m_selected ? palette().color(QPalette::Highlight) : QColor());
    QPalette names = m_name->palette();
    names.setColor(QPalette::WindowText,
                   m_selected ? palette().color(QPalette::Highlight) : shadeColor(palette(), Shade::secondary));
    m_name->setPalette(names);
}

void MoodButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(m_selected ? 0.12 : 0.06);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, fill);
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodButton.cpp"
