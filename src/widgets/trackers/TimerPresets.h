#pragma once

#include <QList>

#include <functional>

class QPushButton;
class QWidget;

namespace tessarine::strip {
class FlowLayout;
} // namespace tessarine::strip

namespace tessarine::widgets::trackers {

// One compact bordered button per preset length ("1m" ... "60m"), in order, added to the flow; a click
// hands its minutes to `picked`.
QList<QPushButton*> addTimerPresetButtons(strip::FlowLayout* flow, QWidget* parent,
                                          const std::function<void(qint64)>& picked);

} // namespace tessarine::widgets::trackers
