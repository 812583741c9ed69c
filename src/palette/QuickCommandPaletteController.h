#pragma once

#include <QObject>

namespace tessarine::palette {

// The command palette's window. Until the palette itself exists there is nothing to show, so closing
// it does nothing.
class QuickCommandPaletteController : public QObject {
    Q_OBJECT
public:
    static QuickCommandPaletteController& shared();
    // Closes the palette if it is open; without the animation, at once.
    void dismiss(bool animated);
};

} // namespace tessarine::palette
