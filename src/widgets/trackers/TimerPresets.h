#pragma once

#include <QList>

#include <functional>

class QPushButton;
class QWidget;

namespace tessarine::widgets::trackers {

class FlowLayout;

// One compact bordered button per preset length ("1m" ... "60m"), in order, added to the flow; a click
// hands its minutes to `picked`.
QList<QPushButton*> addTimerPresetButtons(FlowLayout* flow, QWidget* parent, const std::function<void(qint64)>& picked);

} // namespace tessarine::widgets::trackers
