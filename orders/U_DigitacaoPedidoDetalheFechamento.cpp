// The order window's save, leave and close commands: the card payment link, the save button, the
// close query, the tab changes, and closing and reopening the order.
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "integrations/CieloCheckout.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QChar>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

/// One payment-link operation on a client of its own, freed also when it raises; any failure
/// reaches the user as a communication error with the underlying message.
void operacaoLinkCartao(
    const std::function<QString(TCieloCheckout &, const QString &, QString &)> &op,
    const Value &sequencialPedido)
{
    // Creating the client is inside the try block too, so a failure there gets the same prefix as
    // one from the operation.
    try {
        const auto cliente = std::make_unique<TCieloCheckout>();
        QString retorno;
        // The key goes through a 64-bit integer because QString::number on a double keeps six
        // significant digits: 1234567 would become "1.23457e+06" instead of "1234567".
        const QString resultado = op(*cliente,
                                     QString::number(
                                         static_cast<qint64>(sequencialPedido.toDouble())),
                                     retorno);
        // The operation reports failure through its returned text. Anything other than "OK" is
        // thrown here and caught just below, which puts the communication prefix in front of it.
        if (resultado != QStringLiteral("OK"))
            throw erp::Error(resultado);
    } catch (const erp::Error &e) {
        throw erp::Error(QStringLiteral("Erro ao comunicar com a Cielo ") + QChar(13) + e.message());
    } catch (const std::exception &e) {
        throw erp::Error(QStringLiteral("Erro ao comunicar com a Cielo ") + QChar(13)
                         + QString::fromUtf8(e.what()));
    }
}

const QString &textoCartaoPreAutorizado()
{
    // The text is built on the first call and shared by two refusals: ExcluiSuperLinkCartao throws
    // it as an error, ReabrirPedido shows it in a dialog.
    static const QString texto = QStringLiteral(
        "Operação não permitida! Não é permitido Reabrir e/ou Alterar um Pedido que possui "
        "Pagamento por meio de Cartão de Crédito, porque já foi enviado Requisição de "
        "Pré-Autorização para a Operadora do Cartão!");
    return texto;
}

} // namespace

// --- card payment link -------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::reabreEspecieCobranca()
{
    // The query is closed and opened again so that it follows the header's present payment type.
    // Callers read TIPO and TIPO_INTEGRACAO_API right after this call and depend on it being
    // fresh.
    Q_EspecieCobranca->close();
    Q_EspecieCobranca
        ->setParam(QStringLiteral("ID_ESPECIE_COBRANCA"),
                   Cabecalho().fieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).value());
    Q_EspecieCobranca->open();
}

void TF_DigitacaoPedidoDetalhe::GeraSuperLinkCartao()
{
    Query &c = Cabecalho();
    // Pending changes are stored first, since the card client works from its own connection and
    // receives only the order's key. The header then goes back into edit, because
    // ValidaFechamentoPedido, which follows this call when closing, does its closing steps only
    // for a header in edit.
    if (emEdicao(c)) {
        Grava();
        c.edit();
    }
    reabreEspecieCobranca();
    // Only type "CT" with API integration 1 gets a link. Other payment types return quietly, so
    // the closing commands can call this for any order.
    if (Q_EspecieCobranca->fieldByName(QStringLiteral("TIPO")).asString() != QStringLiteral("CT")
        || Q_EspecieCobranca->fieldByName(QStringLiteral("TIPO_INTEGRACAO_API")).asFloat() != 1)
        return;
    const Value pedido = c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    operacaoLinkCartao([](TCieloCheckout &cliente,
                          const QString &numero,
                          QString &retorno) { return cliente.CriarLinkPagamento(numero, retorno); },
                       pedido);
    // The card client wrote the link on the order from its own connection: this user's own write,
    // whose version the header takes so that its next save is not refused.
    RenovaVersaoPedido(c, pedido);
}

