#pragma once

#include "core/Value.h"

#include <QString>

#include <functional>

namespace erp::db {
class Query;
} // namespace erp::db

/// What the order window tells when the order it read changed meanwhile.
extern const char *const TextoPedidoAlterado;
/// What a record editor tells when the record it read changed meanwhile.
extern const char *const TextoRegistroAlterado;

/// What a write under an order assumed of the order when it read it.
struct ExigenciasPedido
{
    erp::Value empresa;       ///< the company the window read; null: not checked
    bool aberto = false;      ///< refuse a closed order (the write does not reopen it)
    bool naoFaturado = false; ///< refuse an invoiced order
    /// The write undoes the cancellation itself (reopening a chain order whose stores' orders were
    /// generated): a cancelled order is what it expects.
    bool desfazCancelamento = false;
};

/// Runs a write under an order whole or not at all (in the open transaction under a savepoint,
/// else in a transaction of its own): locks the order's row first, refuses with
/// TextoPedidoAlterado, storing nothing, when the order is gone, cancelled (unless the write undoes
/// that) or no longer what the write assumed, then runs `escrita`. When `cabecalho` stands on that order, its row version is
/// taken afresh before the lock goes, so the window's own write never makes its next header save
/// refuse.
void EscreveNoPedido(const erp::Value &pedido,
                     const ExigenciasPedido &exigencias,
                     const std::function<void()> &escrita,
                     erp::db::Query *cabecalho = nullptr);

/// Takes the order's current row version into the header dataset when it stands on that order (a
/// write of the window's own changed the row); nothing when it stands on another order or holds
/// no version. Call it inside the write's transaction, after the write.
void RenovaVersaoPedido(erp::db::Query &cabecalho, const erp::Value &pedido);
