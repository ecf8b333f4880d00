#pragma once

// The approval-band decision of a price release, without database or window: the saving check
// and the released-price warning read the user's bands and right and hand them in.

#include <QString>

#include <functional>
#include <vector>

namespace liberacao_preco {

/// One approval band of a user: a discount as a percentage of the table price, or as an amount
/// when `tipo` is "V"; both bounds inclusive.
struct Faixa
{
    double minimo = 0;
    double maximo = 0;
    QString tipo;
};

enum class Decisao {
    /// Released at or above the table price: no band applies.
    SemDesconto,
    /// A band allows the discount.
    DentroDaFaixa,
    /// No band allows it, but the user may release outside the bands.
    ForaDaFaixa,
    /// No band allows it and the user may not release outside them: `mensagem` says why.
    Recusada,
};

struct ResultadoFaixa
{
    Decisao decisao = Decisao::SemDesconto;
    double percentual = 0; ///< the discount in percent, rounded to 2 decimals
    double valor = 0;      ///< the discount amount, rounded to 2 decimals
    QString mensagem;
};

/// Decides a release of `precoLiberado` against the table's `precoAnterior` by the user's bands
/// (taken in order of their minimum, the first match deciding). `permiteForaFaixa` is asked only
/// when no band matches, so a right granted meanwhile counts. A refusal's text follows the type
/// of the last band: a percentage band names the percentage, a value band the released price.
ResultadoFaixa DecideFaixa(double precoAnterior,
                           double precoLiberado,
                           std::vector<Faixa> faixas,
                           const std::function<bool()> &permiteForaFaixa);

} // namespace liberacao_preco
