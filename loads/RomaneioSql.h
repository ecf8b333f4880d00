#pragma once

#include <QStringList>

namespace erp::db {
class Query;
} // namespace erp::db

/// Which of the load windows a text belongs to: the first one, or the one of the companies that
/// load by loading order (its texts are tagged "/*PRG# 6544*/").
enum class JanelaRomaneio { Adiciona, Carregamento };

/// The candidate list (the orders a load may take) of one window, by sales region or by sales team,
/// with or without the delivery-date filter. Parameters: CODIGO_EMPRESA, DATA, DATA_FINAL, the team
/// (CODIGO_EQUIPE_VENDA, a number, 0 for every team) or the region (SEQUENCIAL_REGIAO_VENDA, 0 for
/// every region); the first window's base texts also FILTRAR_DATA and VISUALIZA_PEDIDOS_USUARIO and
/// hold the marker "/*FILTRO_PEDIDOS*/"; the filter texts DATA_INICIAL_FILTRO and
/// DATA_FINAL_FILTRO. Each text ends with its default order behind "/* Clausula ORDER BY */".
QStringList TextoPedidosRomaneio(JanelaRomaneio janela, bool regiao, bool filtroData);

/// Opens a candidate list (or a load list) with JIT compiling off and more sort memory for the
/// statement, the session's own settings back afterwards: over a year of orders the planner's
/// estimate of the per-order item sums makes the server compile and optimise the statement, which
/// takes longer than running it.
void AbreListaRomaneio(erp::db::Query &lista);

/// The orders on one load (CODIGO_EMPRESA, ROMANEIO), in loading order, ending with its default
/// order behind "/* Clausula ORDER BY */".
QStringList TextoPedidoRomaneio(JanelaRomaneio janela);

/// Whether a load's orders were sent to a routing system and which one the company uses
/// (SEQUENCIAL_ROMANEIO).
QStringList TextoVerificaRoteirizacao();

/// The loads the picker offers by sales region or by sales team (CODIGO_EMPRESA), as columns
/// "Romaneio", "Data" and the region's or the team's name.
QString TextoRomaneiosSelecao(bool regiao);
