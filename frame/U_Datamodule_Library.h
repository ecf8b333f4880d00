#pragma once

#include "db/Database.h"

#include <QObject>

namespace erp::i18n {
class LanguageDispatcher;
class ToolkitLocalizer;
} // namespace erp::i18n

/// The module's data module: the database every query runs on ("Data_Base"), the language
/// dispatcher and the toolkit's translations.
class TDataModule_Library : public QObject
{
    Q_OBJECT
public:
    /// Builds the components and runs DataModuleCreate; nothing touches the database.
    explicit TDataModule_Library(QObject *owner = nullptr);
    ~TDataModule_Library() override;

    erp::db::Database *Database1;                         // owned (child)
    erp::i18n::LanguageDispatcher *siLangDispatcher_Main; // not owned: the module's dispatcher
    erp::i18n::ToolkitLocalizer *cxLocalizer;             // not owned: the module's localizer

    /// Loads "traducaodevexpress.ini" from the host executable's folder when it is there.
    void DataModuleCreate();
    /// The session set-up after the database's own login (never after adopting a handle).
    void Database1AfterConnect(erp::db::Database &db);
    /// Sets the session's current company.
    void SetEmpresa(double codigo_empresa);
};

/// Lives from load to LibExit.
extern TDataModule_Library *DataModule_Library;

/// The database "Data_Base" of the data module; throws erp::Error when the module is not loaded.
erp::db::Database &DataBase();
