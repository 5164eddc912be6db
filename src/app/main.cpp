#include "app/COndrelApp.h"
#include "platform/QtUi.h"
#include "resources/BundledIcons.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(programIcon());
    QtUi ui;
    Ui::install(&ui);
    int status = 1;
    if (theApp.initInstance(QApplication::arguments().mid(1)))
        status = QApplication::exec();
    theApp.exitInstance();
    Ui::install(nullptr);
    return status;
}
