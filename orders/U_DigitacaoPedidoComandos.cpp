// The order list's commands on the current or the listed orders (load, cancellation, move, stock
// balance, export), the checks the load windows call, and the routing-link helpers.

#include "orders/AberturaRomaneio.h"
#include "orders/U_DigitacaoPedido.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/DialogoGlobal.h"
#include "orders/U_DigitacaoPedidoCancelamento.h"
#include "orders/U_DigitacaoPedidoConsultaSaldo.h"
#include "orders/U_DigitacaoPedidoMover.h"
#include "orders/U_Login_Confirmacao.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QStyle>

#include <exception>
#include <memory>

using erp::Value;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

// A key or code in a message: plain decimal digits, no grouping.
QString textoNumero(const Value &v)
{
    // A null key becomes an empty text, so a message does not show a 0 that no order has.
    return v.isNull() ? QString() : erp::floatToStr(v.toDouble());
}

// Only informs. The dialog's answer is dropped, so a caller that must stop has to return by
// itself.
void aviso(const QString &texto)
{
    erp::ui::messageDlg(texto, Icon::Warning, {Result::Ok});
}

// One block of the original: takes effect whole or not at all.
void executaBloco(const QString &sql, const std::vector<Value> &valores)
{
    // The values bind by position: the first of `valores` is $1, the second $2.
    DataBase().transact([&] { DataBase().exec(sql, valores); });
}

// Only an explicit Yes counts; any other way out of the dialog is taken as a refusal.
bool confirma(const QString &texto)
{
    return erp::ui::messageDlg(texto, Icon::Confirmation, {Result::Yes, Result::No}) == Result::Yes;
}

} // namespace

// Creates the export button and ties the toolbar and the order query to this form's handlers.
// ToolBar1, the other buttons and MainTable must exist before the call, since all of them are
// dereferenced here.
void TF_DigitacaoPedido::ligaComandos()
{
    btnExportaExcel = new erp::forms::SpeedButton(ToolBar1,
                                                  QStringLiteral("btnExportaExcel"),
                                                  QString(),
                                                  QStringLiteral("Exportar para Excel"));
    // a picture and no caption, as the design has it
    btnExportaExcel->setIcon(btnExportaExcel->style()->standardIcon(QStyle::SP_DialogSaveButton));
    // The export button has just been added to the bar, so the exit button is moved behind it to
    // stay last.
    erp::forms::MoveParaFimDaBarra(B_Sair);
    B_Carregamento->OnClick = [this] { B_CarregamentoClick(); };
    B_Cancela->OnClick = [this] { B_CancelaClick(); };
    B_MoverPedido->OnClick = [this] { B_MoverPedidoClick(); };
    B_Pesquisa_Principal->OnClick = [this] { B_Pesquisa_PrincipalClick(); };
    btnExportaExcel->OnClick = [this] { btnExportaExcelClick(); };
    // The grid keeps its focused row and the order query's current row in step: a row change is
    // a scroll of the query. Walks over the rows (marks, the load's keys) run with the controls
    // disabled and change no button.
    MainTable->afterScroll = [this](Query &q) {
        // m_linhaFocada is left as it was during such a walk, so the first scroll after the
        // controls come back is compared with the row focused before the walk.
        if (q.controlsDisabled())
            return;
        // Going to the row the query is already on (the search's "first row" right after the
        // opening) does not move the grid's focus.
        const std::pair<int, int> linha{m_aberturasMainTable, q.recNo()};
        if (linha == m_linhaFocada)
            return;
        // Stored before the refresh, so a scroll to the same row raised during it would end at the
        // comparison above.
        m_linhaFocada = linha;
        view_PedidoFocusedRecordChanged();
    };
}

// --- button states --------------------------------------------------------------------------------