void TF_DigitacaoPedidoDetalhe::ExcluiSuperLinkCartao()
{
    Query &c = Cabecalho();
    reabreEspecieCobranca();
    if (Q_EspecieCobranca->fieldByName(QStringLiteral("TIPO")).asString() != QStringLiteral("CT"))
        return;
    const Value pedido = c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    // The order number is looked up in the table by the order's key, not taken from the header in
    // memory, which may not have what another connection wrote.
    const Value orderNumber = BuscaValorChave(QStringLiteral("NUVRA_VEN.PEDIDO"),
                                              QStringLiteral("ORDER_NUMBER_LINK"),
                                              QStringLiteral("SEQUENCIAL_PEDIDO"),
                                              QString(),
                                              pedido);
    // A paid link's order number: once the provider holds a pre-authorisation, the link stays.
    if (!orderNumber.isNull() && !orderNumber.toString().isEmpty())
        throw erp::Error(textoCartaoPreAutorizado());
    // This test comes after the order number test, so a filled order number refuses the removal
    // even when the payment type has no API integration.
    if (Q_EspecieCobranca->fieldByName(QStringLiteral("TIPO_INTEGRACAO_API")).asFloat() != 1)
        return;
    operacaoLinkCartao([](TCieloCheckout &cliente,
                          const QString &numero,
                          QString &retorno) { return cliente.ExcluirLinkPagamento(numero, retorno); },
                       pedido);
    RenovaVersaoPedido(c, pedido);
}

// --- saving and leaving ------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::ligaFechamento()
{
    B_Novo->OnClick = [this] { B_NovoClick(); };
    B_Grava->OnClick = [this] { B_GravaClick(); };
    B_FecharPedido->OnClick = [this] { B_FecharPedidoClick(); };
    onCloseQuery = [this](bool &podeFechar) { FormCloseQuery(podeFechar); };
    // Only the user's change of tab runs the handler: the window's own moves between tabs (the
    // opening, a field's focus) do not.
    erp::ui::bind(PageControl1->tabBar(), &QTabBar::tabBarClicked, this, [this](int aba) {
        // A click on the tab already shown leaves the flag false, because no change follows that
        // would use it up. Otherwise the window's next own move would pass for the user's.
        m_abaPeloUsuario = aba != PageControl1->currentIndex();
    });
    erp::ui::bind(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        // Focus on the tab bar covers a change made with the keyboard, for which no click was
        // seen.
        const bool doUsuario = m_abaPeloUsuario || PageControl1->tabBar()->hasFocus();
        // The flag is cleared before the handler runs, so one click counts for one change and tab
        // moves made inside the handler are not credited to it.
        m_abaPeloUsuario = false;
        if (doUsuario)
            PageControl1Change();
    });
}

void TF_DigitacaoPedidoDetalhe::ValidaPedidoCliente()
{
    // With the rule switched off or no items loaded, the method returns without touching sair or
    // permiteFechar, which keep the values they had.
    if (vExigeInfPedidoCompraXML != 1 || !Q_Item_Pedido->isActive() || Q_Item_Pedido->isEmpty())
        return;
    const QString pedidoCliente
        = Cabecalho().fieldByName(QStringLiteral("PEDIDO_CLIENTE")).asString();
    // "S/N" counts as not filled in, the same as an empty text. Any other text passes and lets the
    // window close.
    if (!pedidoCliente.isEmpty() && pedidoCliente != QStringLiteral("S/N")) {
        sair = true;
        permiteFechar = true;
        return;
    }
    erp::ui::messageDlg(QStringLiteral("Atenção! É obrigatório informar o Pedido Cliente na aba "
                                       "entrega! Por Favor verifique!"),
                        Icon::Error,
                        {Result::Ok});
    // The flags are reset before the abort because nothing after it runs. FormCloseQuery has no
    // scope guard of its own for GravandoPedido, so it depends on this reset when the check
    // refuses.
    GravandoPedido = sair = permiteFechar = false;
    erp::abort();
}

void TF_DigitacaoPedidoDetalhe::B_GravaClick()
{
    // A distribution row still being edited is posted first, so that the checks and the save below
    // work with its typed values.
    if (Q_ItemDistribuicaoRede->state() == DataSetState::Edit)
        Q_ItemDistribuicaoRede->post();
    GravandoPedido = true;
    // The guard clears GravandoPedido on every way out, including the exception with which a
    // failed check ends the command.
    const auto fim = qScopeGuard([this] { GravandoPedido = false; });
    // The purchase-order check runs before the minimum-value check, which saves the header when
    // it passes: a save refused for the purchase order then stores nothing.
    ValidaPedidoCliente();
    ValidaPedidoMinimo();
    ValidaFecharAutomatico();
    PerguntaFechamento();
    // saves and asks the window to close
    TF_DetailGrid5::B_GravaClick();
}

