#include "U_Datamodule_Library.h"

#include "core/Error.h"
#include "db/Query.h"
#include "i18n/ToolkitLocalizer.h"
#include "i18n/Translation.h"

TDataModule_Library *DataModule_Library = nullptr;

namespace {

/// The development parameters; the host's hand-over replaces them all. They name no user: the
/// module's own login is only ever the user a hand-over names ("USER NAME").
QStringList parametrosDesenvolvimento()
{
    return {QStringLiteral("OPEN MODE=READ/WRITE"),
            QStringLiteral("SQLQRYMODE=SERVER"),
            QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
            QStringLiteral("BATCH COUNT=200"),
            QStringLiteral("ROWSET SIZE=20"),
            QStringLiteral("BLOBS TO CACHE=6144"),
            QStringLiteral("BLOB SIZE=8192"),
            QStringLiteral("DEFAULT COMPANY=1")};
}

/// Runs the package call that sets the session's current company on a database.
void definirEmpresa(erp::db::Database &db, double codigo_empresa)
{
    erp::db::Query Q(&db);
    Q.setSql({QStringLiteral("SELECT NUVRA.PKG_NUVRA__SET_EMPRESA(:empresa)")});
    Q.setParam(QStringLiteral("empresa"), erp::Value(codigo_empresa));
    Q.open();
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject *owner)
    : QObject(owner)
    , Database1(new erp::db::Database(this))
    , siLangDispatcher_Main(&erp::i18n::LanguageDispatcher::instance())
    , cxLocalizer(&erp::i18n::ToolkitLocalizer::instance())
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1->setObjectName(QStringLiteral("Database1"));
    Database1->setDatabaseName(QStringLiteral("Data_Base"));
    Database1->setParams(parametrosDesenvolvimento());
    Database1->afterConnect = [this](erp::db::Database &db) { Database1AfterConnect(db); };
    // Qt's own buttons and dialogs speak the module's language, in the host's windows too.
    connect(siLangDispatcher_Main,
            &erp::i18n::LanguageDispatcher::languageChanged,
            this,
            [](int idioma) { erp::i18n::useQtLanguage(idioma); });
    siLangDispatcher_Main->setLanguage(erp::i18n::Portuguese);
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    if (DataModule_Library == this)
        DataModule_Library = nullptr;
    cxLocalizer->clear();
    Database1->close();
}

void TDataModule_Library::DataModuleCreate()
{
    cxLocalizer->loadDefault();
}

void TDataModule_Library::Database1AfterConnect(erp::db::Database &db)
{
    erp::db::Query Q(&db);
    Q.setSql({QStringLiteral("SET ROLE nuvra_user")});
    Q.execSql();
    Q.setSql({QStringLiteral("SELECT NUVRA.SET_NLS_PARAMETERS()")});
    Q.open();
    Q.close();
    bool ok = false;
    const double empresa = db.param(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    definirEmpresa(db, ok ? empresa : 1);
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    definirEmpresa(*Database1, codigo_empresa);
}

erp::db::Database &DataBase()
{
    if (!DataModule_Library)
        throw erp::Error(QStringLiteral("O módulo não está carregado."));
    return *DataModule_Library->Database1;
}