void TF_DigitacaoPedido::view_PedidoFocusedRecordChanged()
{
    // Called ahead of the test for an empty list, so the permission is looked up even when there
    // is no order to judge.
    BuscaPermissaoUsuario();
    // Without a current order there is nothing to read, and the buttons keep the state they had.
    if (!MainTable->isActive() || MainTable->isEmpty())
        return;
    auto campo = [this](const char *nome) -> erp::db::Field & {
        return MainTable->fieldByName(QString::fromUtf8(nome));
    };
    // An order can go to a load while it has none, or while the load it is in has ROM_EXPEDIDO 0.
    // An order in load 50 with ROM_EXPEDIDO 1 therefore disables the button.
    B_Carregamento->setEnabled(campo("SEQUENCIAL_ROMANEIO").isNull()
                               || campo("ROM_EXPEDIDO").asInteger() == 0);
    // All three fields must agree before the order counts as cancelled here; if one differs, the
    // permission decides instead. This test has to follow the one on the load, because it
    // overrides that result for B_Carregamento.
    if (campo("SITUACAO").asString() == QStringLiteral("C")
        && campo("SITUACAO_PEDIDO").asString() == QStringLiteral("CA")
        && campo("CONDICAO_PEDIDO").asString() == QStringLiteral("CANCELADO")) {
        B_Cancela->setEnabled(false);
        B_Carregamento->setEnabled(false);
    } else {
        // A second attempt, made only when the call at the top left the permission query closed.
        if (!Q_VerificaPermissao->isActive())
            BuscaPermissaoUsuario();
        // No permission row means no right to cancel. isEmpty() is tested first so that the field
        // is read only when there is a row.
        B_Cancela->setEnabled(
            !Q_VerificaPermissao->isEmpty()
            && Q_VerificaPermissao->fieldByName(QStringLiteral("CANCELAR_PEDIDO")).asInteger() == 1);
    }
    // An order that belongs to a contract cannot be altered from the list. Altera1 copies the
    // button's state, so the two ways into the alteration do not disagree.
    B_Altera->setEnabled(campo("ID_CONTRATO").isNull());
    Altera1->setEnabled(B_Altera->isEnabled());
}

// --- load -------------------------------------------------------------------------------------------

namespace {

// The static inside the function is built on first use, so a registration made while other units
// are still initialising their own statics finds it ready.
AberturaRomaneio &aberturaRomaneio()
{
    static AberturaRomaneio abertura;
    return abertura;
}

} // namespace

// A later registration replaces the earlier one; just one opener is held at a time.
void RegistraAberturaRomaneio(AberturaRomaneio abertura)
{
    aberturaRomaneio() = std::move(abertura);
}

// Raises an error instead of handing out an empty function. The reference shows whatever is
// registered at the time of use, so a caller that needs a stable opener takes a copy.
const AberturaRomaneio &AberturaRomaneioRegistrada()
{
    if (!aberturaRomaneio())
        throw erp::Error(QStringLiteral("A janela de romaneio não foi registrada no módulo."));
    return aberturaRomaneio();
}

