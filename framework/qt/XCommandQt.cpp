// The toolkit side of commands.
#include "qt/XCommandQt.h"

#include <QCoreApplication>
#include <QWidget>

void TranslatedLabel(XCommand* command, QString& out)
{
    if (!command) {
        out.clear();
        return;
    }
    // The label itself is the lookup key in the MainMenu context; Qt returns it unchanged when
    // there is no translation.
    out = QCoreApplication::translate("MainMenu", command->Label());
}

XToggleWidgetCommand::XToggleWidgetCommand(QWidget* widget, const char* label)
    : fWidget(widget), fLabel(label ? label : "")
{
}

void XToggleWidgetCommand::Execute(XMessage*)
{
    if (!fWidget)
        return;
    if (fWidget->isVisible())
        fWidget->hide();
    else
        fWidget->show();
}

bool XToggleWidgetCommand::IsChecked()
{
    // isVisible is also false while a parent is hidden, so the command then reads as unchecked.
    return fWidget && fWidget->isVisible();
}
