// The order window's helpers: control states, status, freight, limits and credit, discounts,
// item values and the checks the opening runs.
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/DialogoGlobal.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_HistoricoTransacaoPagamento.h"
#include "price_release/U_Solicita_Alteracao_Limite_Credito.h"
#include "price_release/U_Solicita_Alteracao_Limite_Credito_Detalhe.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"
#include "ui/Scale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <memory>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

// Labels draw with WindowText and line editors with Text, so both roles are set and one helper
// serves both. Starting from the widget's own palette keeps its other colours.
void pinta(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, cor);
    p.setColor(QPalette::Text, cor);
    w->setPalette(p);
}

const QColor Cinza(0xF0, 0xF0, 0xF0);

} // namespace

// Covers a changed row and a new one alike. Callers ask this before edit(), so that a row being
// inserted or already under change is not put into edit again.
bool TF_DigitacaoPedidoDetalhe::emEdicao(const Query &q)
{
    return q.state() == DataSetState::Edit || q.state() == DataSetState::Insert;
}

// Opens a one-off query and hands it to the caller, whose unique_ptr releases it together with its
// rows. Field references taken from it must not outlive that pointer. No row found still gives an
// open query, so callers test isEmpty.
std::unique_ptr<Query> TF_DigitacaoPedidoDetalhe::abre(
    const QStringList &texto, const std::vector<std::pair<QString, Value>> &parametros)
{
    auto q = std::make_unique<Query>(&DataBase());
    q->setSql(texto);
    for (const auto &[nome, valor] : parametros)
        q->setParam(nome, valor);
    q->open();
    return q;
}

// --- state, status and billing -----------------------------------------------------------------

bool TF_DigitacaoPedidoDetalhe::ativaConsultaSEFAZ(double categoriaPedido)
{
    // An order without a category yet keeps the consultation on, and the database is not asked.
    if (categoriaPedido == 0)
        return true;
    auto q = abre({QStringLiteral("SELECT /*PRG#270*/ COALESCE(CONSULTA_SIT_CLIENTE_SEFAZ, 1)"),
                   QStringLiteral("  FROM NUVRA_VEN.CATEGORIA_PEDIDO"),
                   QStringLiteral(" WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :CATEGORIA")},
                  {{QStringLiteral("CATEGORIA"), Value(categoriaPedido)}});
    // A null setting counts as 1 through COALESCE, so only a stored value other than 1 turns the
    // consultation off. A category that is not found gives no row and therefore false.
    return !q->isEmpty() && q->field(0).asInteger() == 1;
}

// The status text is matched exactly, case and accents included, so these keys must stay equal to
// the texts in SITUACAO_PED. A status outside the list leaves the label with the colours it had.
void TF_DigitacaoPedidoDetalhe::atualizaCorSituacaoPedido()
{
    static const std::pair<const char *, QColor> cores[] = {
        {"Pendente", QColor(30, 144, 255)},
        {"Incompleto", QColor(255, 0, 0)},
        {"Em Expedição", QColor(60, 179, 113)},
        {"Expedido", QColor(0, 128, 0)},
        {"Aprovado", QColor(0, 0, 255)},
        {"Cancelado", QColor(140, 0, 140)},
        {"Faturado", QColor(128, 128, 128)},
        {"Reprovado", QColor(255, 111, 40)},
    };
    const QString situacao = Cabecalho().fieldByName(QStringLiteral("SITUACAO_PED")).asString();
    for (const auto &[texto, cor] : cores)
        if (situacao == QString::fromUtf8(texto)) {
            QPalette p = txtSituacaoPedido->palette();
            p.setColor(QPalette::Window, cor);
            p.setColor(QPalette::WindowText, Qt::white);
            txtSituacaoPedido->setPalette(p);
        }
}

// Reads the status again from the database and brings the label and the controls in line with it.
// The colour and the control states come from the header, not from Q_BuscaSituacao, so both calls
// must follow the copy.
void TF_DigitacaoPedidoDetalhe::atualizaSituacao()
{
    Query &c = Cabecalho();
    Q_BuscaSituacao->close();
    Q_BuscaSituacao->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                              c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
    Q_BuscaSituacao->open();
    // The copy happens only if the header is already being edited; a refresh of an order that is
    // merely shown does not put it into edit.
    if (emEdicao(c) && !Q_BuscaSituacao->isEmpty())
        for (const QString &campo :
             {QStringLiteral("SITUACAO_PED"), QStringLiteral("CONDICAO_PEDIDO")})
            c.fieldByName(campo).setValue(Q_BuscaSituacao->fieldByName(campo).value());
    atualizaCorSituacaoPedido();
    AjustaControlesPedido();
}

