#include "palette/QuickCommandPaletteController.h"

namespace tessarine::palette {

QuickCommandPaletteController& QuickCommandPaletteController::shared()
{
    static QuickCommandPaletteController instance;
    return instance;
}

void QuickCommandPaletteController::dismiss(bool animated)
{
    Q_UNUSED(animated);
}

} // namespace tessarine::palette
