/*
 * Judges a price cut against a user's discount bands: the discount is worked out once in both
 * units, the sorted bands are tried in turn, and the permission callback decides what no band
 * covers. Nothing is read or stored here; the outcome, the figures and the refusal text travel
 * back in the result.
 */
#include "price_release/LiberacaoPrecoCalculo.h"

#include "core/Format.h"
#include "frame/Rotinas.h"

#include <algorithm>

namespace liberacao_preco {

ResultadoFaixa DecideFaixa(double precoAnterior,
                           double precoLiberado,
                           std::vector<Faixa> faixas,
                           const std::function<bool()> &permiteForaFaixa)
{
    ResultadoFaixa r;
    if (!(precoAnterior > precoLiberado))
        return r;
    // A cut from 10.00 to 9.25 gives 7.5 percent and an amount of 0.75. Rounding comes before the
    // comparison, so 5.004 percent still fits a band ending at 5.
    r.percentual = ArredondaDecimais((precoAnterior - precoLiberado) / precoAnterior * 100, 2);
    r.valor = ArredondaDecimais(precoAnterior - precoLiberado, 2);
    if (faixas.empty()) {
        if (permiteForaFaixa()) {
            r.decisao = Decisao::ForaDaFaixa;
        } else {
            r.decisao = Decisao::Recusada;
            r.mensagem = QStringLiteral("Usuário não tem permissão para liberação de preço.");
        }
        return r;
    }
    // Stable, so bands with equal minimums keep the caller's order, which also settles whose type
    // words the refusal.
    std::stable_sort(faixas.begin(), faixas.end(), [](const Faixa &a, const Faixa &b) {
        return a.minimo < b.minimo;
    });
    for (const Faixa &f : faixas) {
        const double comparado = f.tipo == QStringLiteral("V") ? r.valor : r.percentual;
        if (f.minimo <= comparado && comparado <= f.maximo) {
            r.decisao = Decisao::DentroDaFaixa;
            return r;
        }
    }
    if (permiteForaFaixa()) {
        r.decisao = Decisao::ForaDaFaixa;
        return r;
    }
    r.decisao = Decisao::Recusada;
    const QString inicio = QStringLiteral("Usuário não tem permissão de liberação de preço de ");
    r.mensagem = faixas.back().tipo == QStringLiteral("V")
                     ? inicio
                           + erp::formatFloat(QStringLiteral("R$ ##,###,##0.0000"), precoLiberado)
                     : inicio + erp::floatToStr(r.percentual) + QStringLiteral("%");
    return r;
}

} // namespace liberacao_preco