void TF_DigitacaoPedidoDetalhe::PerguntaFechamento()
{
    // An order already on a romaneio is saved without the question.
    if (!Cabecalho().fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).isNull())
        return;
    // Answering No only skips the closing; the caller goes on to save. After Yes, an abort or
    // error in the two steps below leaves this method and also ends the caller before its
    // inherited save.
    if (erp::ui::messageDlg(QStringLiteral("Fechar o pedido?"),
                            Icon::Confirmation,
                            {Result::Yes, Result::No})
        != Result::Yes)
        return;
    // The link is created before the closing, so a communication error leaves the order open. The
    // call also puts the header back into edit, as the closing needs.
    GeraSuperLinkCartao();
    ValidaFechamentoPedido();
}

void TF_DigitacaoPedidoDetalhe::B_NovoClick()
{
    // A new order takes any agent and customer again.
    for (QWidget *w : std::initializer_list<QWidget *>{DBEdit1, b_representante, DBEdit4, B_Cliente})
        w->setEnabled(true);
    // GravandoPedido stays true through the checks, the closing question and the inherited
    // command, and the guard clears it even if one of them throws.
    GravandoPedido = true;
    const auto fim = qScopeGuard([this] { GravandoPedido = false; });
    // As on saving: the purchase-order check first, as the minimum-value check saves the header
    // when it passes.
    ValidaPedidoCliente();
    ValidaPedidoMinimo();
    if (F_DigitacaoPedido != nullptr)
        F_DigitacaoPedido->altera = false;
    // With the filter at "R" the entry starts at DBEdit1, otherwise at dbEquipeVenda.
    focaSePuder(vFiltro_digitacao_pedido == QStringLiteral("R") ? DBEdit1 : dbEquipeVenda);
    AtualizaControlesMixProduto();
    ValidaFecharAutomatico();
    PerguntaFechamento();
    // saves this order and starts the next one in the same window
    TF_DetailGrid5::B_NovoClick();
    // These marks are set only once the inherited command has returned normally. If a check or the
    // save throws, the order list does not see a new order.
    if (F_DigitacaoPedido != nullptr) {
        F_DigitacaoPedido->novo = true;
        F_DigitacaoPedido->altera = false;
    }
    vExecutouAtualizacaoLimiteCredCliente = false;
}