// Collects the keys of the listed orders into IN list 2, opens the registered load window on them
// and then searches the list again. The user's right is checked before the list or the window is
// touched.
void TF_DigitacaoPedido::B_CarregamentoClick()
{
    // The enabled state carries the rule set by view_PedidoFocusedRecordChanged, so it is tested
    // here as well for a call that does not come from a mouse click.
    if (!B_Carregamento->isEnabled())
        return;
    {
        // The inner block ends the query's life before the load window opens.
        Query q(&DataBase());
        q.setSql({QStringLiteral("SELECT PERMITE_GERAR_ROM_TELA_PEDIDO   "),
                  QStringLiteral("  FROM NUVRA_RH.FUNCIONARIO  "),
                  QStringLiteral(" WHERE USERNAME = CAST(session_user AS varchar) ")});
        q.open();
        // A user without a row in FUNCIONARIO is refused just like one whose flag is not 1. The
        // user is the one of the database session, not a name typed in a form.
        if (q.isEmpty() || q.field(0).asInteger() != 1) {
            aviso(QStringLiteral("Atenção! Usuário sem permissão para gerar romaneio! Verifique!"));
            return;
        }
    }
    // Fetched before the IN list is cleared, so a missing registration raises while nothing has
    // been changed yet.
    const AberturaRomaneio abre = AberturaRomaneioRegistrada();
    // List 2 has to start empty, or the keys of an earlier click would be loaded together with
    // those of this one.
    LimpaClausulaIn(2);
    bool selecao = false;
    if (MainTable->isActive() && !MainTable->isEmpty()) {
        // With the controls disabled, the afterScroll handler returns at once and the walk leaves
        // the buttons alone.
        MainTable->disableControls();
        // The destructor enables the controls again on every way out of the block, also when
        // InsereClausulaIn raises. Otherwise afterScroll would go on ignoring row changes.
        struct Reabilita
        {
            Query *q;
            ~Reabilita() { q->enableControls(); }
        } reabilita{MainTable};
        // The column is looked up once, as valueAt takes its index for each row.
        const int chave = MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).index();
        // The orders the grid shows after its own column filter; the print marks play no part.
        for (const int r : view_Pedido->shownRecords()) {
            const Value pedido = MainTable->valueAt(r, chave);
            // A row without a key is skipped. `selecao` turns true with the first key written, so
            // it tells the load window whether list 2 holds anything.
            if (!pedido.isNull()) {
                InsereClausulaIn(2, pedido);
                selecao = true;
            }
        }
        // Still under the guard, which is destroyed at the end of this block, so going to the
        // first row refreshes no button from here.
        MainTable->first();
    }
    // The list is searched again whatever happened in the load window, which may have changed
    // orders before it failed; a failure of that search does not hide the window's own.
    try {
        abre(*this, selecao);
    } catch (...) {
        // Held apart because the inner catch deals with a second exception. The one raised again
        // below must be the window's own, not that of the search.
        const std::exception_ptr erro = std::current_exception();
        try {
            localizaDeNovo();
        } catch (...) {
        }
        std::rethrow_exception(erro);
    }
    // Outside the try block: after a load window that ended well, a failure of the search does
    // reach the caller.
    localizaDeNovo();
}

// Runs the search by clicking its button in code. ChamadaTelaDetalhe is true only while that click
// lasts, which lets the search tell this call from the user's own.
void TF_DigitacaoPedido::localizaDeNovo()
{
    ChamadaTelaDetalhe = true;
    try {
        B_Localiza->Click();
    } catch (...) {
        // Reset on the failing path too, or the user's next search would still carry the flag.
        ChamadaTelaDetalhe = false;
        throw;
    }
    ChamadaTelaDetalhe = false;
}

// True means the load may go on, which includes a check that is switched off and a company without
// a parameters row. On false the user has already been told why.
bool TF_DigitacaoPedido::ValidaTipoFretePedidoRomaneio(double pSequencialRomaneio)
{
    // Opened on first need and left open, so later calls reuse the row that was read then.
    if (!Q_Parametros->isActive())
        Q_Parametros->open();
    if (Q_Parametros->isEmpty()
        || Q_Parametros->fieldByName(QStringLiteral("VALIDAR_TIPO_FRETE_ROMANEIO")).asInteger() == 0)
        return true;
    Query q(&DataBase());
    // The window count runs after the GROUP BY, so Registros counts the different freight modes
    // and not the orders. Five orders, four with mode 1 and one with mode 2, give two rows, each
    // with Registros 2.
    q.setSql({QStringLiteral(" select p.codigo_modalidade_frete "),
              QStringLiteral("       ,count(*) over() Registros "),
              QStringLiteral("   from nuvra_ven.pedido p "),
              QStringLiteral("  where p.sequencial_romaneio = :sequencial_romaneio "),
              QStringLiteral(" group by p.codigo_modalidade_frete ")});
    q.setParam(QStringLiteral("sequencial_romaneio"), Value(pSequencialRomaneio));
    q.open();
    // A load without orders gives no row and passes; one single mode gives 1 and passes too.
    if (!q.isEmpty() && q.fieldByName(QStringLiteral("Registros")).asInteger() != 1) {
        erp::ui::messageBox(QStringLiteral("Atenção!") + QStringLiteral("\r")
                                + QStringLiteral("Não podem ser misturados em um mesmo Romaneio "
                                                 "pedidos com Modalidades de Frete diferentes. "
                                                 "Verifique!"),
                            QStringLiteral("Atenção"),
                            erp::ui::MB_OK | erp::ui::MB_ICONWARNING);
        return false;
    }
    return true;
}

