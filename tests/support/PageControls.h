#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessarine::testing {

// A settings page's controls, found by object name and driven as the user drives them. A fixture that
// shows a page offscreen derives from this beside its own fixture and says which widget holds the page.
class PageControls {
public:
    virtual ~PageControls() = default;

protected:
    // The widget the page's controls are looked up in.
    virtual QWidget* pageRoot() const = 0;

    template <typename T>
    T* find(const QString& name) const
    {
        T* control = pageRoot()->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }

    // Types into a field and leaves it, which is when a page stores what was typed.
    void type(const QString& field, const QString& text) const
    {
        auto* edit = find<QLineEdit>(field);
        if (!edit)
            return;
        edit->setText(text);
        emit edit->editingFinished();
    }

    bool visible(const QString& name) const
    {
        auto* widget = pageRoot()->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(pageRoot());
    }
};

} // namespace tessarine::testing
