#pragma once

#include <QObject>
#include <QVariant>
#include <QWidget>

namespace tessarine::strip {

// A drop zone or share zone strip view publishes whether a drag with acceptable items hovers over it.
// The flag travels up to the nearest ancestor that listens for it (the strip's drop-target chrome),
// as a dynamic property, so that ancestor sees a QEvent::DynamicPropertyChange.
enum class DropTargetKind { dropzone, sharezone };

inline const char* dropTargetPropertyName(DropTargetKind kind)
{
    return kind == DropTargetKind::dropzone ? "dropzoneMenuBarDropTarget" : "shareZoneMenuBarDropTarget";
}

// Marks a widget as the listener for one kind of flag.
inline void listenForDropTarget(QWidget* listener, DropTargetKind kind)
{
    listener->setProperty("tessarineDropTargetListener", QVariant(static_cast<int>(kind)));
    listener->setProperty(dropTargetPropertyName(kind), false);
}

// Publishes the flag from a strip view (or any widget inside it).
inline void publishDropTarget(QWidget* view, DropTargetKind kind, bool targeted)
{
    QWidget* target = view;
    for (QWidget* w = view; w; w = w->parentWidget()) {
        const QVariant listener = w->property("tessarineDropTargetListener");
        if (listener.isValid() && listener.toInt() == static_cast<int>(kind)) {
            target = w;
            break;
        }
    }
    if (target->property(dropTargetPropertyName(kind)).toBool() != targeted
        || !target->property(dropTargetPropertyName(kind)).isValid())
        target->setProperty(dropTargetPropertyName(kind), targeted);
}

} // namespace tessarine::strip