// Decides whether a client with overdue debts may enter the load. On true, usuarioInclusaoRomaneio
// and dataInclusaoRomaneio tell who admitted the client and when; on false they keep what they
// held, so they are to be read only after true.
bool TF_DigitacaoPedido::validaClienteInadimplenteRomaneio(double codigoCliente,
                                                           double codigoEmpresa)
{
    Query q(&DataBase());
    // Joins unpaid overdue titles with open cheques that have a return movement. Both halves
    // demand VALIDA_CLIENTE_DEV_ROMANEIO = 1 for the company, so with the parameter off the result
    // is empty and the client passes. ORDER BY 4 sorts by due date, which puts the oldest debt in
    // the first row, the one the question quotes. The cheque number is cast to text to match the
    // document column of the first half.
    q.setSqlText(QStringLiteral(R"(SELECT /*PRG# 0263*/ T.CODIGO_CLIENTE, C.RAZAO_SOCIAL,
       T.NUMERO_DOCUMENTO AS DOCUMENTO, T.DATA_VENCIMENTO AS VENCIMENTO, T.VALOR
  FROM NUVRA_FIN.TITULO_RECEBER T
  JOIN NUVRA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA
  JOIN NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE
 WHERE T.CODIGO_CLIENTE = :CODIGO_CLIENTE
   AND E.TIPO IN ('CO', 'CA')
   AND T.DATA_BAIXA IS NULL
   AND T.DATA_VENCIMENTO < CAST(:HOJE AS timestamp)
   AND T.CODIGO_EMPRESA_LOCAL = :CODIGO_EMPRESA
   AND EXISTS (SELECT 1 FROM NUVRA_VEN.PARAMETROS PA
                WHERE PA.CODIGO_EMPRESA = :CODIGO_EMPRESA AND PA.VALIDA_CLIENTE_DEV_ROMANEIO = 1)
UNION ALL
SELECT CH.CODIGO_CLIENTE, C.RAZAO_SOCIAL, CAST(CH.NUMERO AS varchar), CH.VENCIMENTO, CH.VALOR
  FROM NUVRA_FIN.CHEQUE_PRE CH
  JOIN NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = CH.CODIGO_CLIENTE
 WHERE CH.CODIGO_CLIENTE = :CODIGO_CLIENTE
   AND CH.DATA_BAIXA IS NULL
   AND EXISTS (SELECT 1 FROM NUVRA_FIN.MOVIMENTO_CHEQUE_PRE M
                 JOIN NUVRA_FIN.MOTIVO_DEVOLUCAO MD ON MD.ID_MOTIVO_DEVOLUCAO = M.ID_MOTIVO_DEVOLUCAO
                WHERE M.ID_CHEQUE_PRE = CH.ID_CHEQUE_PRE AND M.TIPO = 2)
   AND CH.CODIGO_EMPRESA_LOCAL = :CODIGO_EMPRESA
   AND EXISTS (SELECT 1 FROM NUVRA_VEN.PARAMETROS PA
                WHERE PA.CODIGO_EMPRESA = :CODIGO_EMPRESA AND PA.VALIDA_CLIENTE_DEV_ROMANEIO = 1)
 ORDER BY 4)"));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(codigoEmpresa));
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(codigoCliente));
    // The start of the server's day makes a title due today not yet overdue: on the 10th, one due
    // on the 9th is found and one due on the 10th is not.
    q.setParam(QStringLiteral("HOJE"), Value(DataServidor().date().startOfDay()));
    q.open();
    if (q.isEmpty()) {
        // Nothing is owed, so no one has to authorise and the connected user is recorded.
        usuarioInclusaoRomaneio = UsuarioBanco();
        dataInclusaoRomaneio = DataServidor();
        return true;
    }
    const QString aspas = QStringLiteral("\"");
    // Only the first row is quoted. The fields are read by position (0 code, 1 name, 3 due date),
    // so the order of the SELECT's columns matters here.
    const QString pergunta = QStringLiteral("O cliente ") + aspas + textoNumero(q.field(0).value())
                             + QStringLiteral(" - ") + q.field(1).asString() + aspas
                             + QStringLiteral(" possui título vencido desde ")
                             + erp::formatDateTime(erp::formatSettings().shortDateFormat,
                                                   q.field(3).asDateTime())
                             + QStringLiteral(". Confirma a inclusão deste pedido no Romaneio?");
    // A refusal ends here, before anyone is asked to log in.
    if (erp::ui::messageBox(pergunta,
                            QStringLiteral(".:Aviso:."),
                            erp::ui::MB_YESNO | erp::ui::MB_ICONQUESTION)
        != erp::ui::IDYES)
        return false;

    bool conectou = false;
    bool permite = false;
    QString usuario;
    try {
        // The dialog belongs to this local, so its answers are copied into the variables declared
        // outside before the block ends. The right is asked only of a user who did connect.
        DialogoGlobal<TF_Login_Confirmacao> login(this, F_Login_Confirmacao);
        login.dialogo->showModal();
        conectou = login.dialogo->conectou;
        if (conectou) {
            usuario = login.dialogo->current_user;
            permite = login.dialogo->permiteClienteDevRomaneio();
        }
    } catch (const std::exception &) {
        // A std::exception from the login or from the permission lookup is replaced by
        // erp::abort(), and nothing has been recorded by then.
        erp::abort();
    }
    // Giving up the login returns without a message; only a user who connected and lacks the right
    // gets one below.
    if (!conectou)
        return false;
    if (!permite) {
        erp::ui::messageBox(QStringLiteral("O usuário informado não possue permissão para incluir "
                                           "Cliente Inadimplente na Montagem de Romaneio!"),
                            QStringLiteral(".:Aviso:."),
                            erp::ui::MB_OK | erp::ui::MB_ICONERROR);
        return false;
    }
    // The user who confirmed in the login dialog is recorded here, who may be another than the
    // connected one.
    usuarioInclusaoRomaneio = usuario;
    dataInclusaoRomaneio = DataServidor();
    return true;
}