void TF_DigitacaoPedidoDetalhe::FormCloseQuery(bool &CanClose)
{
    sair = true;
    GravandoPedido = true;
    // A window that only shows the order neither checks nor deletes anything on leaving.
    if (SomenteVisualizacao() || !MainTable)
        return;
    Query &c = Cabecalho();
    // A closed order skips the checks and the deletion below. The answer is whatever permiteFechar
    // last held, which ValidaPedidoCliente sets to true or false in this part of the window.
    if (c.fieldByName(QStringLiteral("FECHADO")).asInteger() == 1) {
        CanClose = permiteFechar;
        return;
    }
    // Only erp::Abort is turned into a refusal to close; any other exception passes on to the
    // caller.
    try {
        ValidaPedidoMinimo();
        ValidaPedidoCliente();
    } catch (const erp::Abort &) {
        // the check has shown its message: the window stays open
        CanClose = false;
        return;
    }
    // The check for zero prices concerns only orders whose origin is "BO" and that have items. For
    // the others CanClose keeps the value it came with.
    if (F_DigitacaoPedido == nullptr || F_DigitacaoPedido->origem != QStringLiteral("BO")
        || !Q_Item_Pedido->isActive() || Q_Item_Pedido->isEmpty())
        return;
    Query &itens = *Q_Item_Pedido;
    // A half-typed item row is dropped, so the loop judges the row as it was before that edit.
    if (emEdicao(itens))
        itens.cancel();
    // The first item without a positive price decides for the whole order, so the question appears
    // at most once. With prices 10, 0 and 5 the first is passed over, the second asks, and the
    // third is never looked at.
    for (itens.first(); !itens.eof(); itens.next()) {
        if (itens.fieldByName(QStringLiteral("valor_unitario")).asFloat() > 0)
            continue;
        if (erp::ui::messageDlg(QStringLiteral("Há produto(s) com valor unitário zerado! Se "
                                               "abandonar a tela seu pedido será excluído. Deseja "
                                               "continuar?"),
                                Icon::Confirmation,
                                {Result::Yes, Result::No})
            != Result::Yes) {
            // The window stays open with the cursor still on the item that has no price, ready to
            // be corrected.
            CanClose = false;
            return;
        }
        const Value pedido = c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
        // The rows that refer to the order are deleted before the order itself: first its boletim
        // link, then what Q_ExcluirPedido removes, and the header last. The key was copied
        // beforehand, so it does not depend on the header's state.
        EscreveNoPedido(pedido, {}, [this, &pedido] {
            Query refaturado(&DataBase());
            refaturado.setSql({QStringLiteral("DELETE /*PRG# 8339*/ FROM "
                                              "NUVRA_VEN.BOLETIM_PEDIDO_REFATURADO"),
                               QStringLiteral(" WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")});
            refaturado.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
            refaturado.execSql();
            // the items go with what hangs on them, as when the minimum value deletes them
            Q_ExcluirPedido->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
            Q_ExcluirPedido->execSql();
            Query cabecalho(&DataBase());
            cabecalho.setSql({QStringLiteral("DELETE /*PRG# 8339*/ FROM NUVRA_VEN.PEDIDO"),
                              QStringLiteral(" WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")});
            cabecalho.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
            cabecalho.execSql();
        });
        // the order is gone: nothing of it is offered for saving any more
        Q_Item_Pedido->cancelUpdates();
        Cancela();
        return;
    }
}

void TF_DigitacaoPedidoDetalhe::PageControl1Change()
{
    if (!MainTable)
        return;
    if (PageControl1->isVisible())
        PageControl1->setFocus();
    Query &c = Cabecalho();
    // Both memo fields can be edited only while the order has no invoice date; this is worked out
    // again on each tab change.
    const bool semFaturamento = c.fieldByName(QStringLiteral("DATA_FATURAMENTO")).isNull();
    DBMemo1->setEnabled(semFaturamento);
    DBMemo2->setEnabled(semFaturamento);
    QWidget *aba = PageControl1->currentWidget();
    if (aba == tabDistribuicaoRede)
        MontaGradeDistribuicaoRede();
    // The commission query is run afresh each time its tab is entered. Without a loaded item the
    // parameter is null, so no field is read from a closed or empty item set.
    if (aba == tabComissao) {
        Q_ItemComissao->close();
        Q_ItemComissao
            ->setParam(QStringLiteral("sequencial_pedido"),
                       Q_Item_Pedido->isActive() && !Q_Item_Pedido->isEmpty()
                           ? Q_Item_Pedido->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value()
                           : Value());
        Q_ItemComissao->open();
    }
}

// --- closing and reopening ---------------------------------------------------------------------

namespace {

/// One statement of a closing or reopening step on "Data_Base", in a query made for it.
void executa(const QStringList &texto, const Value &pedido)
{
    // A query of its own per statement leaves the window's datasets and their cursors alone. Each
    // text passed in must contain :SEQUENCIAL_PEDIDO, the only parameter set here.
    Query q(&DataBase());
    q.setSql(texto);
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
    q.execSql();
}

} // namespace

// One button both closes and reopens the order. The refresh is called from two places so that it
// runs once on either path: within the handler its own failure is swallowed, after a success its
// failure is reported.
void TF_DigitacaoPedidoDetalhe::B_FecharPedidoClick()
{
    // whatever the outcome, the controls follow the order's state; a failure of that refresh
    // never hides the failure that ended the command
    try {
        fecharOuReabrir();
    } catch (...) {
        try {
            aposFecharOuReabrir();
        } catch (...) {
        }
        throw;
    }
    aposFecharOuReabrir();
}

