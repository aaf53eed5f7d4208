// The toolkit side of commands: translated labels and the command that shows or hides a
// top-level widget.
#pragma once

#include <QPointer>
#include <QString>

#include "core/XCommand.h"

class QWidget;

// The command's Label() translated through Qt with the context "MainMenu".
void TranslatedLabel(XCommand* command, QString& out);

// Shows the widget when it is hidden and hides it when it is visible. Owns its label, not
// the widget (a widget that goes away leaves the command without one).
class XToggleWidgetCommand : public XCommand {
public:
    XToggleWidgetCommand(QWidget* widget, const char* label);

    void Execute(XMessage* message) override;
    const char* Label() override { return fLabel.CStr(); }
    bool CanExecute(XMessage*) override { return true; }
    // Whether the widget is visible; false without a widget.
    bool IsChecked() override;

    QWidget* Widget() const { return fWidget; }

private:
    QPointer<QWidget> fWidget;
    XString fLabel;
};
