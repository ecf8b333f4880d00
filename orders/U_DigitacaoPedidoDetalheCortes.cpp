// The order window's product cuts: the cut of the current item, the list of the customer's cuts,
// and the check that keeps items being shipped from being cut.
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include "core/Value.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "orders/U_DigitacaoPedidoCorteProduto.h"
#include "orders/U_DigitacaoPedidoListaCortesProdutos.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/Handlers.h"

#include <QMenu>
#include <QPushButton>

#include <functional>
#include <memory>

using erp::Value;

// The two cut commands can each be reached from a button or a popup item, and both routes end in
// the same click method. That method runs its window through comReabertura, which then reloads
// what a cut may have changed. The popup items are looked up by object name among the direct
// children of PopupMenu5, so a renamed item is simply left without an action.
void TF_DigitacaoPedidoDetalhe::LigaEventosCortes()
{
    erp::ui::bind(btnCortarProdutoPedido, &QPushButton::clicked, this, [this] {
        btnCortarProdutoPedidoClick();
    });
    erp::ui::bind(btnListaCortesProdutos, &QPushButton::clicked, this, [this] {
        btnListaCortesProdutosClick();
    });
    // The popup items act through their buttons, so a disabled button disables them as well.
    if (auto *cortar = PopupMenu5->findChild<erp::forms::MenuItem *>(QStringLiteral(
                                                                         "CortarProduto1"),
                                                                     Qt::FindDirectChildrenOnly))
        cortar->OnClick = [this] { btnCortarProdutoPedidoClick(); };
    if (auto *lista = PopupMenu5->findChild<erp::forms::MenuItem *>(QStringLiteral(
                                                                        "ListadeCortesdeProdutos1"),
                                                                    Qt::FindDirectChildrenOnly))
        lista->OnClick = [this] { btnListaCortesProdutosClick(); };
}

void TF_DigitacaoPedidoDetalhe::reabreAposCortes()
{
    reabreItens();
    reabrePeso();
    AtualizaCreditoCliente();
}

void TF_DigitacaoPedidoDetalhe::comReabertura(const std::function<void()> &janela)
{
    // What the cuts changed is shown again also when the window failed; its failure is the one
    // reported.
    try {
        janela();
    } catch (...) {
        // A second failure, from the refresh itself, is swallowed here so that the rethrow below
        // still carries the window's own exception.
        try {
            reabreAposCortes();
        } catch (...) {
        }
        throw;
    }
    // This call stands outside the try block, so a refresh that fails after a good window reaches
    // the caller and is not run a second time.
    reabreAposCortes();
}

bool TF_DigitacaoPedidoDetalhe::ValidaCorteItem(double chaveItem)
{
    // The left join keeps an item that has no lots, and counting the lot's column instead of the
    // rows gives 0 for it. An item with three lots comes back as one row with LOTES = 3.
    const auto item = abre(QStringList{QStringLiteral(R"(
SELECT /*PRG #8960*/ IT.EXPEDIDO, PR.CODIGO_PRODUTO || ' - ' || PR.DESCRICAO AS PRODUTO,
       COUNT(L.SEQUENCIAL_ITEM_PEDIDO) AS LOTES
  FROM NUVRA_VEN.ITEM_PEDIDO IT
  JOIN NUVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO
  LEFT JOIN NUVRA_VEN.ITEM_PEDIDO_LOTE L ON L.SEQUENCIAL_ITEM_PEDIDO = IT.SEQUENCIAL_ITEM_PEDIDO
 WHERE IT.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO
 GROUP BY IT.EXPEDIDO, PR.CODIGO_PRODUTO, PR.DESCRICAO)")},
                           {{QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), Value(chaveItem)}});
    // An item that is no longer found passes as well; the row must be tested first, before its
    // field is read.
    if (item->isEmpty() || item->fieldByName(QStringLiteral("LOTES")).asInteger() == 0)
        return true;
    erp::ui::messageDlg(QStringLiteral("ATENÇÃO: O produto ")
                            + item->fieldByName(QStringLiteral("PRODUTO")).asString()
                            + QStringLiteral(" encontra-se em expedição! Não será possível "
                                             "realizar o corte de produtos."),
                        erp::ui::Icon::Information,
                        {erp::ui::Result::Ok});
    return false;
}

void TF_DigitacaoPedidoDetalhe::btnCortarProdutoPedidoClick()
{
    if (!btnCortarProdutoPedido->isEnabled() || !Q_Item_Pedido->isActive()
        || Q_Item_Pedido->isEmpty())
        return;
    // The check comes before comReabertura, so a refused cut opens no window and reloads nothing.
    if (!ValidaCorteItem(
            Q_Item_Pedido->fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).asFloat()))
        return;
    // The unique_ptr destroys the modal window when the lambda ends, so it is already gone when
    // the refresh starts, also after an exception.
    comReabertura([this] {
        std::unique_ptr<TF_DigitacaoPedidoCorteProduto> corte(
            erp::ui::create<TF_DigitacaoPedidoCorteProduto>(this));
        corte->showModal();
    });
}

void TF_DigitacaoPedidoDetalhe::btnListaCortesProdutosClick()
{
    // The list needs no current item, so neither the item query nor the lots are checked here.
    if (!btnListaCortesProdutos->isEnabled())
        return;
    comReabertura([this] {
        std::unique_ptr<TF_DigitacaoPedidoListaCortesProdutos> lista(
            erp::ui::create<TF_DigitacaoPedidoListaCortesProdutos>(this));
        lista->showModal();
    });
}