// --- cancellation -----------------------------------------------------------------------------------

void TF_DigitacaoPedido::B_CancelaClick()
{
    if (!MainTable->isActive() || MainTable->isEmpty())
        return;
    // The refusals come in steps: this question, then a link to an incident report, then, for an
    // invoiced order, an invoice still in force and a second question. Only an order that passes
    // them reaches Cancela_Pedido.
    if (!confirma(QStringLiteral("Deseja cancelar o pedido selecionado ?")))
        return;
    // Taken once, so the checks, the messages and the cancellation speak of the same order
    // whatever happens to the current row meanwhile.
    const Value pedido = MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    {
        Query q(&DataBase());
        q.setObjectName(QStringLiteral("Q_VerificaBoletimOcorrencia"));
        q.setSql(
            {QStringLiteral("SELECT /*PRG# 0263*/ ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO "
                            "FROM NUVRA_VEN.BOLETIM_PEDIDO_REFATURADO "
                            "WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")});
        q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
        q.open();
        // One linked row is enough to refuse; the message names the report of the first.
        if (!q.isEmpty()) {
            aviso(QStringLiteral("Não é possivel Cancelar o Pedido ") + textoNumero(pedido)
                  + QStringLiteral(", ele esta vinculado ao Boletim de Ocorrencia ")
                  + textoNumero(q.field(0).value()));
            return;
        }
    }
    // Invoices are looked for only when the condition is FATURADO; an order in another condition
    // goes straight to the cancellation.
    if (MainTable->fieldByName(QStringLiteral("CONDICAO_PEDIDO")).asString()
        == QStringLiteral("FATURADO")) {
        Query q(&DataBase());
        q.setObjectName(QStringLiteral("Q_Nota_Saida"));
        q.setSql(
            {QStringLiteral("SELECT /*PRG# 0263*/ COUNT(*) AS QUANTIDADE "
                            "FROM NUVRA_MAT.NOTA_SAIDA "
                            "WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND SITUACAO <> 'C'")});
        q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
        q.open();
        // COUNT(*) without grouping returns one row even when nothing matches, so the field can be
        // read without testing isEmpty(). With two invoices, one of them in SITUACAO 'C', the
        // count is 1 and the order is refused.
        if (q.field(0).asInteger() > 0) {
            aviso(
                QStringLiteral("É necessário cancelar a(s) nota(s) referente(s) a este pedido! "));
            return;
        }
        if (!confirma(QStringLiteral("Confirma o cancelamento do pedido?")))
            return;
    }
    Cancela_Pedido(pedido.toDouble());
    // Runs also when the dialog was closed without cancelling, because Cancela_Pedido does not
    // report its outcome.
    atualizaMantendoPosicao();
}

