/*
 * Creates the preset buttons shared by the popover and the full view, leaving the meaning of a
 * click to the caller.
 */
#include "widgets/trackers/TimerPresets.h"

#include "strip/FlowLayout.h"
#include "widgets/trackers/TimerManager.h"

#include <QPushButton>

namespace tessarine::widgets::trackers {

QList<QPushButton*> addTimerPresetButtons(strip::FlowLayout* flow, QWidget* parent,
                                          const std::function<void(qint64)>& picked)
{
    QList<QPushButton*> buttons;
    for (qint64 minutes : TimerManager::timerPresetMinutes) {
        auto* button = new QPushButton(QString::number(minutes) + u'm', parent);
        // Holds the bare number, so the 25-minute button is labelled "25m" and named "preset:25".
        button->setObjectName(QStringLiteral("preset:") + QString::number(minutes));
        // The style's minimum push-button width would make nine short labels take three rows of two.
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
        button->setFixedSize(textWidth + 20, button->sizeHint().height());
        // `picked` is captured by value, because the caller's function object may be a temporary
        // that ends with this call.
        QObject::connect(button, &QPushButton::clicked, button, [picked, minutes] { picked(minutes); });
        flow->addWidget(button);
        buttons.append(button);
    }
    return buttons;
}

} // namespace tessarine::widgets::trackers