// Sets control states in layers: a broad enabling or locking first, then the exceptions to it.
// Later lines override earlier ones, so moving a block changes the outcome.
void TF_DigitacaoPedidoDetalhe::AjustaControlesPedido()
{
    try {
        Query &c = Cabecalho();
        auto cab = [&c](const char *nome) { return c.fieldByName(QString::fromUtf8(nome)).value(); };
        const QString origem = F_DigitacaoPedido->origem;
        // Any origin other than CA or BO makes the window a viewer: everything is locked except
        // leaving and the payment status.
        if (origem != QStringLiteral("CA") && origem != QStringLiteral("BO")) {
            HabilitaControles(this, false);
            B_Sair->setEnabled(true);
            btnSituacaoPagamento->setEnabled(true);
            return;
        }
        const bool gerado = !cab("SEQUENCIAL_PEDIDO_ORIGEM").isNull();
        const QString condicao = cab("CONDICAO_PEDIDO").toString();
        // All conditions must hold for the order to be open. With FECHADO at 0, CONDICAO_PEDIDO
        // neither invoiced nor cancelled and PEDIDO_REFATURADO at 1, the order is open when
        // reached from BO and locked when reached from CA.
        const bool aberto = cab("FECHADO").toInt() != 1 && condicao != QStringLiteral("FATURADO")
                            && condicao != QStringLiteral("CANCELADO")
                            && (cab("PEDIDO_REFATURADO").toInt() != 1
                                || origem == QStringLiteral("BO"));
        if (aberto) {
            B_FecharPedido->setText(QStringLiteral("&Fechar"));
            // An order generated from another does not get the broad enabling. Only the specific
            // settings that follow apply to it.
            if (!gerado)
                HabilitaControles(this, true);
            // Distribution is off for generated orders. For the others it follows whether the
            // loaded customer has a CGC_MATRIZ, and it stays on while no customer has been loaded.
            if (gerado)
                ckbDistribuicaoRede->setEnabled(false);
            else if (Q_Cliente->isActive())
                ckbDistribuicaoRede->setEnabled(
                    !Q_Cliente->fieldByName(QStringLiteral("CGC_MATRIZ")).isNull());
            else
                ckbDistribuicaoRede->setEnabled(true);
            const bool inserindo = c.state() == DataSetState::Insert;
            habilitaEdit(DBEdit9, inserindo);
            b_secao->setEnabled(inserindo);
            const bool tabelaLivre = inserindo && cab("tabela_cliente").isNull();
            habilitaEdit(DBEdit5, tabelaLivre);
            B_TabelaPreco->setEnabled(tabelaLivre);
            HabilitaCondicaoPagamento();
            // The open item list answers without a query; the database is counted only while the
            // list is closed.
            const bool semItens = Q_Item_Pedido->isActive()
                                      ? Q_Item_Pedido->isEmpty()
                                      : QuantidadeItensPedido(cab("SEQUENCIAL_PEDIDO").toDouble())
                                            == 0;
            habilitaEdit(DBEdit5, semItens);
            B_TabelaPreco->setEnabled(semItens);
            if (cab("DISTRIBUICAO_REDE").toInt() == 1)
                colunasLojasEditaveis(true);
        } else {
            // A closed order is locked as a whole first, then the item grid and the payment status
            // are switched back on so that they can still be consulted.
            if (cab("FECHADO").toInt() == 1) {
                B_FecharPedido->setText(QStringLiteral("&Reabrir"));
                HabilitaControles(this, false);
                cxGridItens->setEnabled(true);
                btnSituacaoPagamento->setEnabled(true);
            }
            B_Sair->setEnabled(true);
            // Reopening is barred for an invoiced order and for a cancelled one, except a
            // cancelled order with DISTRIBUICAO_REDE at 1: that one keeps the button.
            B_FecharPedido->setEnabled(
                !((condicao == QStringLiteral("CANCELADO") && cab("DISTRIBUICAO_REDE").toInt() != 1)
                  || condicao == QStringLiteral("FATURADO")));
            exibeMensagem = false;
            // An electronic invoice with SITUACAO D reopens the memo and the save button on an
            // order that is otherwise not open. exibeMensagem is true in that case alone within
            // this branch.
            auto d = abre({QStringLiteral("SELECT /*PRG#270*/ 1 FROM NUVRA_MAT.NOTA_SAIDA NS"),
                           QStringLiteral(
                               "  JOIN NUVRA_NFE.NOTA_FISCAL NF ON NF.SEQUENCIAL_NOTA_SAIDA = "
                               "NS.SEQUENCIAL_NOTA_SAIDA"),
                           QStringLiteral(" WHERE NS.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                           QStringLiteral("   AND NF.SITUACAO = 'D'")},
                          {{QStringLiteral("SEQUENCIAL_PEDIDO"), cab("SEQUENCIAL_PEDIDO")}});
            if (!d->isEmpty()) {
                DBMemo5->setEnabled(true);
                B_Grava->setEnabled(true);
                exibeMensagem = true;
            }
            if (cab("DISTRIBUICAO_REDE").toInt() == 1)
                colunasLojasEditaveis(false);
            // Runs last in this branch, so the item buttons are settled by the current row's own
            // rules and not by the broad locking above.
            Q_Item_PedidoAfterScroll();
        }
        // billing species
        if (!cab("ID_ESPECIE_COBRANCA").isNull() && cab("FECHADO").toInt() == 0) {
            // Counts the billing species the customer may use under the current payment condition.
            // With exactly one there is nothing to choose and the field is locked. Otherwise it is
            // free if the order is not a generated one and busca_especie_cobranca_venda is 0.
            auto q = abre(
                {QStringLiteral("SELECT /*PRG#270*/ COUNT(DISTINCT EC.ID_ESPECIE_COBRANCA)"),
                 QStringLiteral("  FROM NUVRA_FIN.ESPECIE_COBRANCA EC"),
                 QStringLiteral("  JOIN NUVRA_FIN.ESPECIE_COBRANCA_CLIENTE ECC"),
                 QStringLiteral("    ON ECC.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA"),
                 QStringLiteral(" WHERE ECC.CODIGO_CLIENTE = :CODIGO_CLIENTE"),
                 QStringLiteral(
                     "   AND NUVRA_FIN.PKG_ESPECIE_COBRANCA__ESPECIE_COBRANCA_PERMITIDA("),
                 QStringLiteral(
                     "         EC.ID_ESPECIE_COBRANCA, :SEQUENCIAL_CONDICAO_PAGAMENTO) = 1")},
                {{QStringLiteral("CODIGO_CLIENTE"), cab("CODIGO_CLIENTE")},
                 {QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
                  cab("SEQUENCIAL_CONDICAO_PAGAMENTO")}});
            // The count is kept in a member because ValidaPedidoMinimo reads it later. It is not
            // renewed for a closed order or one without a species.
            especie_pagamento_cliente = static_cast<int>(q->field(0).asInteger());
            bool livre = false;
            if (especie_pagamento_cliente != 1 && !gerado)
                livre = F_DigitacaoPedido->Q_Parametros
                            ->fieldByName(QStringLiteral("busca_especie_cobranca_venda"))
                            .asInteger()
                        == 0;
            habilitaEdit(DBEdit11, livre);
            B_EspeciePagamento->setEnabled(livre);
        }
        // Comes after both branches because either may have enabled the button. A generated order
        // cannot be closed or reopened with it, while its delivery date stays open to change until
        // the order is invoiced.
        if (gerado) {
            B_FecharPedido->setEnabled(false);
            if (condicao != QStringLiteral("FATURADO")) {
                if (!cab("DATA_ENTREGA").isNull())
                    CheckBox1->setChecked(true);
                pnlDataEntrega->setEnabled(true);
                AdrockDBDateTimeEdit1->setEnabled(true);
            }
        }
    } catch (...) {
        // a failing query leaves the controls as far as they got
    }
}

void TF_DigitacaoPedidoDetalhe::colunasLojasEditaveis(bool editaveis)
{
    // The store columns are found by name, from QUANTIDADE_1 to QUANTIDADE_50. Numbers without a
    // column in the grid are skipped, so fewer stores need no special handling.
    for (int i = 1; i <= 50; ++i)
        if (erp::ui::GridColumn *col = cxGridDistribuicaoRede->columnByField(
                QStringLiteral("QUANTIDADE_%1").arg(i)))
            col->setEditing(editaveis ? erp::ui::ColumnEditing::Editable
                                      : erp::ui::ColumnEditing::ReadOnly);
}

// Only an order that is not itself generated and is marked for distribution can have generated
// ones, so two header tests spare the query for the rest. One row is enough to answer, hence LIMIT
// 1.
bool TF_DigitacaoPedidoDetalhe::ExistemPedidosGeradosRede()
{
    Query &c = Cabecalho();
    if (!c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_ORIGEM")).isNull())
        return false;
    if (c.fieldByName(QStringLiteral("DISTRIBUICAO_REDE")).asInteger() != 1)
        return false;
    auto q = abre({QStringLiteral("SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.PEDIDO"),
                   QStringLiteral(" WHERE SEQUENCIAL_PEDIDO_ORIGEM = :SEQUENCIAL_PEDIDO LIMIT 1")},
                  {{QStringLiteral("SEQUENCIAL_PEDIDO"),
                    c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value()}});
    return !q->isEmpty();
}

// True for a generated order that has no invoice of TIPO_DOCUMENTO 1 with SITUACAO A. The answer
// comes from an empty result, so a generated order without any invoice also gives true.
bool TF_DigitacaoPedidoDetalhe::NotaFiscalNaoAutorizada()
{
    Query &c = Cabecalho();
    if (c.fieldByName(QStringLiteral("sequencial_pedido_origem")).isNull())
        return false;
    // The header's NOTA_SAIDA counts the order's output invoices: their electronic invoices are
    // reached through the order.
    auto q
        = abre({QStringLiteral("SELECT /*PRG#270*/ 1 FROM NUVRA_MAT.NOTA_SAIDA NS"),
                QStringLiteral("  JOIN NUVRA_NFE.NOTA_FISCAL NF ON NF.SEQUENCIAL_NOTA_SAIDA = "
                               "NS.SEQUENCIAL_NOTA_SAIDA"),
                QStringLiteral(
                    " WHERE NS.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND NF.TIPO_DOCUMENTO = 1"),
                QStringLiteral("   AND NF.SITUACAO = 'A'")},
               {{QStringLiteral("SEQUENCIAL_PEDIDO"),
                 c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value()}});
    return q->isEmpty();
}

void TF_DigitacaoPedidoDetalhe::AjustaAlturaPaineis()
{
    // Each panel as high as its shown sub-panels, spacing and margins included. The registry
    // group lies under these panels in the header's column: the panel needs no height of its
    // own for it (one would only leave an empty band between its rows).
    for (QWidget *painel : {Panel_Categoria_Tabela_Condi_Esp, Panel_Abaixo_DbEdits}) {
        // The height fixed by an earlier run is lifted and the layout's cached sizes are dropped
        // before the hint is read, so that the new height follows the sub-panels shown now.
        painel->setMinimumHeight(0);
        painel->setMaximumHeight(QWIDGETSIZE_MAX);
        painel->layout()->invalidate();
        painel->setFixedHeight(painel->layout()->sizeHint().height());
    }
    // Lets the pending layout work take effect before the caller continues. Other waiting events
    // are handled too, so slots of this window may run inside this call.
    QApplication::processEvents();
}

// Fills the list without moving the query's cursor. The description is what the user sees and the
// code is the item's data, which CarregaModalidadeFretePadrao later searches with findData.
// Clearing first keeps a reload from doubling the entries.
void TF_DigitacaoPedidoDetalhe::carregaModalidades()
{
    dblkModalidadeFrete->clear();
    for (int r = 0; r < Q_ModalidadePadrao->recordCount(); ++r)
        dblkModalidadeFrete->addItem(
            Q_ModalidadePadrao
                ->valueAt(r,
                          Q_ModalidadePadrao->fieldByName(QStringLiteral("DESC_MODALIDADE")).index())
                .toString(),
            Q_ModalidadePadrao
                ->valueAt(r,
                          Q_ModalidadePadrao->fieldByName(QStringLiteral("CODIGO_MODALIDADE_FRETE"))
                              .index())
                .toVariant());
}

// Reloads the freight types for the header's customer and company. The list is refreshed for any
// order, but the default is applied to a new one alone, so an existing order keeps its stored
// choice.
void TF_DigitacaoPedidoDetalhe::CarregaModalidadeFretePadrao()
{
    Query &c = Cabecalho();
    Q_ModalidadePadrao->close();
    Q_ModalidadePadrao->setParam(QStringLiteral("CODIGO_CLIENTE"),
                                 c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
    Q_ModalidadePadrao->setParam(QStringLiteral("CODIGO_EMPRESA"),
                                 c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    Q_ModalidadePadrao->open();
    carregaModalidades();
    if (Q_ModalidadePadrao->isEmpty() || c.state() != DataSetState::Insert)
        return;
    // The first row is the default, which makes the order of the query's rows decide it.
    Q_ModalidadePadrao->first();
    const Value modalidade
        = Q_ModalidadePadrao->fieldByName(QStringLiteral("CODIGO_MODALIDADE_FRETE")).value();
    dblkModalidadeFrete->setCurrentIndex(dblkModalidadeFrete->findData(modalidade.toVariant()));
    // The field must be written before dblkModalidadeFreteCloseUp runs, since that method reads
    // the type from the header and not from the list.
    c.fieldByName(QStringLiteral("CODIGO_MODALIDADE_FRETE")).setValue(modalidade);
    dblkModalidadeFreteCloseUp();
    // The call above may have just disabled the box because the type does not allow the charge;
    // the default for charging is then not applied. A disabled box that carries the
    // mouse-transparent attribute does not stop here.
    if (!chkCobrarFrete->isEnabled()
        && !chkCobrarFrete->testAttribute(Qt::WA_TransparentForMouseEvents))
        return;
    const bool cobrar
        = Q_ModalidadePadrao->fieldByName(QStringLiteral("COBRAR_FRETE_VENDA")).asInteger() == 1;
    chkCobrarFrete->setChecked(cobrar);
    c.fieldByName(QStringLiteral("COBRAR_FRETE_VENDA")).setValue(Value(cobrar ? 1 : 0));
    // Needed a second time: COBRAR_FRETE_VENDA was written after the call made inside
    // dblkModalidadeFreteCloseUp, and the freight value has to follow it.
    cxDBCheckBox1PropertiesChange();
}

// Types 0 and 3 leave the charge to the user while the order is not closed. Any other, such as 1,
// clears and disables the box and brings the header's COBRAR_FRETE_VENDA to 0.
void TF_DigitacaoPedidoDetalhe::dblkModalidadeFreteCloseUp()
{
    Query &c = Cabecalho();
    const qint64 modalidade = c.fieldByName(QStringLiteral("CODIGO_MODALIDADE_FRETE")).asInteger();
    if (modalidade != 0 && modalidade != 3) {
        chkCobrarFrete->setChecked(false);
        // The header goes into edit only when the stored value has to change. Running this on an
        // order that already has 0 leaves its state alone.
        if (c.fieldByName(QStringLiteral("COBRAR_FRETE_VENDA")).asInteger() != 0) {
            if (!emEdicao(c))
                c.edit();
            c.fieldByName(QStringLiteral("COBRAR_FRETE_VENDA")).setValue(Value(0));
        }
        chkCobrarFrete->setEnabled(false);
    } else {
        chkCobrarFrete->setEnabled(c.fieldByName(QStringLiteral("FECHADO")).asInteger() == 0);
    }
    cxDBCheckBox1PropertiesChange();
}

// The header field is the source, and the box and the freight value follow it. Without the charge
// the value is locked, and an amount such as 150 becomes 0 if the header is being edited; outside
// an edit it is locked but kept. With the charge on a closed order the editor is left as it was.
void TF_DigitacaoPedidoDetalhe::cxDBCheckBox1PropertiesChange()
{
    Query &c = Cabecalho();
    chkCobrarFrete->setChecked(c.fieldByName(QStringLiteral("COBRAR_FRETE_VENDA")).asInteger() == 1);
    if (c.fieldByName(QStringLiteral("COBRAR_FRETE_VENDA")).asInteger() != 1) {
        edtValorFrete->setReadOnly(true);
        pintaEdit(edtValorFrete, false);
        if (emEdicao(c) && c.fieldByName(QStringLiteral("VALOR_FRETE")).asFloat() > 0)
            c.fieldByName(QStringLiteral("VALOR_FRETE")).setValue(Value(0));
    } else if (c.fieldByName(QStringLiteral("FECHADO")).asInteger() == 0) {
        edtValorFrete->setReadOnly(false);
        pintaEdit(edtValorFrete, true);
    }
}

void TF_DigitacaoPedidoDetalhe::chkCobrarFreteClick()
{
    cxDBCheckBox1PropertiesChange();
}

// Closes an order by itself once it has a SEQUENCIAL_ROMANEIO above zero. The tests run from the
// cheapest to the database lookup, and each one that fails leaves the order untouched.
void TF_DigitacaoPedidoDetalhe::ValidaFecharAutomatico()
{
    // A window that only shows the order never closes it.
    if (SomenteVisualizacao() || gbAdicionaItensBO->isVisible())
        return;
    Query &c = Cabecalho();
    // The caption tells what a click would do. With "&Reabrir" on the button, the click below
    // would reopen the order instead of closing it.
    if (B_FecharPedido->text() != QStringLiteral("&Fechar"))
        return;
    const Value romaneio
        = BuscaValorChave(QStringLiteral("NUVRA_VEN.PEDIDO"),
                          QStringLiteral("SEQUENCIAL_ROMANEIO"),
                          QStringLiteral("SEQUENCIAL_PEDIDO"),
                          QString(),
                          c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
    if (romaneio.toDouble() <= 0)
        return;
    if (!emEdicao(c))
        c.edit();
    // Going through the button makes the automatic closing follow the same path as the user's
    // click.
    B_FecharPedido->Click();
}

void TF_DigitacaoPedidoDetalhe::Q_ItemComissaoAfterOpen()
{
    // findField gives null for a column the query does not bring, so the formats tolerate a
    // shorter field list.
    for (const QString &campo : {QStringLiteral("VALOR_BASE"),
                                 QStringLiteral("ALIQUOTA_COMISSAO"),
                                 QStringLiteral("VALOR_COMISSAO")})
        if (erp::db::Field *f = Q_ItemComissao->findField(campo))
            f->setDisplayFormat(QStringLiteral("###,###0.00"));
}

// --- limits and header helpers -----------------------------------------------------------------

bool TF_DigitacaoPedidoDetalhe::ValidaPedidoMinimo()
{
    Query &c = Cabecalho();
    // Starting values for the early returns: these leave exibeMensagem true, and only a run that
    // reaches the end turns it false.
    qtd_item_expedido = 0;
    exibeMensagem = true;
    // The count left by AjustaControlesPedido decides whether the minimum is checked at all.
    // Anything but zero accepts the order here.
    if (especie_pagamento_cliente != 0)
        return true;
    const Value pedido = c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    // Counts items marked as shipped with a shipped quantity of zero. One such item is enough to
    // suspend the minimum, yet the method then goes on to the saving step below.
    qtd_item_expedido = static_cast<int>(
        abre({QStringLiteral("SELECT /*PRG#270*/ COUNT(*) FROM NUVRA_VEN.ITEM_PEDIDO"),
              QStringLiteral(" WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND EXPEDIDO = 1"),
              QStringLiteral("   AND QUANTIDADE_EXPEDIDO = 0")},
             {{QStringLiteral("SEQUENCIAL_PEDIDO"), pedido}})
            ->field(0)
            .asInteger());
    auto especie
        = abre({QStringLiteral(
                    "SELECT /*PRG# 0263*/ PEDIDO_MINIMO FROM NUVRA_FIN.ESPECIE_COBRANCA_REPRES"),
                QStringLiteral(" WHERE ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA"),
                QStringLiteral("   AND CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE")},
               {{QStringLiteral("ID_ESPECIE_COBRANCA"),
                 c.fieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).value()},
                {QStringLiteral("CODIGO_REPRESENTANTE"),
                 c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value()}});
    const bool semItens = !Q_Item_Pedido->isActive() || Q_Item_Pedido->isEmpty();
    // Nothing to compare when the species has no minimum for this representative or the order has
    // no items. With shipped items of quantity zero the method continues all the same.
    if ((especie->isEmpty() || semItens) && qtd_item_expedido == 0)
        return true;
    const double total
        = Q_Item_Pedido->isActive() && !Q_Item_Pedido->isEmpty()
              ? Q_Item_Pedido->fieldByName(QStringLiteral("VALOR_TOTAL_GERAL_PEDIDO")).asFloat()
              : 0;
    const double minimo = especie->isEmpty() ? 0 : especie->field(0).asFloat();
    // The comparison is strict and applies while saving or closing: with a minimum of 300.00, a
    // total of 250.00 is stopped and one of 300.00 passes.
    if (minimo > total && qtd_item_expedido == 0 && (GravandoPedido || FechandoPedido)) {
        const QString texto = QStringLiteral("O Valor do pedido está abaixo do valor mínimo ( ")
                              + erp::formatFloat(QStringLiteral("##,###,##0.00"), minimo)
                              + QStringLiteral(" ) para a Espécie Pagamento ( ")
                              + c.fieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).asString()
                              + QStringLiteral(" )!");
        // While the user is not leaving, there is no choice: the flags of the running save or
        // close are reset and abort ends it. The lines below rely on abort not returning.
        if (!sair) {
            erp::ui::messageDlg(texto, Icon::Error, {Result::Ok});
            GravandoPedido = permiteFechar = FechandoPedido = false;
            erp::abort();
        }
        // When leaving, OK goes back to the order and also clears sair, so the exit is called off.
        // Any other answer gives the order up and runs the deletion below.
        if (erp::ui::messageDlg(texto + QStringLiteral("\rDeseja continuar digitando o pedido?"),
                                Icon::Error,
                                {Result::Ok, Result::Cancel})
            == Result::Ok) {
            GravandoPedido = sair = permiteFechar = FechandoPedido = false;
            erp::abort();
        }
        Q_ExcluirPedido->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
        ExigenciasPedido exigencias;
        exigencias.empresa = c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value();
        // The deletion runs as the action given to EscreveNoPedido, with the header's company as a
        // requirement. permiteFechar is set afterwards, so a failure that throws leaves the window
        // barred from closing.
        EscreveNoPedido(pedido, exigencias, [this] { Q_ExcluirPedido->execSql(); });
        permiteFechar = true;
        FechandoPedido = false;
    } else if (emEdicao(c) && !sair) {
        // An order under edit that passes is saved at once and put back into edit, so the user can
        // carry on from the same state.
        Grava();
        c.edit();
        permiteFechar = true;
    }
    exibeMensagem = false;
    return true;
}

bool TF_DigitacaoPedidoDetalhe::UltrapassouLimiteCredito(double valorPendente, bool atualizaItem)
{
    Query &c = Cabecalho();
    // Orders whose species type is CT are not held to the limit, so they are answered before any
    // credit query runs.
    if (c.fieldByName(QStringLiteral("TIPO_ESPECIE_COBRANCA")).asString() == QStringLiteral("CT"))
        return false;
    // With vUtilizaLimiteCreditoRpl at 0 the figures are read afresh on each call. Otherwise an
    // open result is used again.
    if (!Q_Credito_Cliente->isActive() || vUtilizaLimiteCreditoRpl.toInt() == 0)
        AtualizaCreditoCliente();
    // Without the customer's record there are no credit figures to compare with: that is an
    // error for the error window, never "not exceeded".
    if (!Q_Credito_Cliente->isActive())
        throw erp::Error(QStringLiteral("Operação não permitida em um conjunto de dados fechado"));
    const double disponivel = Q_Credito_Cliente->fieldByName(QStringLiteral("valor_disponivel"))
                                  .asFloat();
    // The figure used in the comparison is also written to the item. This comes before the
    // blocking switches are read, so it is stored whether or not the limit applies.
    if (atualizaItem) {
        if (!emEdicao(*Q_Item_Pedido))
            Q_Item_Pedido->edit();
        Q_Item_Pedido->fieldByName(QStringLiteral("LIMITE_CREDITO_CLIENTE"))
            .setValue(Value(disponivel));
    }
    Q_Categoria->close();
    Q_Categoria->setParam(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"),
                          c.fieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")).value());
    Q_Categoria->open();
    // The category and the customer must both have blocking switched on, and the pending value
    // must be above what is available. With 1000.00 available, 1000.00 passes and 1000.01 exceeds.
    return Q_Categoria->fieldByName(QStringLiteral("BLOQUEIO_POR_LIMITE")).asInteger() == 1
           && Q_Credito_Cliente->fieldByName(QStringLiteral("bloqueio_limite_cliente")).asInteger()
                  == 1
           && valorPendente > disponivel;
}

bool TF_DigitacaoPedidoDetalhe::UltrapassouLimitePedido(double valorPendente)
{
    Query &c = Cabecalho();
    // Species type CT is exempt from the order limit as well.
    if (c.fieldByName(QStringLiteral("TIPO_ESPECIE_COBRANCA")).asString() == QStringLiteral("CT"))
        return false;
    // A credit result that is already open is used again here, whatever vUtilizaLimiteCreditoRpl
    // holds.
    if (!Q_Credito_Cliente->isActive())
        AtualizaCreditoCliente();
    // Only a customer without a credit row has no limit; a database error is reported.
    double limite = 0;
    if (Q_Credito_Cliente->isActive() && !Q_Credito_Cliente->isEmpty()) {
        const double pedido = Q_Credito_Cliente->fieldByName(QStringLiteral("valor_limite_pedido"))
                                  .asFloat();
        const double rede
            = Q_Credito_Cliente->fieldByName(QStringLiteral("valor_limite_pedido_rede")).asFloat();
        // The customer's own limit comes first and the network's stands in when the own one is
        // exactly zero. Own 800 and network 5000 gives 800; own 0 and network 5000 gives 5000. A
        // negative own limit leaves 0, which means no limit.
        if (pedido > 0)
            limite = pedido;
        else if (pedido == 0 && rede > 0)
            limite = rede;
    }
    // The pending value is added to the header's total, so it must be an amount that total does
    // not hold yet. With a limit of 5000 and a total of 4500, a pending 500 passes and 501
    // exceeds.
    return limite > 0
           && limite < c.fieldByName(QStringLiteral("valor_total")).asFloat() + valorPendente;
}

// Reloads the customer and then the credit figures for the header. The credit query depends on the
// customer's row for CODIGO_CLIENTE, which fixes the order of the two openings.
void TF_DigitacaoPedidoDetalhe::AtualizaCreditoCliente()
{
    Query &c = Cabecalho();
    AjustaPainelSituacaoCliente();
    // Closed before the customer is read, so an unknown customer leaves the credit closed. The
    // limit checks recognise that case by isActive.
    Q_Credito_Cliente->close();
    Q_Cliente->close();
    Q_Cliente->setParam(QStringLiteral("CODIGO_ENTIDADE"),
                        c.fieldByName(QStringLiteral("CODIGO_ENTIDADE_CLIENTE")).value());
    Q_Cliente->setParam(QStringLiteral("CODIGO_EMPRESA"),
                        c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    Q_Cliente->open();
    if (Q_Cliente->isEmpty())
        return;
    // Two other queries supply the text, and the setting picks which. The credit query is closed
    // at this point and receives its parameters after the text is in place.
    if (vUtilizaLimiteCreditoRpl.toInt() != 1) {
        Q_Credito_Cliente->setSql(Q_CreditoCliente->sql());
    } else {
        Q_Credito_Cliente->setSql(Q_CreditoClienteRPL->sql());
        // The history procedure is run once and then held back by the flag, until
        // btnAtualizaLimiteCreditoClick clears it. An order without a customer entity does not use
        // up that one run.
        if (!vExecutouAtualizacaoLimiteCredCliente
            && !c.fieldByName(QStringLiteral("codigo_entidade_cliente"))
                    .asString()
                    .trimmed()
                    .isEmpty()) {
            atualizaHistoricoCredito();
            // Set once the tries are over, even if none of them reported an update, so later
            // reloads do not wait through them again. A lost connection throws before this line.
            vExecutouAtualizacaoLimiteCredCliente = true;
        }
    }
    Q_Credito_Cliente->setParam(QStringLiteral("CODIGO_CLIENTE"),
                                Q_Cliente->fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
    // The parameter is bound only where the chosen text has it, because the two texts need not
    // share the same list.
    if (Q_Credito_Cliente->findParam(QStringLiteral("sequencial_pedido")))
        Q_Credito_Cliente
            ->setParam(QStringLiteral("sequencial_pedido"),
                       Value(c.fieldByName(QStringLiteral("sequencial_pedido")).asFloat()));
    Q_Credito_Cliente->setParam(QStringLiteral("data_entrega"),
                                c.fieldByName(QStringLiteral("DATA_ENTREGA")).value());
    for (const QString &campo : {QStringLiteral("sequencial_condicao_pagamento"),
                                 QStringLiteral("codigo_empresa"),
                                 QStringLiteral("sequencial_categoria_pedido")})
        Q_Credito_Cliente->setParam(campo, c.fieldByName(campo).value());
    Q_Credito_Cliente->open();
}

void TF_DigitacaoPedidoDetalhe::atualizaHistoricoCredito()
{
    erp::db::StoredProc &p = *prcAtualizaHistCreditoCliente;
    p.setInput(QStringLiteral("P_CODIGO_CLIENTE"),
               Q_Cliente->fieldByName(QStringLiteral("codigo_cliente")).value());
    p.setInput(QStringLiteral("P_EMPRESA_LOCAL"),
               Cabecalho().fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    p.addOutput(QStringLiteral("P_ATUALIZOU"));
    // Each try stands on its own: inside an open transaction under a savepoint, which a failure
    // undoes without touching what the transaction already holds and which is never committed here.
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        // Reset for each try, so a failure cannot leave an answer from an earlier one.
        bool atualizou = false;
        try {
            DataBase().transact([&] {
                p.execProc();
                atualizou = p.output(QStringLiteral("P_ATUALIZOU")).toInt() == 1;
            });
        } catch (const std::exception &) {
            // A lost connection goes to the caller, because another try on it could not succeed.
            // Any other failure costs one try and a pause.
            if (DataBase().connectionLost())
                throw;
            Aguarda(1000);
        }
        // A run without error that does not report 1 goes to the next try without a pause. After
        // the third the method returns quietly, and the caller reads whatever credit figures
        // exist.
        if (atualizou)
            return;
    }
}

// Switches between the network's figures and the customer's own. The network set needs a loaded
// customer with a CGC_MATRIZ that does not ignore the head office's limit; in every other case the
// customer's set is shown.
void TF_DigitacaoPedidoDetalhe::ExibeLimitesRede()
{
    const bool rede = Q_Cliente->isActive() && !Q_Cliente->isEmpty()
                      && !Q_Cliente->fieldByName(QStringLiteral("CGC_MATRIZ")).isNull()
                      && Q_Cliente->fieldByName(QStringLiteral("IGNORAR_LIMITE_CREDITO_MATRIZ"))
                                 .asInteger()
                             != 1;
    for (QWidget *w : std::initializer_list<QWidget *>{dbLimitePedidoR,
                                                       dbLimiteCreditoR,
                                                       dbTolLimiteCreditoR,
                                                       dbDebitoR,
                                                       dbSaldoR,
                                                       dbPedPendenteR})
        w->setVisible(rede);
    for (QWidget *w : std::initializer_list<QWidget *>{dbLimiteCreditoC,
                                                       dbTolLimiteCreditoC,
                                                       dbSaldoC,
                                                       dbLimitePedidoC,
                                                       dbPedPendenteC})
        w->setVisible(!rede);
    // Without a network the distribution mark is cleared as well as disabled, so it cannot stay
    // set where the user could not remove it. With one, a generated order still may not use it.
    if (rede) {
        ckbDistribuicaoRede->setEnabled(
            Cabecalho().fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_ORIGEM")).isNull());
    } else {
        ckbDistribuicaoRede->setChecked(false);
        ckbDistribuicaoRede->setEnabled(false);
    }
}

void TF_DigitacaoPedidoDetalhe::AjustaPainelSituacaoCliente()
{
    // The design's heights in our font, never below what the panels' rows need: a height under
    // it drew the rows of the credit panel over each other. Where the rows need more than the
    // design, the layout alone sizes the panel, so it keeps up with rows shown later.
    const auto conteudo = [](QWidget *painel) {
        // Dropping the cached sizes first makes the minimum count the rows that are shown at this
        // moment.
        painel->layout()->invalidate();
        return painel->layout()->minimumSize().height();
    };
    // With a design height of 168 and rows needing 150, the minimum becomes 168. With rows needing
    // 190 it stays 0, and the layout's own minimum holds the panel open.
    const auto pelo = [&](QWidget *painel, int altura) {
        painel->setMinimumHeight(0);
        painel->setMinimumHeight(altura > conteudo(painel) ? altura : 0);
    };
    pnlVencimentos->setMinimumHeight(0);
    // While the request button is hidden, the design height is reduced by the button's. The result
    // still cannot fall below what the panel's rows need.
    pnlVencimentos->setFixedHeight(
        std::max(B_SolicitaCredito->isVisibleTo(this)
                     ? erp::ui::scaledHeight(35, this)
                     : erp::ui::scaledHeight(35, this) - B_SolicitaCredito->sizeHint().height(),
                 conteudo(pnlVencimentos)));
    pelo(pnlSituacao, erp::ui::scaledHeight(116, this));
    // Built up after pnlVencimentos has its height, because that height is added below.
    // isVisibleTo counts a panel as shown even before the window itself is on screen, so the sum
    // is already right during creation.
    int altura = erp::ui::scaledHeight(168, this);
    if (pnlSituacaoPagamento->isVisibleTo(this))
        altura += pnlSituacaoPagamento->sizeHint().height();
    if (pnlVencimentos->isVisibleTo(this))
        altura += pnlVencimentos->height();
    pelo(gbSituacaoCliente, altura);
}

// A count that fails returns 0, the same answer as an order without items. Callers cannot tell the
// two apart.
double TF_DigitacaoPedidoDetalhe::QuantidadeItensPedido(double seqPedido)
{
    try {
        return abre({QStringLiteral("SELECT /*PRG#4189*/ COUNT(*) FROM NUVRA_VEN.ITEM_PEDIDO"),
                     QStringLiteral(" WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")},
                    {{QStringLiteral("SEQUENCIAL_PEDIDO"), Value(seqPedido)}})
            ->field(0)
            .asFloat();
    } catch (const std::exception &) {
        return 0;
    }
}

// The payment condition may change only while the order has no items. They are counted in the
// database, so the answer does not depend on the item list being open.
void TF_DigitacaoPedidoDetalhe::HabilitaCondicaoPagamento()
{
    const bool semItens = QuantidadeItensPedido(
                              Cabecalho().fieldByName(QStringLiteral("sequencial_pedido")).asFloat())
                          == 0;
    habilitaEdit(DBEdit6, semItens);
    B_CondicaoPagamento->setEnabled(semItens);
}

// Ticking the box opens the date field. Clearing it also erases the date already stored in the
// header.
void TF_DigitacaoPedidoDetalhe::HabilitaDataEntrega()
{
    AdrockDBDateTimeEdit1->setEnabled(CheckBox1->isChecked());
    if (CheckBox1->isChecked()) {
        pintaEdit(AdrockDBDateTimeEdit1, true);
        return;
    }
    Query &c = Cabecalho();
    // The header goes into edit only when there is a date to erase, so an order without one is not
    // touched.
    if (!c.fieldByName(QStringLiteral("DATA_ENTREGA")).isNull()) {
        if (!emEdicao(c))
            c.edit();
        c.fieldByName(QStringLiteral("DATA_ENTREGA")).clear();
    }
    pintaEdit(AdrockDBDateTimeEdit1, false);
}

// A missing setting and a lookup that fails both count as not using price tables, so callers
// always get an answer.
bool TF_DigitacaoPedidoDetalhe::ValidaTabelaPreco()
{
    try {
        const Value v = BuscaConfig(QStringLiteral("UTILIZA_TABELA_PRECO"));
        return !v.isNull() && v.toInt() == 1;
    } catch (const std::exception &) {
        return false;
    }
}

// Rounds to two decimals by looking at the third. For 12.345 the fraction times 100 is about 34.5,
// which splits into 34 and a leftover digit of 5, giving 12.35; 12.344 leaves a 4 and gives 12.34.
// The added 0.0001 lifts values that binary storage keeps just under the digit. The extra cent is
// added to positive values alone.
double TF_DigitacaoPedidoDetalhe::Truncar(double Valor)
{
    double inteira = 0;
    const double f = std::modf(Valor, &inteira);
    const double a = f * 100 + 0.0001;
    double inteiraA = 0;
    const double fracaoA = std::modf(a, &inteiraA);
    double resultado = inteira + inteiraA / 100;
    if (std::trunc(fracaoA * 10) >= 5)
        resultado += 0.01;
    return resultado;
}

// --- discounts, credit panel and delivery date -------------------------------------------------

void TF_DigitacaoPedidoDetalhe::Visualiza_Descontos()
{
    // Turns the discount conditions found for the header into visible fields and header values.
    // The promotional discount is settled first, then the financial and special ones by a common
    // rule.
    Query &c = Cabecalho();
    Query &d = *Q_Descontos;
    d.close();
    d.setParam(QStringLiteral("codigo_representante"),
               c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value());
    d.setParam(QStringLiteral("codigo_cliente"),
               c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
    d.setParam(QStringLiteral("codigo_empresa"),
               c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    d.setParam(QStringLiteral("especie_cobranca"),
               c.fieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).value());
    d.setParam(QStringLiteral("condicao_pagamento"),
               c.fieldByName(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")).value());
    d.setParam(QStringLiteral("sequencial_categoria_pedido"),
               c.fieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")).value());
    d.open();
    auto v = [&d](const char *nome) { return d.fieldByName(QString::fromUtf8(nome)).value(); };
    promocional_ate = v("desconto_promocional_ate").toDouble();
    especial_ate = v("desconto_especial_ate").toDouble();
    financeiro_ate = v("desconto_financeiro_ate").toDouble();
    const QDateTime validade = v("data_validade_suframa").toDateTime();
    // The Suframa rate applies unless its validity ended before the issue date, and a missing
    // validity date counts as not ended. A validity on the 10th still covers an order issued that
    // day, but not one issued on the 11th.
    const bool suframa = !v("suframa").isNull()
                         && !(validade.isValid()
                              && c.fieldByName(QStringLiteral("data_emissao")).asDateTime().date()
                                     > validade.date());
    const bool especialLiberado = v("cliente_permite_especial").toInt() == 1
                                  && v("desconto_especial").toInt() == 1;
    // With no discount to offer, the tab is hidden and the method ends before any write, so the
    // discounts already in the header are kept.
    if (v("desconto_promocional").toInt() != 1 && v("valor_desconto_promocional").toDouble() <= 0
        && v("desconto_concedido").toInt() != 1 && v("desconto_financeiro").toDouble() <= 0
        && !suframa && !especialLiberado) {
        mostraAba(TabSheet1, false);
        return;
    }
    mostraAba(TabSheet1, true);
    const bool podeGravar = c.fieldByName(QStringLiteral("SITUACAO")).asString()
                            != QStringLiteral("F");
    // Writes go through here so that an order with SITUACAO F is shown but not changed. For the
    // others, the first write puts the header into edit if needed.
    auto grava = [&](const char *campo, const Value &valor) {
        if (!podeGravar)
            return;
        if (!emEdicao(c))
            c.edit();
        c.fieldByName(QString::fromUtf8(campo)).setValue(valor);
    };
    auto mostra = [](QLineEdit *e, QLabel *l, QLabel *p, bool visivel) {
        e->setVisible(visivel);
        l->setVisible(visivel);
        p->setVisible(visivel);
    };
    lblSuframa->setVisible(false);
    // Three cases, in this order: the Suframa rate fills the promotional field and locks it; a
    // promotional discount that is not allowed is hidden and zeroed; an allowed one is shown and
    // left for the user to type.
    if (suframa) {
        DBEdit2->setVisible(true);
        DBEdit2->setEnabled(false);
        lblSuframa->setVisible(true);
        grava("DESCONTO_PROMOCIONAL", v("aliquota_suframa"));
    } else if (v("desconto_promocional").toInt() != 1) {
        mostra(DBEdit2, lblDescontoPromocional, lblPercPromocional, false);
        grava("DESCONTO_PROMOCIONAL", Value(0));
    } else {
        mostra(DBEdit2, lblDescontoPromocional, lblPercPromocional, true);
        DBEdit2->setEnabled(true);
    }
    // Overrides whichever case ran above. A Suframa rate of 7 followed by a fixed promotional
    // value of 5 leaves 5 in the header, shown and locked.
    if (v("valor_desconto_promocional").toDouble() > 0) {
        grava("DESCONTO_PROMOCIONAL", v("valor_desconto_promocional"));
        mostra(DBEdit2, lblDescontoPromocional, lblPercPromocional, true);
        DBEdit2->setEnabled(false);
    }
    // Financial and special discounts: hidden and zero unless allowed, fixed by the conditions.
    struct Desconto
    {
        QLineEdit *edit;
        QLabel *rotulo;
        QLabel *perc;
        bool permitido;
        const char *valor;
        const char *campo;
    };
    const Desconto outros[] = {
        {DBEdit8,
         lblDescontoFinanceiro,
         lblPercFinanceiro,
         v("desconto_concedido").toInt() == 1,
         "desconto_financeiro",
         "DESCONTO_DUPLICATA"},
        {DBEdit7,
         lblDescontoEspecial,
         lblPercEspecial,
         especialLiberado,
         "valor_desconto_especial",
         "DESCONTO_ESPECIAL"},
    };
    // The loop's d hides the query of the same name, but v captured the query earlier and still
    // reads from it.
    for (const Desconto &d : outros) {
        mostra(d.edit, d.rotulo, d.perc, d.permitido);
        if (!d.permitido)
            grava(d.campo, Value(0));
        // A positive figure in the conditions wins even over the zero just written: the field is
        // shown with that figure and locked. An allowed discount without such a figure keeps the
        // value in the header.
        if (v(d.valor).toDouble() > 0) {
            grava(d.campo, v(d.valor));
            mostra(d.edit, d.rotulo, d.perc, true);
            d.edit->setEnabled(false);
        }
    }
}

// Dresses the credit panel for the rows just read: number formats, colours, and then one of two
// displays, depending on how the customer's credit is analysed.
void TF_DigitacaoPedidoDetalhe::Q_Credito_ClienteAfterOpen()
{
    Query &q = *Q_Credito_Cliente;
    for (const char *campo : {"valor_limite_pedido_rede",
                              "valor_limite_pedido",
                              "valor_debito_total",
                              "valor_credito_total",
                              "valor_disponivel",
                              "valor_disponivel_exibicao",
                              "valor_debito_financeiro",
                              "valor_tolerancia_ctg",
                              "valor_debito_pedidos_pendentes",
                              "VALOR_DEBITO_PED_EXIBICAO"})
        if (erp::db::Field *f = q.findField(QString::fromUtf8(campo)))
            f->setDisplayFormat(QStringLiteral("#,###,###,##0.00"));
    // Only one case is red: a row is there and situacao_atualizacao is 0. A query text without
    // that column leaves the note black.
    const erp::db::Field *situacao = q.findField(QStringLiteral("situacao_atualizacao"));
    pinta(dbObsAtualizacaoLimiteCredito,
          situacao && !q.isEmpty() && situacao->asInteger() == 0 ? QColor(Qt::red)
                                                                 : QColor(Qt::black));
    // Navy needs an available value above zero. Zero, a negative value and an empty result are all
    // shown in red.
    const bool positivo = !q.isEmpty()
                          && q.fieldByName(QStringLiteral("valor_disponivel")).asFloat() > 0;
    for (QLabel *saldo : {dbSaldoC, dbSaldoR})
        pinta(saldo, positivo ? QColor(0, 0, 128) : QColor(Qt::red));
    // Analysis form 2 replaces the note and the buttons with a logo read for the customer.
    // Returning here matters: ajustaSolicitaCredito would set the visibility of the request button
    // again.
    if (q.fieldByName(QStringLiteral("forma_analise_credito")).asInteger() == 2) {
        pnlLogoAnaliseCredito->show();
        dbObsAtualizacaoLimiteCredito->hide();
        btnAtualizaLimiteCredito->hide();
        B_SolicitaCredito->hide();
        Q_LogoAnaliseCredito->close();
        Q_LogoAnaliseCredito->setParam(QStringLiteral("codigo_cliente"),
                                       q.fieldByName(QStringLiteral("codigo_cliente")).value());
        Q_LogoAnaliseCredito->open();
        return;
    }
    pnlLogoAnaliseCredito->hide();
    Q_LogoAnaliseCredito->close();
    // The synchronisation note and its button are brought back in this mode alone. In the other
    // mode their visibility is not changed here.
    if (vUtilizaLimiteCreditoRpl.toInt() == 1) {
        dbObsAtualizacaoLimiteCredito->show();
        btnAtualizaLimiteCredito->show();
    }
    ajustaSolicitaCredito();
}

// Two separate switches rule the button: ATIVAR_CONTROLE_ANALI_CREDITO decides whether it is
// shown, SOLICITAR_CREDITO whether the user may press it. A user without permission thus still
// sees it, with the reason in its tip.
void TF_DigitacaoPedidoDetalhe::ajustaSolicitaCredito()
{
    Query &q = *Q_ValidaBotaoSolicitaCredito;
    q.close();
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), EmpresaAtual());
    q.open();
    B_SolicitaCredito->setVisible(
        q.fieldByName(QStringLiteral("ATIVAR_CONTROLE_ANALI_CREDITO")).asInteger() == 1);
    B_SolicitaCredito->setEnabled(q.fieldByName(QStringLiteral("SOLICITAR_CREDITO")).asInteger()
                                  == 1);
    // isEnabled is also false while a parent widget is disabled, so the tip describes the state
    // the user actually meets.
    B_SolicitaCredito->setToolTip(
        B_SolicitaCredito->isEnabled()
            ? QStringLiteral("Criar Solicitação de Crédito")
            : QStringLiteral("Você não possui permissão para Solicitar Crédito!"));
}

void TF_DigitacaoPedidoDetalhe::B_SolicitaCreditoClick()
{
    Query &c = Cabecalho();
    if (c.fieldByName(QStringLiteral("CODIGO_ENTIDADE_CLIENTE")).isNull()) {
        erp::ui::messageDlg(QStringLiteral(
                                "É Necessário Selecionar um Cliente Para Solicitar Crédito"),
                            erp::ui::Icon::Information,
                            {erp::ui::Result::Ok});
        // The focus has to move before abort, since nothing after that call runs.
        focaSePuder(DBEdit4);
        erp::abort();
    }
    // Created unshown: it only holds the request row its editor works on, and goes (with the
    // editor) when the editor closes or fails.
    DialogoGlobal<TF_Solicita_Alteracao_Limite_Credito> lista(nullptr,
                                                              F_Solicita_Alteracao_Limite_Credito);
    F_Solicita_Alteracao_Limite_Credito_Detalhe
        ->DadosCliente(c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).asFloat(),
                       QStringLiteral("PD"));
}

// The delivery date is a parameter of the credit query, so the date is settled first and the
// figures are read afterwards. In the opposite order they would still reflect the old date.
void TF_DigitacaoPedidoDetalhe::CheckBox1Click()
{
    HabilitaDataEntrega();
    AtualizaCreditoCliente();
}

// Bound at opening time, so each opening follows the order the header holds then.
void TF_DigitacaoPedidoDetalhe::Q_HistoricoReentregaBeforeOpen()
{
    Q_HistoricoReentrega
        ->setParam(QStringLiteral("sequencial_pedido"),
                   Cabecalho().fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
}

// Loads the delivery places for the header's customer and shows the order's choice. A null place
// in the header stands for the main address, which turns the LOCAL_ENTREGA parameter to 0 and
// ticks the matching box.
void TF_DigitacaoPedidoDetalhe::abreLocalEntrega()
{
    Query &c = Cabecalho();
    const bool principal = c.fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).isNull();
    Q_LocalEntrega->close();
    Q_LocalEntrega->setParam(QStringLiteral("CODIGO_CLIENTE"),
                             c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
    Q_LocalEntrega->setParam(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"), Value(0));
    Q_LocalEntrega->setParam(QStringLiteral("LOCAL_ENTREGA"), Value(principal ? 0 : 1));
    Q_LocalEntrega->open();
    check_enderecoprincipal->setChecked(principal);
    check_outro->setChecked(!principal);
    DBLookupComboBox2->clear();
    const int descricao = Q_LocalEntrega->fieldByName(QStringLiteral("DESCRICAO_LOCAL_ENTREGA"))
                              .index();
    const int chave = Q_LocalEntrega->fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).index();
    // Rows without a key are not offered, because choosing one would give the header nothing to
    // store.
    for (int r = 0; r < Q_LocalEntrega->recordCount(); ++r)
        if (!Q_LocalEntrega->valueAt(r, chave).isNull())
            DBLookupComboBox2->addItem(Q_LocalEntrega->valueAt(r, descricao).toString(),
                                       Q_LocalEntrega->valueAt(r, chave).toVariant());
    // Must follow the filling of the list. A place that is not in it makes findData return -1,
    // which leaves nothing selected.
    DBLookupComboBox2->setCurrentIndex(DBLookupComboBox2->findData(
        c.fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).value().toVariant()));
    Q_LocalEntrega->first();
    const std::pair<QLabel *, const char *> locais[] = {{lblBairroLocal, "BAIRRO_LOCAL_ENTREGA"},
                                                        {lblCidadeLocal, "CIDADE_LOCAL_ENTREGA"},
                                                        {lblCepLocal, "CEP_LOCAL_ENTREGA"},
                                                        {lblUfLocal, "UF_LOCAL_ENTREGA"}};
    // An empty result blanks the labels, so they do not keep the address of a customer shown
    // before.
    for (const auto &[rotulo, campo] : locais)
        rotulo->setText(Q_LocalEntrega->isEmpty()
                            ? QString()
                            : Q_LocalEntrega->fieldByName(QString::fromUtf8(campo)).asString());
}

// --- items -------------------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::Q_Item_PedidoBeforeOpen()
{
    // The index parameter is bound only for country setting 5860. Elsewhere the index is forced to
    // 0, so no value from an earlier price table lingers.
    if (BuscaConfig(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() != 5860) {
        IndiceDolarTabela = 0;
        return;
    }
    Q_Item_Pedido->setParam(QStringLiteral("V_INDICE_DOLAR"), Value(IndiceDolarTabela));
}

void TF_DigitacaoPedidoDetalhe::Q_Item_PedidoAfterOpen()
{
    Query &q = *Q_Item_Pedido;
    // Skips columns the query does not bring, so one list of formats serves different field sets.
    auto formato = [&q](const char *campo, const char *mascara) {
        if (erp::db::Field *f = q.findField(QString::fromUtf8(campo)))
            f->setDisplayFormat(QString::fromUtf8(mascara));
    };
    formato("Desconto", "#,###,###,##0.00");
    for (const char *c : {"VALOR_UNITARIO", "VALOR_UNITARIO_FATURAMENTO"})
        formato(c, "###,##0.0000");
    for (const char *c : {"PRECO_CUSTO", "PESO_MINIMO_EXPEDICAO", "VALOR_TOTAL_FATURAMENTO"})
        formato(c, "###,##0.00");
    for (const char *c :
         {"QUANTIDADE_FATURAMENTO", "QUANTIDADE_AUXILIAR", "QUANTIDADE_EXPEDIDO", "PESO_ITEM"})
        formato(c, "###,###0.000");
    formato("QUANTIDADE_ITEM", "###,##0.#");
    // Three decimals need both conditions: country setting 5860 and a price table index equal to
    // MOEDA_ESTRANGEIRA1. An index of another currency keeps two.
    const bool dolar = BuscaConfig(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860
                       && BuscaConfig(QStringLiteral("MOEDA_ESTRANGEIRA1")).toDouble()
                              == IndiceDolarTabela;
    formato("Valor_Total", dolar ? "###,###0.000" : "#,###,###,##0.00");
    formato("VALOR_TOTAL_GERAL_PEDIDO", dolar ? "###,##0.000" : "###,##0.00");
    if (F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto) {
        Query &c = Cabecalho();
        const double total = q.isEmpty()
                                 ? 0
                                 : q.fieldByName(QStringLiteral("TOTAL_QUANTIDADE_ITEM")).asFloat();
        // nearbyint sends halves to the even number under the default rounding mode: 100 planned
        // less 37.5 in items is 62.5, stored as 62. If the items exceed the plan the stored
        // remainder is 0, not a negative number.
        const double restante = std::nearbyint(
            c.fieldByName(QStringLiteral("QUANTIDADE_PREVISTA")).asFloat() - total);
        // The remainder is a header field, so in this mode opening the item list puts the header
        // into edit.
        if (!emEdicao(c))
            c.edit();
        c.fieldByName(QStringLiteral("RESTANTE_MIX_PRODUTO"))
            .setValue(Value(std::max(restante, 0.0)));
    }
    // Comes last because it walks over the rows and, unless the list is empty or the order closed,
    // ends by running Q_Item_PedidoAfterScroll itself.
    AtualizaPrecoMinimoItens();
}

// Decides which item buttons and grid actions the current row allows. The tests go from the
// header's general locks to the settings and then to the row, and the first branch that fits
// settles the state.
void TF_DigitacaoPedidoDetalhe::Q_Item_PedidoAfterScroll()
{
    if (!MainTable || !MainTable->isActive() || m_precosMinimos)
        return;
    Query &c = Cabecalho();
    auto cab = [&c](const char *nome) { return c.fieldByName(QString::fromUtf8(nome)).value(); };
    const QString origem = F_DigitacaoPedido->origem;
    auto cortes = [this](bool ligados) {
        btnListaCortesProdutos->setEnabled(ligados);
        btnCortarProdutoPedido->setEnabled(ligados);
    };
    auto grade = [this](bool ligada) { HabilitaControles(cxGridItens, ligada); };
    const bool expedido = Q_Item_Pedido->isActive() && !Q_Item_Pedido->isEmpty()
                          && Q_Item_Pedido->fieldByName(QStringLiteral("EXPEDIDO")).asFloat() > 0;
    // A closed or generated order admits no adding, removing or cutting. B_Altera stays on, so the
    // item can still be opened.
    if (cab("FECHADO").toInt() == 1 || !cab("SEQUENCIAL_PEDIDO_ORIGEM").isNull()) {
        B_Adiciona->setEnabled(false);
        B_Exclui->setEnabled(false);
        B_Altera->setEnabled(true);
        cortes(false);
        grade(false);
        return;
    }
    // Tested after the lock above, so METODO_C does not free a closed order. For an open one it
    // leaves the buttons as they are.
    if (BuscaConfig(QStringLiteral("CALCULO_FATURAMENTO")).toString() == QStringLiteral("METODO_C"))
        return;
    const QString situacao = cab("SITUACAO_PED").toString();
    const bool faturado = situacao == QStringLiteral("Faturado");
    auto itemLivre = [&] {
        // An item that is already shipped can be opened for change but not removed or cut. This
        // rule serves the orders outside mode R.
        if (expedido) {
            B_Altera->setEnabled(true);
            B_Exclui->setEnabled(false);
            cortes(false);
        } else {
            HabilitaControles(Panel2, true);
            grade(true);
        }
    };
    if (BuscaConfig(QStringLiteral("forma_faturamento")).toString() == QStringLiteral("R")) {
        // Either part frees the items: an order from CA without a NUMERO_LACRE, or one with
        // MODO_EMBARQUE above 0 that is neither invoiced nor marked PEDIDO_REFATURADO. An order
        // from CA with a NUMERO_LACRE and MODO_EMBARQUE 0 falls to the last branch, which enables
        // changing and cutting.
        if ((cab("NUMERO_LACRE").isNull() && origem == QStringLiteral("CA"))
            || (cab("MODO_EMBARQUE").toDouble() > 0 && !faturado
                && cab("PEDIDO_REFATURADO").toInt() != 1)) {
            // Set before the row is looked at: new items may be added even while the current one
            // is already shipped.
            B_Adiciona->setEnabled(true);
            if (expedido) {
                B_Altera->setEnabled(true);
                B_Exclui->setEnabled(false);
                grade(false);
                cortes(false);
            } else {
                HabilitaControles(Panel2, true);
                grade(true);
            }
        } else if (origem == QStringLiteral("BO") && !faturado) {
            B_Adiciona->setEnabled(false);
            B_Altera->setEnabled(true);
            B_Exclui->setEnabled(true);
            cortes(false);
            grade(true);
        } else {
            B_Altera->setEnabled(true);
            cortes(true);
        }
    } else if (cab("CONDICAO_PEDIDO").toString() == QStringLiteral("FATURADO")
               || (cab("PEDIDO_REFATURADO").toInt() == 1 && origem != QStringLiteral("BO"))) {
        B_Adiciona->setEnabled(false);
        B_Exclui->setEnabled(false);
        cortes(false);
        grade(false);
    } else if (origem == QStringLiteral("BO")) {
        B_Adiciona->setEnabled(false);
        B_Altera->setEnabled(true);
        B_Exclui->setEnabled(true);
        cortes(false);
        grade(true);
    } else {
        itemLivre();
    }
    // The calculation works on the items, so it is offered only when the open list has at least
    // one.
    if (F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto)
        btnCalcular->setEnabled(Q_Item_Pedido->isActive() && !Q_Item_Pedido->isEmpty());
}

void TF_DigitacaoPedidoDetalhe::Q_PesoAfterOpen()
{
    if (erp::db::Field *f = Q_Peso->findField(QStringLiteral("PESO_BRUTO")))
        f->setDisplayFormat(QStringLiteral("#,###,###,##0.000"));
}

// Sets the three item buttons from the header, the settings and the list's current row. The three
// helpers are the possible outcomes and the tests below pick one. METODO_C leaves the buttons
// untouched.
void TF_DigitacaoPedidoDetalhe::botoesItensNaAbertura()
{
    if (BuscaConfig(QStringLiteral("CALCULO_FATURAMENTO")).toString() == QStringLiteral("METODO_C"))
        return;
    Query &c = Cabecalho();
    auto cab = [&c](const char *nome) { return c.fieldByName(QString::fromUtf8(nome)).value(); };
    const QString origem = F_DigitacaoPedido->origem;
    const bool faturado = cab("SITUACAO_PED").toString() == QStringLiteral("Faturado");
    auto habilitados = [this] {
        B_Adiciona->setEnabled(true);
        B_Altera->setEnabled(true);
        // The empty test comes first so that no field is read without a row. With a row, removal
        // needs an EXPEDIDO of zero or less.
        B_Exclui->setEnabled(Q_Item_Pedido->isEmpty()
                             || Q_Item_Pedido->fieldByName(QStringLiteral("EXPEDIDO")).asFloat()
                                    <= 0);
    };
    // B_Altera is left out on purpose of this outcome's scope: it keeps whatever state it had.
    auto bloqueados = [this] {
        B_Adiciona->setEnabled(false);
        B_Exclui->setEnabled(false);
    };
    auto refaturamento = [this] {
        B_Adiciona->setEnabled(false);
        B_Altera->setEnabled(true);
        B_Exclui->setEnabled(true);
    };
    if (BuscaConfig(QStringLiteral("forma_faturamento")).toString() == QStringLiteral("R")) {
        // The order of the tests matters in mode R: an order from BO that is not invoiced gets
        // change and removal without adding, even when its MODO_EMBARQUE would satisfy the third
        // test.
        if (origem == QStringLiteral("BO") && !faturado)
            refaturamento();
        else if (origem == QStringLiteral("CA") && cab("NUMERO_LACRE").isNull())
            habilitados();
        else if (cab("MODO_EMBARQUE").toDouble() > 0 && !faturado
                 && cab("PEDIDO_REFATURADO").toInt() != 1)
            habilitados();
        else
            bloqueados();
        return;
    }
    // Outside mode R the invoiced state is tested before the origin, so an invoiced order is
    // blocked from CA and BO alike. An origin that is neither of the two is blocked as well.
    if (cab("CONDICAO_PEDIDO").toString() == QStringLiteral("FATURADO")
        || (cab("PEDIDO_REFATURADO").toInt() == 1 && origem != QStringLiteral("BO")))
        bloqueados();
    else if (origem == QStringLiteral("CA"))
        habilitados();
    else if (origem == QStringLiteral("BO"))
        refaturamento();
    else
        bloqueados();
}

// Finds out whether the database user is a representative and records it in
// vRepresentanteDigitando and vTipoRepresentante. A new order is filled with that representative,
// or cleared of one, and then the representative field is opened or locked.
void TF_DigitacaoPedidoDetalhe::agenteDigitando(bool inserindo)
{
    Query &c = Cabecalho();
    auto q
        = abre({QStringLiteral("SELECT /*PRG#270*/ E.CODIGO_ENTIDADE, R.CODIGO_REPRESENTANTE,"),
                QStringLiteral("       R.TIPO_AGENTE, R.NOME_FANTASIA AS FANTASIA, R.VENDA_PADRAO"),
                QStringLiteral("  FROM NUVRA_RH.FUNCIONARIO F"),
                QStringLiteral("  JOIN NUVRA_FIN.REPRESENTANTE R ON R.ID_ENTIDADE = F.ID_ENTIDADE"),
                QStringLiteral("  JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = R.ID_ENTIDADE"),
                QStringLiteral(" WHERE F.USERNAME = :USUARIO")},
               {{QStringLiteral("USUARIO"), Value(UsuarioBanco())}});
    vRepresentanteDigitando = !q->isEmpty();
    vTipoRepresentante.clear();
    const QString condicao = c.fieldByName(QStringLiteral("CONDICAO_PEDIDO")).asString();
    const bool alteravel = condicao != QStringLiteral("FATURADO")
                           && condicao != QStringLiteral("CANCELADO")
                           && c.fieldByName(QStringLiteral("PEDIDO_REFATURADO")).asInteger() != 1;
    if (vRepresentanteDigitando) {
        vTipoRepresentante = q->fieldByName(QStringLiteral("TIPO_AGENTE")).asString();
        if (inserindo) {
            c.fieldByName(QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"))
                .setValue(q->fieldByName(QStringLiteral("CODIGO_ENTIDADE")).value());
            c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE"))
                .setValue(q->fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value());
            c.fieldByName(QStringLiteral("NOME_FANTASIA_REPRESENTANTE"))
                .setValue(q->fieldByName(QStringLiteral("FANTASIA")).value());
            c.fieldByName(QStringLiteral("Forma_Pedido"))
                .setValue(q->fieldByName(QStringLiteral("VENDA_PADRAO")).value());
            // The team is looked up only where the header has none and the filter is E, so a team
            // already set is not replaced.
            if (c.fieldByName(QStringLiteral("CODIGO_EQUIPE_VENDA")).isNull()
                && vFiltro_digitacao_pedido == QStringLiteral("E")) {
                const Value equipe = BuscaEquipeVendaUsuario(
                    q->fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).asFloat());
                // BuscaEquipeVendaUsuario answers with empty text unless exactly one team fits.
                // That is stored as null, leaving the team for the user to enter.
                c.fieldByName(QStringLiteral("CODIGO_EQUIPE_VENDA"))
                    .setValue(equipe.toString().isEmpty() ? Value() : equipe);
                // Completes the team's id and description from the code just stored; with a null
                // code it returns at once.
                dbEquipeVendaExit();
            }
        }
        // Under filter E, types S and G may choose another representative, and any other type is
        // held to the one in the header. With a different filter, or an order that can no longer
        // change, the field is left as it is.
        if (vFiltro_digitacao_pedido == QStringLiteral("E") && alteravel) {
            const bool livre = vTipoRepresentante == QStringLiteral("S")
                               || vTipoRepresentante == QStringLiteral("G");
            DBEdit1->setReadOnly(!livre);
            pintaEdit(DBEdit1, livre);
            b_representante->setEnabled(livre);
        }
        return;
    }
    // Somebody who is not a representative starts a new order with these fields empty, so nothing
    // set earlier during the insertion is taken for a choice.
    if (inserindo) {
        c.fieldByName(QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE")).clear();
        for (const char *campo :
             {"NOME_FANTASIA_REPRESENTANTE", "CODIGO_REPRESENTANTE", "Forma_Pedido"})
            c.fieldByName(QString::fromUtf8(campo)).clear();
    }
    if (alteravel) {
        DBEdit1->setReadOnly(false);
        pintaEdit(DBEdit1, true);
        b_representante->setEnabled(true);
    }
}

void TF_DigitacaoPedidoDetalhe::cxGridItensCustomDrawCell(int record,
                                                          erp::ui::GridColumn *column,
                                                          erp::ui::CellStyle &style)
{
    Q_UNUSED(column);
    Query &q = *Q_Item_Pedido;
    // Values are read by record number, because the grid paints rows other than the current one
    // and moving the cursor while painting would disturb the list.
    auto valor = [&q, record](const char *campo) {
        const erp::db::Field *f = q.findField(QString::fromUtf8(campo));
        return f ? q.valueAt(record, f->index()) : Value();
    };
    style.text = Qt::black;
    // The colours are applied from weak to strong, each later rule overwriting the text colour:
    // cancelled items red, wholly cut ones green, then the current row, then a low price.
    if (valor("ROTULO").toString() == QStringLiteral("CANCELADO"))
        style.text = Qt::red;
    else if (valor("QUANTIDADE").toDouble() == 0 && valor("QUANTIDADE_CORTE").toDouble() > 0)
        style.text = QColor(0, 128, 0);
    if (record == q.recNo()) {
        style.text = Qt::white;
        style.background = QColor(0x0A, 0x24, 0x6A);
    }
    // The price warning is for users who may release prices, and it rests while an item is being
    // edited. With a minimum of 10.00, a price of 9.90 is red and 10.00 is not. On the current row
    // the red text stays over the dark background.
    if (vPERMITE_LIBERAR_PRECO_VENDA && !emEdicao(q) && !valor("PRECO_MINIMO").isNull()
        && valor("VALOR_UNITARIO").toDouble() < valor("PRECO_MINIMO").toDouble()) {
        style.text = Qt::red;
        // Painting one such cell is enough to bring up the message panel, and nothing in this
        // handler hides it again.
        pnlMensagemGrid->show();
    }
}

QString TF_DigitacaoPedidoDetalhe::HintUnidadesVendidas(int record) const
{
    Q_UNUSED(record);
    return QStringLiteral("Base de calculo para variação de preços por unidade vendida");
}

// --- header fields -----------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::AtualizaAbasCategoria()
{
    // Opens the category named in the header and shows or hides the tabs that depend on it. Hiding
    // a tab also clears its data in the header, so no value stays behind where the user cannot see
    // it.
    Query &c = Cabecalho();
    Q_Categoria->close();
    Q_Categoria->setParam(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"),
                          c.fieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")).value());
    Q_Categoria->open();
    auto limpa = [&c](const char *campo) {
        // A field that is already null ends here, so hiding an unused tab does not put the header
        // into edit.
        if (c.fieldByName(QString::fromUtf8(campo)).isNull())
            return;
        if (!emEdicao(c))
            c.edit();
        c.fieldByName(QString::fromUtf8(campo)).clear();
    };
    if (Q_Categoria->isEmpty()) {
        mostraAba(Tab_Exp, false);
        limpa("SEQUENCIAL_PORTO");
        return;
    }
    // Either reason keeps the export tab: a category with SUB_OPERACAO EXP or a customer whose
    // state is EX. It goes away only when both are missing.
    if (Q_Categoria->fieldByName(QStringLiteral("SUB_OPERACAO")).asString() != QStringLiteral("EXP")
        && vUf_Cliente != QStringLiteral("EX")) {
        mostraAba(Tab_Exp, false);
        limpa("SEQUENCIAL_PORTO");
    } else {
        mostraAba(Tab_Exp, true);
    }
    if (Q_Categoria->fieldByName(QStringLiteral("GERAR_NOTA_REMESSA")).asInteger() != 1) {
        mostraAba(tabRemessaContaOrdem, false);
        tabRemessaContaOrdemPanelSituacaoSEFAZ->hide();
        limpa("CODIGO_CLIENTE_REMESSA");
        // The remittance note is stored in the main window's observations query and not in the
        // header, so it needs its own check for a row and its own edit.
        Query &obs = *F_DigitacaoPedido->Q_Observacoes;
        if (obs.isActive() && !obs.isEmpty()
            && !obs.fieldByName(QStringLiteral("OBSERVACAO_NOTA_REMESSA"))
                    .asString()
                    .trimmed()
                    .isEmpty()) {
            if (!emEdicao(obs))
                obs.edit();
            obs.fieldByName(QStringLiteral("OBSERVACAO_NOTA_REMESSA")).clear();
        }
        return;
    }
    mostraAba(tabRemessaContaOrdem, true);
    // Any record with TIPO_MOTIVO 7 for the remittance customer shows the panel; neither date nor
    // state is part of the test.
    auto b = abre({QStringLiteral("SELECT /*PRG#270*/ 1 FROM NUVRA_FIN.HISTORICO_BLOQUEIO_CLIENTE"),
                   QStringLiteral(" WHERE TIPO_MOTIVO = 7 AND CODIGO_CLIENTE = :CODIGO_CLIENTE")},
                  {{QStringLiteral("CODIGO_CLIENTE"),
                    c.fieldByName(QStringLiteral("CODIGO_CLIENTE_REMESSA")).value()}});
    tabRemessaContaOrdemPanelSituacaoSEFAZ->setVisible(!b->isEmpty());
}

void TF_DigitacaoPedidoDetalhe::dbEquipeVendaExit()
{
    Query &c = Cabecalho();
    // Leaving the field without a team, or with a record RegistroAlterado reports as unchanged,
    // costs no query and changes nothing.
    if (c.fieldByName(QStringLiteral("CODIGO_EQUIPE_VENDA")).isNull() || !RegistroAlterado(&c))
        return;
    // The code is searched only among the teams of the database user and compared as text. A code
    // of a team the user is not in finds nothing, just like an unknown one.
    auto q = abre(
        {QStringLiteral("SELECT /*PRG#270*/ DISTINCT EQP.ID_EQUIPE_VENDA, EQP.DESCRICAO"),
         QStringLiteral("  FROM NUVRA_VEN.EQUIPE_VENDA EQP"),
         QStringLiteral(
             "  JOIN NUVRA_VEN.EQUIPE_VENDA_USUARIO U ON U.ID_EQUIPE_VENDA = EQP.ID_EQUIPE_VENDA"),
         QStringLiteral(" WHERE U.USERNAME = :USUARIO"),
         QStringLiteral("   AND CAST(EQP.CODIGO_EQUIPE_VENDA AS varchar) = :CODIGO_EQUIPE_VENDA")},
        {{QStringLiteral("USUARIO"), Value(UsuarioBanco())},
         {QStringLiteral("CODIGO_EQUIPE_VENDA"),
          Value(c.fieldByName(QStringLiteral("CODIGO_EQUIPE_VENDA")).asString())}});
    if (!emEdicao(c))
        c.edit();
    // When nothing is found the id and the description become null, while the typed code stays in
    // the header.
    c.fieldByName(QStringLiteral("DESCRICAO_EQUIPE_VENDA"))
        .setValue(q->isEmpty() ? Value() : q->fieldByName(QStringLiteral("DESCRICAO")).value());
    c.fieldByName(QStringLiteral("ID_EQUIPE_VENDA"))
        .setValue(q->isEmpty() ? Value()
                               : q->fieldByName(QStringLiteral("ID_EQUIPE_VENDA")).value());
}

// Adapts the window to the customer just read. Each field read is guarded by the empty test, since
// an unknown customer also arrives here.
void TF_DigitacaoPedidoDetalhe::Q_ClienteAfterOpen()
{
    Query &c = Cabecalho();
    const bool vazio = Q_Cliente->isEmpty();
    if (emEdicao(c)) {
        const bool secoes = !vazio
                            && Q_Cliente->fieldByName(QStringLiteral("TEM_SECAO")).asInteger() > 0;
        Panel_Secao->setVisible(secoes);
        // For a new order, a customer with sections locks the header's price table and one without
        // them frees it. An existing order does not have its table field changed here.
        if (c.state() == DataSetState::Insert) {
            habilitaEdit(DBEdit5, !secoes);
            B_TabelaPreco->setEnabled(!secoes);
        }
    }
    vExigeInfPedidoCompraXML
        = vazio
              ? 0
              : static_cast<int>(
                  Q_Cliente->fieldByName(QStringLiteral("EXIGE_INF_PEDIDO_COMPRA_XML")).asInteger());
}

// The company comes from the main window's company query and the rest from the header. Parameter
// and field names differ, so the list pairs them; a new parameter from the header needs only a new
// pair.
void TF_DigitacaoPedidoDetalhe::Q_CondicaoDescontoBeforeOpen()
{
    Query &c = Cabecalho();
    Query &q = *Q_CondicaoDesconto;
    q.setParam(QStringLiteral("p_codigo_empresa"),
               F_DigitacaoPedido->Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    const std::pair<const char *, const char *> campos[] = {
        {"p_codigo_cliente", "CODIGO_CLIENTE"},
        {"p_codigo_representante", "CODIGO_REPRESENTANTE"},
        {"p_seq_especie_cobranca", "ID_ESPECIE_COBRANCA"},
        {"p_seq_condicao_pagamento", "SEQUENCIAL_CONDICAO_PAGAMENTO"},
        {"p_id_secao_comercial", "ID_SECAO_COMERCIAL"},
    };
    for (const auto &[parametro, campo] : campos)
        q.setParam(QString::fromUtf8(parametro), c.fieldByName(QString::fromUtf8(campo)).value());
}

// Keeps the customer code as it stands on entering the field, before typing replaces it. Without
// an open header there is nothing to read and the old value stays.
void TF_DigitacaoPedidoDetalhe::DBEdit4Enter()
{
    if (MainTable && MainTable->isActive())
        vcodClienteAntigo
            = Cabecalho().fieldByName(QStringLiteral("CODIGO_ENTIDADE_CLIENTE")).asFloat();
}

void TF_DigitacaoPedidoDetalhe::btnAtualizaLimiteCreditoClick()
{
    const unsigned sim = erp::ui::MB_YESNO | erp::ui::MB_ICONWARNING;
    if (erp::ui::messageBox(QStringLiteral("Deseja sincronizar os dados do cliente (Informações de "
                                           "Crédito) de acordo com a Matriz?"),
                            QStringLiteral(".:: Atenção ::."),
                            sim)
        != erp::ui::IDYES)
        return;
    if (Cabecalho().fieldByName(QStringLiteral("CODIGO_CLIENTE")).asString().trimmed().isEmpty()) {
        erp::ui::messageBox(
            QStringLiteral("É necessário informar o cliente para poder atualizar a Situação !!"),
            QStringLiteral(".:: Advertência ::."),
            erp::ui::MB_OK | erp::ui::MB_ICONWARNING);
        if (DBEdit4->isEnabled())
            setActiveControl(DBEdit4);
        return;
    }
    // Clearing the flag lets AtualizaCreditoCliente run the history procedure again when the
    // setting is 1. Answering no still reloads the figures, only without that procedure.
    if (vExecutouAtualizacaoLimiteCredCliente
        && erp::ui::messageBox(QStringLiteral(
                                   "O cliente deste pedido já atualizou os dados recentemente. "
                                   "Deseja realmente atualizar os dados novamente?"),
                               QStringLiteral(".:: Atenção ::."),
                               sim)
               == erp::ui::IDYES)
        vExecutouAtualizacaoLimiteCredCliente = false;
    AtualizaCreditoCliente();
}

// --- window helpers ----------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::AtualizaControlesMixProduto()
{
    Query &c = Cabecalho();
    const bool direto = c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_ORIGEM")).isNull();
    const bool visivel = direto && F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto;
    gbQtdeNegociadaMixProduto->setVisible(visivel);
    const bool fechado = c.fieldByName(QStringLiteral("FECHADO")).asInteger() == 1;
    if (visivel) {
        // Where the group is shown, a planned quantity above zero is required for the flag. Where
        // it is hidden the flag is true, since the user has no field to fill in.
        QuantidadePrevista_OK = c.fieldByName(QStringLiteral("QUANTIDADE_PREVISTA")).asFloat() > 0;
        btnCalcular->setEnabled(!fechado && Q_Item_Pedido->isActive() && !Q_Item_Pedido->isEmpty());
        edtQuantidadePrevista->setReadOnly(fechado);
        pintaEdit(edtQuantidadePrevista, !fechado);
    } else {
        QuantidadePrevista_OK = true;
    }
    // ValidaFecharAutomatico compares this caption to learn whether a click would close the order,
    // so the texts must stay the same in both places.
    B_FecharPedido->setText(fechado ? QStringLiteral("&Reabrir") : QStringLiteral("&Fechar"));
}

void TF_DigitacaoPedidoDetalhe::AtualizaPrecoMinimoItens()
{
    Query &c = Cabecalho();
    // A closed order keeps the minimum prices it has, and without an open list there are no rows
    // to work on.
    if (c.fieldByName(QStringLiteral("FECHADO")).asInteger() > 0 || !Q_Item_Pedido->isActive())
        return;
    if (c.fieldByName(QStringLiteral("VARIACAO_UNIDADE_VENDIDA")).asFloat() > 0)
        pnlMensagemGrid->hide();
    Query &q = *Q_Item_Pedido;
    // The pass moves the cursor through all rows, so the current one is remembered and restored at
    // the end.
    const int linha = q.recNo();
    const bool mix = F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto;
    // The item list is also reopened while the item window closes: these posts are no item saves.
    // Nor do the rows this pass visits run the scroll handler (and its settings lookups) once per
    // item: it runs once, for the row the pass comes back to.
    const bool antes = m_precosMinimos;
    m_precosMinimos = true;
    // Puts the flag back if one of the price queries throws. Left set, it would make
    // Q_Item_PedidoAfterScroll return at once from then on.
    auto restaura = qScopeGuard([this, antes] { m_precosMinimos = antes; });
    for (int r = 0; r < q.recordCount(); ++r) {
        q.setRecNo(r);
        auto item = [&q](const char *campo) {
            return q.fieldByName(QString::fromUtf8(campo)).value();
        };
        const double totalItem = item("TOTAL_QUANTIDADE_ITEM").toDouble();
        const double previsto = c.fieldByName(QStringLiteral("QUANTIDADE_PREVISTA")).asFloat();
        // In mix mode the larger of the planned and the total quantity counts: 100 planned with 80
        // in items asks for the price of 100, and with 120 in items for the price of 120.
        // Otherwise each item is priced by its own quantity.
        const double quantidade = mix ? (previsto >= totalItem ? previsto : totalItem)
                                      : item("QUANTIDADE_ITEM_FATOR").toDouble();
        // An item's own price table goes before the header's, which stands in when the item has
        // none.
        const Value tabela = item("SEQUENCIAL_TABELA_PRECO").toString().isEmpty()
                                 ? c.fieldByName(QStringLiteral("SEQUENCIAL_TABELA_PRECO")).value()
                                 : item("SEQUENCIAL_TABELA_PRECO");
        ConsultaPrecoPPL(tabela,
                         item("SEQUENCIAL_PRODUTO"),
                         c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value(),
                         c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value(),
                         c.fieldByName(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")).value(),
                         item("SEQUENCIAL_LINHA"),
                         c.fieldByName(QStringLiteral("SEQUENCIAL_REGIAO_VENDA")).value(),
                         c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value(),
                         c.fieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).value(),
                         c.fieldByName(QStringLiteral("ID_SECAO_COMERCIAL")).value(),
                         0,
                         quantidade,
                         item("SEQUENCIAL_ITEM_PEDIDO"),
                         item("ID_CAMPANHA_FIFO"),
                         c.fieldByName(QStringLiteral("DATA_EMISSAO")).value());
        // The minimum goes into the row as the grid shows it, four decimals; the row is not an
        // item change and stays out of the cached updates.
        const double minimo = Q_PPL_TABELA_PRECO->isEmpty()
                                  ? 0
                                  : Q_PPL_TABELA_PRECO->fieldByName(QStringLiteral("PRECO_MINIMO"))
                                        .asFloat();
        // Four decimals are kept by scaling: 12.34567 becomes 123456.7, rounds to 123457 and is
        // stored as 12.3457. No price row stores 0.
        if (erp::db::Field *f = q.findField(QStringLiteral("PRECO_MINIMO")))
            q.setValueAt(r, f->index(), Value(std::round(minimo * 10000) / 10000));
    }
    // With no rows there is no position to restore and no row for the scroll handler; the guard
    // resets the flag on the way out.
    if (q.isEmpty())
        return;
    if (linha >= 0 && linha < q.recordCount())
        q.setRecNo(linha);
    // The flag is restored by hand here, because waiting for the guard would leave it set during
    // the call below and Q_Item_PedidoAfterScroll would do nothing.
    restaura.dismiss();
    m_precosMinimos = antes;
    // When an outer caller had already set the flag, the handler is not run here, as that caller
    // still has it held back.
    if (!antes)
        Q_Item_PedidoAfterScroll();
}

// Opens the shared Q_PPL_TABELA_PRECO for one set of values. The result stays open for the caller
// and is replaced by the next call, so it must be read in between. Most arguments are of the same
// type, so a swapped pair compiles; check the order against the list below.
void TF_DigitacaoPedidoDetalhe::ConsultaPrecoPPL(const Value &tabela,
                                                 const Value &produto,
                                                 const Value &empresa,
                                                 const Value &cliente,
                                                 const Value &condicao,
                                                 const Value &linha,
                                                 const Value &regiao,
                                                 const Value &representante,
                                                 const Value &especie,
                                                 const Value &secao,
                                                 double peso,
                                                 double quantidadePrevista,
                                                 const Value &itemPedido,
                                                 const Value &campanha,
                                                 const Value &data)
{
    Query &q = *Q_PPL_TABELA_PRECO;
    q.close();
    const std::pair<const char *, Value> parametros[] = {
        {"SEQ_TABELA_PRECO", tabela},
        {"SEQ_PRODUTO", produto},
        {"CODIGO_EMPRESA", empresa},
        {"CODIGO_CLIENTE", cliente},
        {"SEQ_CONDICAO_PAGAMENTO", condicao},
        {"DATA", data},
        {"SEQUENCIAL_LINHA", linha},
        {"SEQUENCIAL_REGIAO_VENDA", regiao},
        {"CODIGO_REPRESENTANTE", representante},
        {"SEQ_ESPECIE_COBRANCA", especie},
        {"ID_SECAO_COMERCIAL", secao},
        {"PESO", Value(peso)},
        {"QUANTIDADE_PREVISTA", Value(quantidadePrevista)},
        {"SEQUENCIAL_ITEM_PEDIDO", itemPedido},
        {"ID_CAMPANHA_FIFO", campanha},
    };
    for (const auto &[nome, valor] : parametros)
        q.setParam(QString::fromUtf8(nome), valor);
    q.open();
}

// Finds the currency index of the order's price table. It has to run before the item list opens,
// because Q_Item_PedidoBeforeOpen passes the index on. A table that is not found gives 0.
void TF_DigitacaoPedidoDetalhe::ValidaIndiceDolar()
{
    if (BuscaConfig(QStringLiteral("codigo_pais_empresa")).toInt() != 5860)
        return;
    auto q = abre(
        {QStringLiteral("SELECT /*PRG#270*/ I.DESCRICAO, T.CODIGO_INDICE"),
         QStringLiteral("  FROM NUVRA_VEN.TABELA_PRECO T"),
         QStringLiteral("  JOIN NUVRA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE"),
         QStringLiteral(
             " WHERE T.NUMERO_TABELA = :NUMERO_TABELA AND T.CODIGO_EMPRESA = :CODIGO_EMPRESA")},
        {{QStringLiteral("NUMERO_TABELA"),
          Cabecalho().fieldByName(QStringLiteral("NUMERO_TABELA")).value()},
         {QStringLiteral("CODIGO_EMPRESA"),
          F_DigitacaoPedido->Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value()}});
    IndiceDolarTabela = q->isEmpty() ? 0
                                     : q->fieldByName(QStringLiteral("CODIGO_INDICE")).asFloat();
}

// Outside country setting 5860 the panel is left as it is. Within it, the panel is shown for
// categories that use reserved invoice numbers.
void TF_DigitacaoPedidoDetalhe::ExibeNumeroReservadoNota()
{
    if (BuscaConfig(QStringLiteral("codigo_pais_empresa")).toInt() != 5860)
        return;
    const Value reservada = BuscaValorChave(
        QStringLiteral("NUVRA_VEN.CATEGORIA_PEDIDO"),
        QStringLiteral("UTILIZA_NUMERACAO_NF_RESERVADA"),
        QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"),
        QString(),
        Cabecalho().fieldByName(QStringLiteral("sequencial_categoria_pedido")).value());
    pnlNumeroReservado->setVisible(reservada.toInt() == 1);
}

// Records whether a transfer order refers to this order. BloqueiaPedidoTransferencia reads the
// flag, so this has to run first.
void TF_DigitacaoPedidoDetalhe::VerificaOrdemTransferencia(double sequencialPedido)
{
    v_gerado_automatico_ordem_transferencia
        = !abre({QStringLiteral("SELECT /*PRG#270*/ 1 FROM NUVRA_PCP.ORDEM_TRANSFERENCIA"),
                 QStringLiteral(" WHERE TRANSF_SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")},
                {{QStringLiteral("SEQUENCIAL_PEDIDO"), Value(sequencialPedido)}})
               ->isEmpty();
}

void TF_DigitacaoPedidoDetalhe::BloqueiaPedidoTransferencia()
{
    if (!v_gerado_automatico_ordem_transferencia)
        return;
    // Everything is locked first and the exit button freed afterwards. Control settings applied
    // later would undo the lock, so this belongs after them.
    HabilitaControles(this, false);
    B_Sair->setEnabled(true);
    erp::ui::messageDlg(QStringLiteral(
                            "Pedido Gerado Automaticamente através do processo de Ordem de "
                            "Transferência. Somente é permitido visualizar os dados"),
                        Icon::Information,
                        {Result::Ok});
}

// Finds the one sales team shared by the user and the given representative. A code of 0 lifts the
// condition on the representative, leaving all the user's teams. DISTINCT keeps a team reached
// through several members from counting more than once.
Value TF_DigitacaoPedidoDetalhe::BuscaEquipeVendaUsuario(double codigoRepresentante)
{
    auto q = abre(
        {QStringLiteral(
             "SELECT /*PRG#270*/ DISTINCT EQP.ID_EQUIPE_VENDA, EQP.CODIGO_EQUIPE_VENDA,"),
         QStringLiteral("       EQP.DESCRICAO"),
         QStringLiteral("  FROM NUVRA_VEN.EQUIPE_VENDA EQP"),
         QStringLiteral(
             "  JOIN NUVRA_VEN.EQUIPE_VENDA_MEMBRO M ON M.ID_EQUIPE_VENDA = EQP.ID_EQUIPE_VENDA"),
         QStringLiteral(
             "  JOIN NUVRA_VEN.EQUIPE_VENDA_USUARIO U ON U.ID_EQUIPE_VENDA = EQP.ID_EQUIPE_VENDA"),
         QStringLiteral(" WHERE (M.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE"),
         QStringLiteral("        OR CAST(:CODIGO_REPRESENTANTE AS numeric) = 0)"),
         QStringLiteral("   AND U.USERNAME = :USUARIO")},
        {{QStringLiteral("CODIGO_REPRESENTANTE"), Value(codigoRepresentante)},
         {QStringLiteral("USUARIO"), Value(UsuarioBanco())}});
    // None and several are answered alike, with empty text instead of null, which agenteDigitando
    // turns into null. A user in two matching teams therefore gets no suggestion.
    if (q->recordCount() != 1)
        return Value(QString());
    return q->fieldByName(QStringLiteral("CODIGO_EQUIPE_VENDA")).value();
}

void TF_DigitacaoPedidoDetalhe::Q_CategoriaAfterOpen()
{
    Query &q = *Q_Categoria;
    // An empty category resets both flags, so nothing carries over from the one read before. The
    // auxiliary quantity is asked for only under METODO_M, whatever the category says.
    vExigeInfQtdeAuxiliar
        = !q.isEmpty() && F_DigitacaoPedido->vCalculoFaturamento == QStringLiteral("METODO_M")
              ? static_cast<int>(
                  q.fieldByName(QStringLiteral("INFORMAR_QTDE_AUX_MOV_ESTOQUE")).asInteger())
              : 0;
    vValidarCotaEstoqueComercial
        = !q.isEmpty() && q.fieldByName(QStringLiteral("UTILIZA_COTA_ESTOQUE")).asInteger() == 1;
}

// --- payment history ---------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::btnSituacaoPagamentoClick()
{
    // The pointer owns the window, which is destroyed when this method ends. The order number is
    // handed over before showModal, because that call does not return until the window closes.
    std::unique_ptr<TF_HistoricoTransacaoPagamento> historico(
        erp::ui::create<TF_HistoricoTransacaoPagamento>(this));
    historico->SetSequencialPedido(
        Cabecalho().fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat());
    historico->showModal();
}