// Opens the cancellation dialog for `pedido`. The routing link is looked up by the company and
// order of MainTable's current row, so the caller must pass the order of that same row.
void TF_DigitacaoPedido::Cancela_Pedido(double pedido)
{
    const TRetornoPedido rota = verificaPedidoTemRoteirizador(
        int(MainTable->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger()),
        int(MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asInteger()));
    // An order tied to a routing run asks for one more confirmation; declining it aborts before
    // the dialog is created.
    if (rota.idRoteirizador > 0
        && !confirma(QStringLiteral("O pedido que está tentando cancelar está vinculado ao "
                                    "roteirizador ")
                     + QString::number(rota.idRoteirizador)
                     + QStringLiteral(", deseja realmente cancelar o pedido?")))
        erp::abort();
    DialogoGlobal<TF_DigitacaoPedidoCancelamento> dialogo(nullptr, F_DigitacaoPedidoCancelamento);
    // The dialog's own default is 0, so the order has to be set before showModal().
    dialogo.dialogo->pedido = pedido;
    dialogo.dialogo->showModal();
}

// Runs the order query again and returns to the same order. The place is kept by key and not by
// row number, since the rows may have moved or gone.
void TF_DigitacaoPedido::atualizaMantendoPosicao()
{
    // Read before close(), which discards the rows. A closed or empty list gives a null key.
    const Value chave = MainTable->isActive() && !MainTable->isEmpty()
                            ? MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value()
                            : Value();
    MainTable->close();
    MainTable->open();
    // Without a key the query is still opened, only not positioned. The result of locate is not
    // looked at: an order that has left the list is no error.
    if (!chave.isNull())
        MainTable->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {chave});
}

// --- move -------------------------------------------------------------------------------------------

void TF_DigitacaoPedido::B_MoverPedidoClick()
{
    if (!MainTable->isActive() || MainTable->isEmpty())
        return;
    const erp::db::Field &romaneio = MainTable->fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    // Three states bar the move, each with its own message: already in a load, cancelled, or still
    // open (FECHADO 0). The test on the load comes first, so an order that is in a load and also
    // cancelled is reported with its load number.
    if (romaneio.asFloat() > 0) {
        aviso(QStringLiteral("Atenção! Não é possível mover este pedido pois o mesmo já foi "
                             "adicionado no Romaneio ")
              + textoNumero(romaneio.value()) + QStringLiteral("! Por favor verifique."));
        return;
    }
    if (MainTable->fieldByName(QStringLiteral("CONDICAO_PEDIDO")).asString()
        == QStringLiteral("CANCELADO")) {
        aviso(QStringLiteral("Atenção! Não é possível mover este pedido pois o mesmo "
                             "encontra-se cancelado! Por favor verifique."));
        return;
    }
    if (MainTable->fieldByName(QStringLiteral("FECHADO")).asInteger() == 0) {
        aviso(QStringLiteral("Atenção! Não é possível mover este pedido pois o mesmo "
                             "encontra-se aberto! Por favor verifique."));
        return;
    }
    DialogoGlobal<TF_DigitacaoPedidoMover> dialogo(this, F_DigitacaoPedidoMover);
    dialogo.dialogo->showModal();
}

// --- stock balance and export -------------------------------------------------------------------------

void TF_DigitacaoPedido::B_Pesquisa_PrincipalClick()
{
    // No values are handed over: the dialog reads company, day and region or team from
    // F_DigitacaoPedido when it is shown.
    DialogoGlobal<TF_DigitacaoPedidoConsultaSaldo> dialogo(this, F_DigitacaoPedidoConsultaSaldo);
    dialogo.dialogo->showModal();
}

