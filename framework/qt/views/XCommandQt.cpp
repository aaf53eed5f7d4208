// The toolkit side of commands.
#include "qt/views/XCommandQt.h"

#include <QCoreApplication>
#include <QWidget>

#include "qt/views/XQtAppGlue.h"

void TranslatedLabel(XCommand* command, QString& out) {
    if (!command) {
        // Cleared so that a caller reusing out does not keep the previous command's label.
        out.clear();
        return;
    }
    XString text;
    command->TranslatedLabel(text, &TranslateMainMenu);
    out = QString::fromUtf8(text.CStr());
}

XToggleWidgetCommand::XToggleWidgetCommand(QWidget* widget, const char* label)
    : fWidget(widget), fLabel(label ? label : "") {}

void XToggleWidgetCommand::Execute(XMessage*) {
    // The QPointer turns null when the widget is destroyed; the command then does nothing instead
    // of reaching a dead widget.
    if (!fWidget) return;
    if (fWidget->isVisible())
        fWidget->hide();
    else
        fWidget->show();
}

bool XToggleWidgetCommand::IsChecked() {
    return fWidget && fWidget->isVisible();
}
