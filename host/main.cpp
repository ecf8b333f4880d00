// erp-host: stands in for the ERP application that loads the report module. It logs in, leaves the
// hand-over rows for the module, loads it, calls its three entry points in the ERP's order and runs
// the event loop while the module's windows are open.

#include "Automation.h"
#include "HostSession.h"
#include "ModuleLibrary.h"
#include "core/LocalTime.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <memory>

#ifndef ERP_MODULE_PATH
#define ERP_MODULE_PATH ""
#endif

namespace {

/// The module file: the option, else the one built beside this program's build tree.
QString modulePath(const QString &option)
{
    // A given path is returned unchecked; if it is wrong, ModuleLibrary throws when it tries to
    // load it.
    if (!option.isEmpty())
        return option;
    const QString built = QStringLiteral(ERP_MODULE_PATH);
    if (!built.isEmpty() && QFileInfo::exists(built))
        return built;
    // Relative to the program's own folder, not the working directory, and it needs the
    // QApplication to exist already.
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../module/libM51940_QT63051.so"));
}

void report(const char *what, const std::exception &e)
{
    std::fprintf(stderr, "erp-host: %s: %s\n", what, e.what());
}

} // namespace

int main(int argc, char *argv[])
{
    erp::nameSystemTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("erp-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Opens the sales summary by product line as the ERP does."));
    parser.addHelpOption();
    // name, description, value name (none: a switch), default value
    const struct
    {
        const char *name, *description, *valueName, *defaultValue;
    } options[] = {
        {"user", "Database login role (default: PGUSER).", "NAME", nullptr},
        {"host", "Server host or socket folder (default: PGHOST).", "HOST", nullptr},
        {"port", "Server port (default: PGPORT).", "PORT", nullptr},
        {"dbname", "Database (default: PGDATABASE).", "NAME", nullptr},
        {"language", "1 Portuguese, 2 Spanish, 3 English.", "N", "1"},
        {"modeless", "Open the summary without blocking.", nullptr, nullptr},
        {"grab", "Save a picture of the module's windows.", "FILE.png", nullptr},
        {"press", "Click this button of the summary first.", "NAME", nullptr},
        {"quit-after-grab", "Close everything once the picture is saved.", nullptr, nullptr},
        {"module", "The module library to load.", "PATH", nullptr},
    };
    // A null valueName becomes a null QString, which makes the option a plain switch. A null
    // default leaves value() empty when the option is not given, and HostSession then omits that
    // field from the login.
    for (const auto &o : options) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(o.name),
                                            QString::fromUtf8(o.description),
                                            QString::fromLatin1(o.valueName),
                                            QString::fromLatin1(o.defaultValue)));
    }
    // Ends the program itself for the help option or an unknown one, before any login takes place.
    parser.process(app);

    // Text such as "abc" ends with code 2, which keeps a bad command line apart from the 1 used
    // for failures while running.
    bool languageOk = false;
    const int language = parser.value(QStringLiteral("language")).toInt(&languageOk);
    if (!languageOk) {
        std::fprintf(stderr, "erp-host: --language takes a number\n");
        return 2;
    }
    const bool modal = !parser.isSet(QStringLiteral("modeless"));
    constexpr int company = 1;

    // Declared before the module so that it is destroyed after it: the module works on this
    // session's connection.
    std::unique_ptr<erp::host::HostSession> session;
    std::unique_ptr<erp::host::ModuleLibrary> module;
    try {
        session = std::make_unique<erp::host::HostSession>(
            erp::host::ConnectionOptions{parser.value(QStringLiteral("host")),
                                         parser.value(QStringLiteral("port")),
                                         parser.value(QStringLiteral("dbname")),
                                         parser.value(QStringLiteral("user"))});
        // The role must be set before the rows are inserted, and the rows must be in place before
        // DBSync is called below.
        session->prepareSession(company);
        session->leaveHandOverRows(session->handOverParams(language, company));
        module = std::make_unique<erp::host::ModuleLibrary>(
            modulePath(parser.value(QStringLiteral("module"))));
    } catch (const std::exception &e) {
        report("start-up failed", e);
        return 1;
    }

    // Fills the options by position, so the order must follow the struct. The time-out is not
    // given and keeps its default of 120000 ms.
    erp::host::Automation automation({parser.value(QStringLiteral("press")),
                                      parser.value(QStringLiteral("grab")),
                                      parser.isSet(QStringLiteral("quit-after-grab"))});
    // The ERP ends when the user closes the last window the module opened.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] {
        // This 0 does not hide a failed step, because the automation's errors are checked again
        // after the module has ended.
        QCoreApplication::exit(0);
    });
    // Has to come before the module's calls: a modal summary blocks inside its entry point, and
    // the timer then ticks from the nested event loop.
    automation.start();

    int rc = 0;
    try {
        // Only the pointer is lent. The session stays the owner and closes the connection when it
        // is destroyed at the end of main.
        module->DBSync(0, session->handle(), 0);
        module->Ex_F_ResumoVendasLinhaProduto(0, modal);
        // A modal summary has already been closed when the call above returns, so only the
        // modeless one needs the main event loop.
        if (!modal)
            rc = app.exec();
    } catch (const std::exception &e) {
        report("the module failed", e);
        rc = 1;
    }
    // Runs even after the module failed, and has its own try so that an error here still lets the
    // library be unloaded and the automation's errors be printed.
    try {
        module->LibExit();
    } catch (const std::exception &e) {
        report("LibExit failed", e);
        rc = 1;
    }
    // Must follow LibExit, because the function pointers are dead once the library is unloaded.
    module.reset();

    if (!automation.succeeded()) {
        for (const QString &error : automation.errors())
            std::fprintf(stderr, "erp-host: %s\n", qPrintable(error));
        // An earlier failure code is kept; otherwise a failed step turns 0 into 1.
        rc = rc ? rc : 1;
    }
    return rc;
}