void TF_DigitacaoPedido::btnExportaExcelClick()
{
    if (!MainTableOriginal.isEmpty())
        ExportaGridExcel(grd_Pedido);
}

// --- routing links and deletions ---------------------------------------------------------------------

TRetornoPedido TF_DigitacaoPedido::verificaPedidoTemRoteirizador(int codigoEmpresa, int pedido)
{
    TRetornoPedido retorno;
    Query q(&DataBase());
    q.setSql({QStringLiteral("SELECT /*PRG# 0263*/ ID_RETORNO_ROTEIRIZADOR, "
                             "ID_RETORNO_ROTEIRIZADOR_PEDIDO "
                             "FROM NUVRA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO "
                             "WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "
                             "AND CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value(pedido));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(codigoEmpresa));
    q.open();
    // With no link, the result keeps the initial values of TRetornoPedido; with several, the first
    // row returned is the one used.
    if (!q.isEmpty()) {
        retorno.idRoteirizador = int(q.field(0).asInteger());
        retorno.idRoteirizadorPedido = int(q.field(1).asInteger());
    }
    return retorno;
}

// Works on the key of the link itself, the idRoteirizadorPedido that verificaPedidoTemRoteirizador
// returns, and not on the order number. If the company does not match, no row is deleted and no
// error is raised.
void TF_DigitacaoPedido::excluiPedidoRoteirizador(int codigoEmpresa, int idRoteirizadorPedido)
{
    executaBloco(QStringLiteral(
                     "DELETE /*PRG# 0263*/ FROM NUVRA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO "
                     "WHERE ID_RETORNO_ROTEIRIZADOR_PEDIDO = $1 AND CODIGO_EMPRESA = $2"),
                 {Value(idRoteirizadorPedido), Value(codigoEmpresa)});
}

void TF_DigitacaoPedido::excluiPedido(int codigoEmpresa, int sequencialPedido)
{
    // Items, integration rows and the order go together, and only when the order is the
    // company's: one at a time, a failure of the order's deletion (an invoice still holds it, or
    // another company's key) left it stored without its items.
    const std::vector<Value> chave{Value(sequencialPedido), Value(codigoEmpresa)};
    // The EXISTS ties the items and integration rows to the company through the order. Asked to
    // delete order 10 for company 2 when it belongs to company 1, all three statements match
    // nothing. $1 is the order and $2 the company, the reverse of the method's parameters.
    const QString doPedido = QStringLiteral(
        " WHERE SEQUENCIAL_PEDIDO = $1 AND EXISTS (SELECT 1 FROM NUVRA_VEN.PEDIDO "
        "WHERE SEQUENCIAL_PEDIDO = $1 AND CODIGO_EMPRESA = $2)");
    // The order's own row has to go last: the first two deletions look it up in their EXISTS and
    // would match nothing once it was gone.
    DataBase().transact([&] {
        DataBase().exec(QStringLiteral("DELETE /*PRG# 0263*/ FROM NUVRA_VEN.ITEM_PEDIDO") + doPedido,
                        chave);
        DataBase().exec(QStringLiteral("DELETE /*PRG# 0263*/ FROM NUVRA_VEN.PEDIDO_INTEGRACAO")
                            + doPedido,
                        chave);
        DataBase().exec(QStringLiteral("DELETE /*PRG# 0263*/ FROM NUVRA_VEN.PEDIDO "
                                       "WHERE SEQUENCIAL_PEDIDO = $1 AND CODIGO_EMPRESA = $2"),
                        chave);
    });
}

// The company is accepted but not used; the rows are chosen by the order number alone, unlike in
// excluiPedido.
void TF_DigitacaoPedido::excluiIntegracao(int, int sequencialPedido)
{
    executaBloco(QStringLiteral("DELETE /*PRG# 0263*/ FROM NUVRA_VEN.PEDIDO_INTEGRACAO "
                                "WHERE SEQUENCIAL_PEDIDO = $1"),
                 {Value(sequencialPedido)});
}
