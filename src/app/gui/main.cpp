/*
 * Starts the graphical application by parsing the command line with Qt. Each --port value and at
 * most one project file go into the main window's options, and the window is then shown and the
 * event loop runs until it quits.
 */
#include "ui/guarded.h"
#include "ui/main_window.h"

#include <QCommandLineParser>

#include <iostream>

int main(int argc, char** argv) {
    brevanti::TBrevantiApplication app(argc, argv);
    QApplication::setApplicationName("Brevanti");
    QApplication::setOrganizationName("Brevanti");

    QCommandLineParser parser;
    parser.setApplicationDescription("Sets up wireless lighting controls over an ESP3 USB gateway.");
    parser.addHelpOption();
    QCommandLineOption port("port", "Adds a serial port to the gateway search (repeatable).", "PATH");
    parser.addOption(port);
    parser.addPositionalArgument("PROJECT.bpf", "A project file to open.", "[PROJECT.bpf]");
    // process answers --help itself and exits, and it also exits on an unknown option.
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    // More than one positional file is refused with status 2 before any window is built.
    if (files.size() > 1) {
        std::cerr << "usage: brevanti [--port PATH]... [PROJECT.bpf]\n";
        return 2;
    }

    brevanti::TMainWindowOptions options;
    for (const QString& path : parser.values(port))
        options.Ports.push_back(path.toStdString());
    if (!files.isEmpty())
        options.ProjectFile = files.first().toStdString();
    brevanti::TfrmBrevantiMain window(std::move(options));
    window.show();
    return QApplication::exec();
}