void TF_DigitacaoPedidoDetalhe::fecharOuReabrir()
{
    // The button's caption holds the state: ValidaFechamentoPedido sets it to "&Reabrir" and
    // ReabrirPedido back to "&Fechar". Changing the wording in one place only would send the click
    // down the wrong path, and aposFecharOuReabrir compares the same text.
    if (B_FecharPedido->text() != QStringLiteral("&Fechar")) {
        ReabrirPedido();
        return;
    }
    Query &c = Cabecalho();
    const bool distribuido = c.fieldByName(QStringLiteral("DISTRIBUICAO_REDE")).asInteger() == 1;
    if (distribuido && emEdicao(*Q_ItemDistribuicaoRede))
        Q_ItemDistribuicaoRede->post();
    FechandoPedido = true;
    // The minimum value is checked before the card link, so an order refused here does not get a
    // link first. The closing itself comes last, since it needs the header that
    // GeraSuperLinkCartao leaves in edit.
    ValidaPedidoMinimo();
    GeraSuperLinkCartao();
    ValidaFechamentoPedido();
    // ValidaFechamentoPedido sets FECHADO to 1 only at the end of its closing steps, so this tells
    // whether the order really was closed. Only then does the window close.
    if (c.fieldByName(QStringLiteral("FECHADO")).asInteger() == 1) {
        if (distribuido) {
            // The status is queried again because the distribution function called during the
            // closing works in the database, not on the header held here. A status other than
            // "Cancelado" or "Pendente" closes without a message.
            Q_BuscaSituacao->close();
            Q_BuscaSituacao->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                                      c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
            Q_BuscaSituacao->open();
            const QString situacao = Q_BuscaSituacao->fieldByName(QStringLiteral("SITUACAO_PED"))
                                         .asString();
            if (situacao == QStringLiteral("Cancelado"))
                erp::ui::messageDlg(QStringLiteral("Atenção! A Distribuição Rede foi gerada com "
                                                   "sucesso! Este pedido será cancelado."),
                                    Icon::Information,
                                    {Result::Ok});
            else if (situacao == QStringLiteral("Pendente"))
                erp::ui::messageDlg(
                    QStringLiteral("Atenção! Para gerar a Distribuição o pedido precisa primeiro "
                                   "ser Aprovado, sendo que no momento da aprovação a distribuição "
                                   "será gerada automativamente!"),
                    Icon::Warning,
                    {Result::Ok});
        }
        // The statement below and aposFecharOuReabrir still use this window and its header, so
        // closing must not destroy the object at once.
        close();
    }
    // Only the newest boletim linked to the order is marked, and only if the order has an item
    // with MODO_EMBARQUE 'B'. Without such an item MAX returns null, the comparison matches no row
    // and nothing is updated.
    if (gbAdicionaItensBO->isVisible())
        executa({QStringLiteral("UPDATE /*PRG#270*/ NUVRA_VEN.BOLETIM_OCORRENCIA_DEV"),
                 QStringLiteral("   SET PENDENTE_REFATURAMENTO = 1"),
                 QStringLiteral(" WHERE ID_BOLETIM_OCORRENCIA_DEV ="),
                 QStringLiteral("       (SELECT MAX(B.ID_BOLETIM_OCORRENCIA_DEV)"),
                 QStringLiteral("          FROM NUVRA_VEN.BOLETIM_PEDIDO_REFATURADO B"),
                 QStringLiteral("         WHERE B.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                 QStringLiteral("           AND EXISTS (SELECT 1 FROM NUVRA_VEN.ITEM_PEDIDO I"),
                 QStringLiteral(
                     "                        WHERE I.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO"),
                 QStringLiteral("                          AND I.MODO_EMBARQUE = 'B'))")},
                c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
}

void TF_DigitacaoPedidoDetalhe::aposFecharOuReabrir()
{
    // The window may have been closed by the command that just ran, so the header is read only
    // while MainTable is still set.
    if (!MainTable)
        return;
    Query &c = Cabecalho();
    AtualizaControlesMixProduto();
    Q_Item_PedidoAfterScroll();
    // Price release is offered only while the order is open, shown by the "&Fechar" caption, and
    // only if it does not derive from another order.
    btnLiberarPrecoVenda->setEnabled(
        B_FecharPedido->text() == QStringLiteral("&Fechar")
        && c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_ORIGEM")).isNull());
    atualizaSituacao();
    dblkModalidadeFreteCloseUp();
    if (FEdicaoDoRomaneio)
        B_Novo->setEnabled(false);
}

void TF_DigitacaoPedidoDetalhe::ValidaFechamentoPedido()
{
    if (Q_ItemDistribuicaoRede->state() == DataSetState::Edit)
        Q_ItemDistribuicaoRede->post();
    Query &c = Cabecalho();
    // All closing steps depend on the header being in edit. Otherwise only the minimum prices and
    // exibeMensagem are updated, FECHADO stays as it was, and fecharOuReabrir can tell from it
    // that nothing was closed.
    if (emEdicao(c)) {
        // With CheckBox1 unticked, the delivery date is emptied before the save, so the database
        // validation further down sees no date.
        if (!CheckBox1->isChecked())
            c.fieldByName(QStringLiteral("DATA_ENTREGA")).setValue(Value());
        // The header is stored before the checks because the validation function reads the order
        // from the database. A refusal further down therefore keeps the saved changes, and the
        // renewed edit state lets the user correct the order and close it again.
        Grava();
        c.edit();
        if (abaVisivel(tabRemessaContaOrdem)
            && c.fieldByName(QStringLiteral("CODIGO_CLIENTE_REMESSA")).asFloat() <= 0) {
            erp::ui::messageDlg(QStringLiteral("Atenção! É necessário informar o Cliente na aba "
                                               "Remessa por Conta e Ordem. Por favor verifique."),
                                Icon::Warning,
                                {Result::Ok});
            erp::abort();
        }
        if (!Q_Item_Pedido->isActive() || Q_Item_Pedido->isEmpty()) {
            // An item set that is closed or empty is reloaded once before the order is refused, so
            // items not yet loaded are not mistaken for missing ones.
            reabreItens();
            if (Q_Item_Pedido->isEmpty()) {
                erp::ui::messageDlg(QStringLiteral(
                                        "Atenção! É Necessário informar os itens do pedido."),
                                    Icon::Warning,
                                    {Result::Ok});
                erp::abort();
            }
        }
        const bool mix = F_DigitacaoPedido && F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto;
        // The total is read at each call and not kept, because it is needed both for the check and
        // again after the order has been written.
        auto totalItens = [this] {
            return Q_Item_Pedido->fieldByName(QStringLiteral("TOTAL_QUANTIDADE_ITEM")).asFloat();
        };
        if (mix) {
            // The field's exit handler is run by hand before its quantity is compared with the
            // items. With 100 foreseen and 80 on the items the closing is refused; with 80
            // foreseen and 100 on the items it goes on.
            edtQuantidadePrevistaExit();
            if (c.fieldByName(QStringLiteral("QUANTIDADE_PREVISTA")).asFloat() > totalItens()) {
                erp::ui::messageDlg(
                    QStringLiteral("Atenção! O Total de itens do Pedido não atingiu a quantidade "
                                   "Prevista! Ajuste a Quantidade Prevista para realizar o "
                                   "Fechamento do Pedido!"),
                    Icon::Error,
                    {Result::Ok});
                erp::abort();
            }
        }
        const Value pedido = c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
        ExigenciasPedido exigencias;
        exigencias.empresa = c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value();
        exigencias.aberto = true;
        EscreveNoPedido(
            pedido,
            exigencias,
            [&pedido] {
                // A null result means that the order is valid. Any text is the reason for refusal,
                // cut to 250 characters, and throwing it inside the callback keeps the statements
                // below from running.
                const std::unique_ptr<Query> validacao
                    = abre({QStringLiteral(
                               "SELECT /*PRG#270*/ LEFT(NUVRA_VEN.PKG_PEDIDO__VALIDAR_PEDIDO("
                               ":SEQUENCIAL_PEDIDO), 250)")},
                           {{QStringLiteral("SEQUENCIAL_PEDIDO"), pedido}});
                if (!validacao->field(0).isNull())
                    throw erp::Error(validacao->field(0).asString());
                // The order is marked closed before the distribution is generated, so the function
                // called next already finds FECHADO = 1.
                executa({QStringLiteral("UPDATE /*PRG#270*/ NUVRA_VEN.PEDIDO"),
                         QStringLiteral("   SET FECHADO = 1, REVALIDAR_PEDIDO = 0"),
                         QStringLiteral(" WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")},
                        pedido);
                // The SELECT is run only for what the function does; its result is not read.
                executa({QStringLiteral("SELECT /*PRG#270*/ "
                                        "NUVRA_VEN.PKG_PEDIDO__GERA_PEDIDO_DISTRIBUICAO_REDE("
                                        ":SEQUENCIAL_PEDIDO)")},
                        pedido);
            },
            &c);
        // Once the order is closed, the foreseen quantity is brought to the items' total, rounded
        // to a whole number: 80 foreseen against 99.6 on the items becomes 100.
        if (mix)
            c.fieldByName(QStringLiteral("QUANTIDADE_PREVISTA"))
                .setValue(Value(std::nearbyint(totalItens())));
        Grava();
        c.edit();
        // The database already has this value from the UPDATE above. Setting it on the header lets
        // fecharOuReabrir and FormCloseQuery see the order as closed without reading it again.
        c.fieldByName(QStringLiteral("FECHADO")).setValue(Value(1));
        btnCalcular->setEnabled(false);
        B_FecharPedido->setText(QStringLiteral("&Reabrir"));
    }
    AtualizaPrecoMinimoItens();
    exibeMensagem = false;
}

void TF_DigitacaoPedidoDetalhe::ReabrirPedido()
{
    Query &c = Cabecalho();
    if (emEdicao(c)) {
        // The helper reads the header at the moment of each call, while the key and the number
        // below are copied once for the messages and statements.
        auto cab = [&c](const char *nome) { return c.fieldByName(QString::fromUtf8(nome)).value(); };
        const Value pedido = cab("SEQUENCIAL_PEDIDO");
        const QString numero = cab("NUMERO_PEDIDO").toString();
        // 1
        if (primeiroValor({QStringLiteral("SELECT /*PRG#270*/ PERMITE_REABRIR_PEDIDO FROM "
                                          "NUVRA_RH.FUNCIONARIO"),
                           QStringLiteral(" WHERE USERNAME = CAST(session_user AS varchar)")},
                          {})
                .toDouble()
            != 1) {
            // Reopening needs the value 1 on the employee row of the database login. This and the
            // next three checks come before the first write, so a refusal leaves the order as it
            // was.
            erp::ui::messageDlg(
                QStringLiteral("Atenção! Usuário sem permissão para Reabrir pedido. Verifique!"),
                Icon::Warning,
                {Result::Ok});
            erp::abort();
        }
        // 2
        reabreEspecieCobranca();
        // A card order is blocked once CARTAO_SITUACAO holds any text; null and empty both mean
        // that it may still be reopened.
        if (Q_EspecieCobranca->fieldByName(QStringLiteral("TIPO")).asString() == QStringLiteral("CT")
            && !cab("CARTAO_SITUACAO").isNull() && !cab("CARTAO_SITUACAO").toString().isEmpty()) {
            erp::ui::messageDlg(textoCartaoPreAutorizado(), Icon::Error, {Result::Ok});
            erp::abort();
        }
        // 3
        if (!primeiroValor({QStringLiteral(
                                "SELECT /*PRG#270*/ 1 FROM NUVRA_PCP.ORDEM_TRANSFERENCIA"),
                            QStringLiteral(" WHERE TRANSF_SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                            QStringLiteral(" LIMIT 1")},
                           {{QStringLiteral("SEQUENCIAL_PEDIDO"), pedido}})
                 .isNull()) {
            // A single transfer that points to this order is enough to refuse, hence the LIMIT 1
            // in the query.
            erp::ui::messageDlg(QStringLiteral("Operação não permitida! O Pedido ") + numero
                                    + QStringLiteral(" é proveniente de uma transferência e não "
                                                     "pode ser alterado nesta tela."),
                                Icon::Error,
                                {Result::Ok});
            erp::abort();
        }
        // 4
        if (!gbAdicionaItensBO->isVisible()
            && !primeiroValor({QStringLiteral("SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.ROMANEIO R"),
                               QStringLiteral("  JOIN NUVRA_VEN.PEDIDO P"),
                               QStringLiteral(
                                   "    ON P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
                               QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                               QStringLiteral("   AND R.PLACA_VEICULO IS NOT NULL"),
                               QStringLiteral("   AND R.NUMERO_LACRE IS NOT NULL")},
                              {{QStringLiteral("SEQUENCIAL_PEDIDO"), pedido}})
                    .isNull()) {
            // Both the plate and the seal must be filled in on the romaneio; with only one of them
            // the order can still be reopened. The check is skipped while gbAdicionaItensBO is
            // visible.
            erp::ui::messageDlg(QStringLiteral("Operação não permitida! O Pedido ") + numero
                                    + QStringLiteral(" já teve seu romaneio encerrado ao receber "
                                                     "o lacre."),
                                Icon::Error,
                                {Result::Ok});
            erp::abort();
        }
        ExigenciasPedido exigencias;
        exigencias.empresa = cab("CODIGO_EMPRESA");
        if (ExistemPedidosGeradosRede()) {
            // 5
            exigencias.desfazCancelamento = true;
            // Closing a distributed order can leave it cancelled, so the cancellation date and
            // reason are cleared and the status returns to 'A' along with FECHADO = 0. Only after
            // that is the distribution itself undone.
            EscreveNoPedido(
                pedido,
                exigencias,
                [&pedido] {
                    executa({QStringLiteral("UPDATE /*PRG#270*/ NUVRA_VEN.PEDIDO"),
                             QStringLiteral("   SET SITUACAO = 'A', DATA_CANCELAMENTO = NULL,"),
                             QStringLiteral(
                                 "       SEQUENCIAL_MOTIVO_CANCELAMENTO = NULL, FECHADO = 0"),
                             QStringLiteral(" WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")},
                            pedido);
                    executa({QStringLiteral("SELECT /*PRG#270*/ "
                                            "NUVRA_VEN.PKG_PEDIDO__DESFAZ_PEDIDO_DISTRIB_REDE("
                                            ":SEQUENCIAL_PEDIDO)")},
                            pedido);
                },
                &c);
            // The header in memory is set to match what the UPDATE wrote, as the window decides by
            // this field.
            c.fieldByName(QStringLiteral("FECHADO")).setValue(Value(0));
        } else {
            // 6: reopened and marked for revalidation together, or neither
            EscreveNoPedido(
                pedido,
                exigencias,
                [&pedido] {
                    executa({QStringLiteral("UPDATE /*PRG#270*/ NUVRA_VEN.PEDIDO SET FECHADO = 0"),
                             QStringLiteral(" WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")},
                            pedido);
                    // The mark stays until the next successful closing, where
                    // ValidaFechamentoPedido sets it back to 0.
                    executa({QStringLiteral(
                                 "UPDATE /*PRG#270*/ NUVRA_VEN.PEDIDO SET REVALIDAR_PEDIDO = 1"),
                             QStringLiteral(" WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")},
                            pedido);
                },
                &c);
            c.fieldByName(QStringLiteral("FECHADO")).setValue(Value(0));
            // An order without an origin gets all its controls back. One that derives from another
            // order gets only the delivery date panel here.
            if (cab("SEQUENCIAL_PEDIDO_ORIGEM").isNull()) {
                HabilitaControles(this, true);
                HabilitaControles(cxGridItens, true);
                HabilitaControles(Panel2, true);
            } else {
                HabilitaControles(pnlDataEntrega, true);
            }
            // The header must be left in edit, or the next closing would skip its steps.
            if (!emEdicao(c))
                c.edit();
        }
        // 7
        btnCalcular->setEnabled(false);
    }
    // 8
    B_FecharPedido->setText(QStringLiteral("&Fechar"));
    // This undoes the false set by the closing. Like the caption, it is set even when the header
    // was not in edit and nothing was reopened in the database.
    exibeMensagem = true;
}
