#pragma once

#include "forms/PesquisaGlobalBase.h"

/// The earlier version of the global lookup dialog: the same search with the operators in the
/// order "Contendo", "Iniciado", "Finalizado", "=", …; ROWID columns stay visible and searchable,
/// the search button "&Pesquisar" is always enabled and a search never closes the dialog.
class TF_PesquisaGlobal2 : public TPesquisaGlobalBusca
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QObject *owner = nullptr);

    /// Runs the dialog over `SQL` and returns column `ResultField` (1-based) of the row chosen
    /// with OK, or Null. `DefaultField` and `DefaultOperator` (1-based, in this dialog's operator
    /// order) preset the search; `pgSingle` shows the grid alone.
    erp::Value Open(
        const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);
};

/// Created at load, freed by LibExit.
extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
