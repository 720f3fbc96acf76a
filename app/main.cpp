#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    // Every statement of level DEBUG or above goes to standard error as a bare line.
    OStreamAppender cerrAppender(std::wcerr, L"cerr", false);
    cerrAppender.setThreshold(LogLevel::DEBUG);
    cerrAppender.setHeader(false);
    Logger::addGlobalAppender(cerrAppender);
    rootLogger.setThreshold(LogLevel::DEBUG);

    logDebug << "Started Vantrel" << std::flush;

    QApplication app(argc, argv);
    QObject::connect(&app, SIGNAL(lastWindowClosed()), &app, SLOT(quit()));

    return 0;
}
