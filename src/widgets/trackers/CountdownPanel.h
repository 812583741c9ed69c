#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tessarine::widgets::trackers {

// The small floating window that counts down to the focus timer's next phase: a line of text and a
// Cancel button. The engine drives it through this interface; the program shows PhaseCountdownPanel.
class CountdownPanel {
public:
    virtual ~CountdownPanel() = default;

    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // Closes the panel as Cancel or the title bar's close button do: the close handler runs.
    virtual void close() = 0;

    // Runs each time the panel closes, whatever closed it.
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

protected:
    void runCloseHandler()
    {
        if (m_closeHandler)
            m_closeHandler();
    }

private:
    std::function<void()> m_closeHandler;
};

// Makes and shows a panel with its title and first line.
using CountdownPanelFactory = std::function<std::unique_ptr<CountdownPanel>(const QString& title, const QString& text)>;

} // namespace tessarine::widgets::trackers
