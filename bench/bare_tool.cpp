// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of bench_tool_start: the least a Qt Core command-line tool
// does before its work, a QCoreApplication and a parsed command line.
#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion("1.0");
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("command", "what to do");
    parser.process(app);
    return 0;
}
