#pragma once

#include "forms/PesquisaGlobalBase.h"

/// The global lookup dialog "Pesquisa ": shows the rows of a caller's statement, lets the user
/// narrow them with a one-field search and returns one column of the chosen row. One instance
/// lives from load to unload, so the search text and the case choice carry over between calls.
class TF_PesquisaGlobal5 : public TPesquisaGlobalBusca
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QObject *owner = nullptr);

    /// Runs the dialog over `SQL` (any SELECT; its column aliases are the grid titles and the
    /// searchable fields; it may end with its own ORDER BY) and returns the value of column
    /// `ResultField` (1-based) of the row chosen with OK, or Null when the dialog closes any other
    /// way or the result is empty. `DefaultField` (1-based among all columns, ROWID included) and
    /// `DefaultOperator` (1 "Iniciado" … 9 "<>") preset the search; `pgSingle` shows the grid
    /// alone; `OrderField` names a column to order by (empty: none). A statement that fails, or a
    /// `ResultField` outside its columns, raises before the dialog shows.
    erp::Value Open(const QString &SQL,
                    int ResultField,
                    int DefaultField,
                    int DefaultOperator,
                    pgStyle Style,
                    const QString &OrderField = QString());
    /// The same over a statement with `:name` parameters, each bound from `Params` by name, so a
    /// typed value never becomes part of the statement's text. The values stay bound while the
    /// user searches and sorts.
    erp::Value Open(const QString &SQL,
                    const QList<QPair<QString, erp::Value>> &Params,
                    int ResultField,
                    int DefaultField,
                    int DefaultOperator,
                    pgStyle Style,
                    const QString &OrderField = QString());
};

/// Created at load, freed by LibExit.
extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;

/// A lookup started from a field of `janela`: the field takes the focus first (its exit check
/// may refuse), then `abre` runs the dialog. Returns the chosen value, or Null when the dialog is
/// not loaded or closed without a choice.
erp::Value PesquisaNoCampo(erp::ui::Form &janela,
                           QWidget *campo,
                           const std::function<erp::Value()> &abre);
