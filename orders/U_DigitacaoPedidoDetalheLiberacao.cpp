// The order window's price release of the current item: the hidden release list, positioned on the
// order's company and on the item's release, opens the release editor filled from the item.
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include "core/Value.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/U_Datamodule_Library.h"
#include "price_release/U_LiberacaoPreco.h"
#include "price_release/U_LiberacaoPrecoDetalhe.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/Handlers.h"

#include <QPushButton>
#include <QScopeGuard>

using erp::Value;
using erp::db::Query;

namespace {

Value campoDe(Query &q, const char *nome)
{
    return q.fieldByName(QString::fromUtf8(nome)).value();
}

double numero(const Value &v)
{
    return v.isNull() ? 0 : v.toDouble();
}

} // namespace

void TF_DigitacaoPedidoDetalhe::LigaEventosLiberacaoPreco()
{
    // The release of the item's key tied to this item or to none, the item's own first. An
    // order without negotiated quantity matches the 0 its releases store.
    Q_LiberacaoPreco = new Query(&DataBase(), this);
    Q_LiberacaoPreco->setObjectName(QStringLiteral("Q_LiberacaoPreco"));
    Q_LiberacaoPreco->setSqlText(QStringLiteral(R"(
SELECT /*PRG#270*/ L.ID_LIBERACAO_PRECO
  FROM NUVRA_VEN.LIBERACAO_PRECO L
 WHERE L.CODIGO_CLIENTE = :CODIGO_CLIENTE
   AND L.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE
   AND L.SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO
   AND L.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND L.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO
   AND L.DATA_VENCIMENTO::date = CAST(:DATA_VENCIMENTO AS timestamp)::date
   AND COALESCE(L.PESO_MINIMO_LIBERACAO, 0) = COALESCE(CAST(:QUANTIDADE AS numeric), 0)
   AND (L.SEQUENCIAL_ITEM_PEDIDO IS NULL OR L.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO)
 ORDER BY L.SEQUENCIAL_ITEM_PEDIDO NULLS LAST)")
                                     .trimmed());
    erp::ui::bind(btnLiberarPrecoVenda, &QPushButton::clicked, this, [this] {
        btnLiberarPrecoVendaClick();
    });
}

void TF_DigitacaoPedidoDetalhe::btnLiberarPrecoVendaClick()
{
    Query &itens = *Q_Item_Pedido;
    if (!itens.isActive() || itens.isEmpty() || itens.recNo() < 0)
        return;
    Query &c = Cabecalho();
    if (numero(campoDe(c, "RESTANTE_MIX_PRODUTO")) > 0) {
        erp::ui::messageDlg(QStringLiteral("Não é permitido lançar Liberação de Preço enquanto a "
                                           "quantidade restante for maior que zero"),
                            erp::ui::Icon::Error,
                            {erp::ui::Result::Ok});
        return;
    }
    TF_LiberacaoPreco *lista = F_LiberacaoPreco;
    if (!lista || !F_LiberacaoPrecoDetalhe)
        return;
    const Value valorUnitario = campoDe(itens, "VALOR_UNITARIO");
    const Value item = campoDe(itens, "SEQUENCIAL_ITEM_PEDIDO");
    // Whatever happens from here on, the record goes and the items show what the release changed.
    const auto limpa = qScopeGuard([this] {
        if (F_LiberacaoPrecoDetalhe)
            F_LiberacaoPrecoDetalhe->vLiberacaoTelaPedido.clear();
        if (F_LiberacaoPreco)
            F_LiberacaoPreco->Alarga();
        erp::ui::guard([this] { reabreItens(); });
    });

    Query &q = *Q_LiberacaoPreco;
    q.close();
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), campoDe(c, "CODIGO_CLIENTE"));
    q.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), campoDe(c, "CODIGO_REPRESENTANTE"));
    q.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), campoDe(c, "SEQUENCIAL_TABELA_PRECO"));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), campoDe(c, "CODIGO_EMPRESA"));
    q.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), campoDe(itens, "SEQUENCIAL_PRODUTO"));
    q.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item);
    q.setParam(QStringLiteral("DATA_VENCIMENTO"), campoDe(c, "DATA_EMISSAO"));
    q.setParam(QStringLiteral("QUANTIDADE"), campoDe(c, "QUANTIDADE_PREVISTA"));
    q.open();
    const Value encontrada = q.isEmpty()
                                 ? Value()
                                 : q.fieldByName(QStringLiteral("ID_LIBERACAO_PRECO")).value();

    // Only the release found is changed, and only on the order's company: a list that cannot be
    // put there, or that does not hold the release, opens nothing.
    auto naoEncontrada = [] {
        erp::ui::messageDlg(QStringLiteral("Liberação de preço não encontrada para a empresa do "
                                           "pedido."),
                            erp::ui::Icon::Warning,
                            {erp::ui::Result::Ok});
    };
    if (!lista->SelecionaEmpresa(campoDe(c, "CODIGO_EMPRESA"))) {
        naoEncontrada();
        return;
    }
    F_LiberacaoPrecoDetalhe->vLiberacaoTelaPedido.assign(1, TLiberacaoTelaPedido{});
    // The hidden list loads the release found only, not the company's whole history.
    lista->Estreita(encontrada);
    lista->B_LocalizaClick();
    TLiberacaoTelaPedido &r = F_LiberacaoPrecoDetalhe->vLiberacaoTelaPedido.front();
    if (!encontrada.isNull()) {
        if (!lista->MainTable->locate(QStringLiteral("ID_LIBERACAO_PRECO"), {encontrada})) {
            naoEncontrada();
            return;
        }
        r.PRECO_LIBERADO = numero(valorUnitario);
        lista->B_NovoClick(lista->B_Altera);
        return;
    }
    r.CODIGO_CLIENTE = numero(campoDe(c, "CODIGO_ENTIDADE_CLIENTE"));
    r.CODIGO_EMPRESA = numero(campoDe(c, "CODIGO_EMPRESA"));
    r.CODIGO_REPRESENTANTE = numero(campoDe(c, "CODIGO_ENTIDADE_REPRESENTANTE"));
    r.SEQUENCIAL_TABELA_PRECO = numero(campoDe(c, "SEQUENCIAL_TABELA_PRECO"));
    r.NUMERO_TABELA = campoDe(c, "NUMERO_TABELA").toString();
    r.CODIGO_PRODUTO = numero(campoDe(itens, "CODIGO_PRODUTO"));
    r.PRECO_ANTERIOR = 0;
    r.PRECO_LIBERADO = numero(valorUnitario);
    r.DATA = campoDe(c, "DATA_EMISSAO").toDateTime().date();
    r.SEQUENCIAL_ITEM_PEDIDO = numero(item);
    const QString tipo = campoDe(c, "TIPO_QTDE_NEGOCIADA").toString().trimmed();
    if (tipo == QStringLiteral("P"))
        r.PESO_MINIMO_LIBERACAO = numero(campoDe(c, "QUANTIDADE_PREVISTA"));
    else if (tipo == QStringLiteral("I"))
        r.PESO_MINIMO_LIBERACAO = numero(campoDe(itens, "QUANTIDADE_ITEM_FATOR"));
    r.SEQUENCIAL_CONDICAO_PAGAMENTO = numero(campoDe(c, "SEQUENCIAL_CONDICAO_PAGAMENTO"));
    r.CODIGO_CONDICAO_PAGAMENTO = campoDe(c, "CODIGO_CONDICAO_PAGAMENTO").toString();
    lista->B_NovoClick(lista->B_Novo);
}
