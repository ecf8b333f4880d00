// Save validation of an order header, first half: the checks against the company's master data.
// Each check that fails shows its one message, may move the focus to the order window's control,
// and ends the post with the silent abort; columns written by earlier checks stay in the row.

#include "orders/U_DigitacaoPedido.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Database.h"
#include "db/Query.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "ui/Dialogs.h"

#include <QFrame>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include <memory>
#include <utility>
#include <vector>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

using Parametros = std::vector<std::pair<QString, Value>>;

/// Opens a statement on the module's database with its values bound.
std::unique_ptr<Query> abre(const QString &texto, const Parametros &parametros)
{
    // The caller owns the query and must keep it alive while it reads fields; the result goes away
    // with it.
    auto q = std::make_unique<Query>(&DataBase());
    // setSql takes the statement as separate lines, so the raw string literals below are cut at
    // each line feed.
    q->setSql(texto.split(QLatin1Char('\n')));
    for (const auto &[nome, valor] : parametros)
        q->setParam(nome, valor);
    // The query is opened before it is handed back, so callers can test isEmpty() or read field(0)
    // straight away. Values have to be bound before this point.
    q->open();
    return q;
}

// True when the statement gives at least one row. Column values are not looked at, which is why
// the statements passed in select a plain 1. The query is released when the expression ends.
bool existe(const QString &texto, const Parametros &parametros)
{
    return !abre(texto, parametros)->isEmpty();
}

// Reads by column name and hands back the raw value, null included, so a caller that treats null
// differently from zero has to test isNull() itself.
Value campo(Query &q, const char *nome)
{
    return q.fieldByName(QString::fromUtf8(nome)).value();
}

// Changes only the row being posted, through its dataset. Later steps that read the same column
// with campo() get the new value, and several of them depend on that.
void poe(Query &q, const char *nome, const Value &valor)
{
    q.fieldByName(QString::fromUtf8(nome)).setValue(valor);
}

/// A value as a message shows it (numbers without a needless fraction, dates in the short form).
QString texto(const Value &v)
{
    return erp::formatValue(v, QString());
}

// Text of blanks only counts as empty, so a series or team code typed as spaces is refused just
// like a missing one.
bool vazio(const Value &v)
{
    return v.toString().trimmed().isEmpty();
}

/// The field's new value differs from the one read from the database; on an insert every field
/// is new.
bool mudou(Query &q, const char *nome)
{
    // This comes before the old value is read: on an insert the answer is true even for a field
    // left null.
    if (q.state() == DataSetState::Insert)
        return true;
    const erp::db::Field &f = q.fieldByName(QString::fromUtf8(nome));
    const Value novo = f.value();
    const Value antigo = f.oldValue();
    // Nulls are settled before any conversion. Null against null is no change, and null against 0
    // or an empty text is one; converting first could make those look equal.
    if (novo.isNull() || antigo.isNull())
        return novo.isNull() != antigo.isNull();
    // Numbers are compared by value, not by their text, so 5 and 5.00 count as the same and do not
    // set off the checks meant for a changed field.
    if (novo.isNumber() && antigo.isNumber())
        return novo.toDouble() != antigo.toDouble();
    // Anything else is compared as exact text, so a difference in case or in trailing blanks
    // counts as a change.
    return novo.toString() != antigo.toString();
}

// Shows the message with an OK button and leaves the validation through the abort. Callers rely on
// it not returning: the statement after a refusal runs only when the check passed, so no else or
// return is needed there.
[[noreturn]] void recusa(const QString &mensagem, Icon icone)
{
    erp::ui::messageDlg(mensagem, icone, {Result::Ok});
    erp::abort();
}

/// The order window posting the row, when one is open.
TF_DigitacaoPedidoDetalhe *janela()
{
    // Null when no order window is open, so callers test it before reaching for a control.
    return F_DigitacaoPedidoDetalhe;
}

/// Moves the focus to a control of the order window; false when it could not.
template<typename Controle>
bool foca(Controle *TF_DigitacaoPedidoDetalhe::*controle)
{
    // The control is given as a pointer to member, so a caller can name it without having a window
    // at hand. It is resolved only after the null test; with no window the answer is simply false.
    TF_DigitacaoPedidoDetalhe *j = janela();
    return j != nullptr && j->focaSePuder(j->*controle);
}

const QString SemRegiao = QStringLiteral(
    " Este cliente não tem uma região de venda cadastrada.\r Cadastre uma região para o cliente ou "
    "informe uma região \r na tela de seleção de pedidos.");

// Items of the order whose product has an ICMS group, each with whether its group has a rate for
// the category and destination.
const QString ItensGrupoIcms = QStringLiteral(R"(
SELECT /*PRG# 0263*/ P.CODIGO_PRODUTO, P.SEQUENCIAL_PRODUTO, P.DESCRICAO, G.CODIGO_GRUPO_ICMS,
       CASE WHEN EXISTS (SELECT 1 FROM NUVRA_VEN.ITEM_GRUPO_ICMS IG
                           JOIN NUVRA_VEN.GRUPO_ICMS G2 ON G2.ID_GRUPO_ICMS = IG.ID_GRUPO_ICMS
                           JOIN NUVRA_VEN.PRODUTO P2 ON P2.ID_GRUPO_ICMS = G2.ID_GRUPO_ICMS
                          WHERE IG.DESTINO = :DESTINO
                            AND IG.SEQUENCIAL_CATEGORIA_PEDIDO = :SEQUENCIAL_CATEGORIA_PEDIDO
                            AND P2.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO)
            THEN 1 ELSE 0 END AS TEM_GRUPO
  FROM NUVRA_VEN.ITEM_PEDIDO I
  JOIN NUVRA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
  JOIN NUVRA_VEN.GRUPO_ICMS G ON G.ID_GRUPO_ICMS = P.ID_GRUPO_ICMS
 WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO
 ORDER BY I.SEQUENCIAL_ITEM_PEDIDO)");

// The customer's current block entry: his latest dated row, the greatest key among rows of that
// date.
const QString BloqueioAtual = QStringLiteral(R"(
SELECT /*PRG# 0263*/ H.TIPO, H.TIPO_MOTIVO
  FROM NUVRA_FIN.HISTORICO_BLOQUEIO_CLIENTE H
 WHERE H.CODIGO_CLIENTE = :CODIGO_CLIENTE
   AND H.DATA IS NOT NULL
 ORDER BY H.DATA DESC, H.ID_HISTORICO_BLOQUEIO DESC
 LIMIT 1)");

} // namespace

// Runs the numbered steps in order and leaves by abort at the first failure; a normal return means
// that they all passed. The order matters because steps feed later ones: the region filled in by 6
// is tested in 8, the table key found in 15 is used in 16 and 17, and the condition key from 18 is
// used in 19 and 20.
void TF_DigitacaoPedido::validaCadastroPedido(Query &pedido)
{
    // In a state other than insert or edit both flags are false, and the steps that ask for them
    // (3, 11 and 17) are passed over.
    const bool inserindo = pedido.state() == DataSetState::Insert;
    const bool editando = pedido.state() == DataSetState::Edit;
    const Value categoria = campo(pedido, "SEQUENCIAL_CATEGORIA_PEDIDO");
    // Taken once and used by steps 1 and 3, so an edit that leaves the category alone pays for
    // neither check. On an insert it is true.
    const bool categoriaMudou = mudou(pedido, "SEQUENCIAL_CATEGORIA_PEDIDO");

    // 1. category
    if (categoriaMudou && !ValidaCategoriaPedido(categoria.toDouble())) {
        // The result of the focus move is ignored: the post is aborted even when there is no
        // window or the control cannot take the focus.
        foca(&TF_DigitacaoPedidoDetalhe::DBEdit3);
        erp::abort();
    }

    // 2. freight type: the payer's modalities are FOB
    {
        // TIPO_FRETE is derived at each validation, so a value set elsewhere is overwritten.
        // Modality 2 gives "F"; 0 or 3 gives "C", as does any other number outside 1, 2 and 4.
        const qint64 modalidade = campo(pedido, "CODIGO_MODALIDADE_FRETE").toInt();
        const bool fob = modalidade == 1 || modalidade == 2 || modalidade == 4;
        poe(pedido, "TIPO_FRETE", Value(fob ? "F" : "C"));
    }

    // 3. ICMS groups of the items for a changed category
    if (editando && !categoria.isNull() && categoriaMudou) {
        // Products without an ICMS group fall out in the join and are therefore not reported. The
        // others come back in item order, flagged 1 or 0 for the new category and the order's
        // destination.
        const auto itens = abre(ItensGrupoIcms,
                                {{QStringLiteral("DESTINO"), campo(pedido, "CODIGO_REGIAO_UF")},
                                 {QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), categoria},
                                 {QStringLiteral("SEQUENCIAL_PEDIDO"),
                                  campo(pedido, "SEQUENCIAL_PEDIDO")}});
        // The missing products are collected before anything is shown, so the user gets the whole
        // list in one message instead of one product per attempt.
        QStringList faltam;
        Value grupo;
        for (int r = 0; r < itens->recordCount(); ++r) {
            grupo = itens->valueAt(r, 3);
            // Columns are read by position: 0 is the product code, 2 the description, 4 the
            // TEM_GRUPO flag. Reordering the SELECT list means changing these indexes too.
            // Descriptions are cut to 20 characters to keep each product on a short line.
            if (itens->valueAt(r, 4).toInt() == 0)
                faltam << texto(itens->valueAt(r, 0)) + QLatin1Char(' ')
                              + itens->valueAt(r, 2).toString().left(20);
        }
        if (!faltam.isEmpty()) {
            erp::ui::messageBox(QStringLiteral("Operação cancelada! Os seguintes itens não possuem "
                                               "grupo de icms informado para a categoria ")
                                    + texto(categoria) + QStringLiteral(" e destino ")
                                    + texto(campo(pedido, "CODIGO_REGIAO_UF"))
                                    + QStringLiteral("\rGrupo ICMS: ") + texto(grupo)
                                    + QStringLiteral("\rProdutos: \r")
                                    + faltam.join(QLatin1Char('\r')),
                                caption(),
                                erp::ui::MB_ICONWARNING);
            erp::abort();
        }
    }

    // 4, 5. address data of the customer's entity and of the customer
    const Value cliente = campo(pedido, "CODIGO_CLIENTE");
    // An order without a customer skips the address check here, but it does not get through: in
    // step 14 a comparison with null matches no row, so it is refused there at the latest.
    if (!cliente.isNull())
        VerificaEnderecosCliente(cliente);

    // 6. sales region: the customer's, when the order has none
    if (campo(pedido, "SEQUENCIAL_REGIAO_VENDA").toDouble() == 0) {
        // A region of 0 on the order counts as none. The look-up reads the customer's region
        // column by his code; a null result means there is nothing to fall back on.
        const Value regiao = BuscaValorChave(QStringLiteral("NUVRA_FIN.CLIENTE"),
                                             QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                                             QStringLiteral("CODIGO_CLIENTE"),
                                             QString(),
                                             cliente);
        if (regiao.isNull())
            recusa(SemRegiao, Icon::Information);
        // Written before step 8, so a region taken from the customer passes through the same
        // permission test as one the user typed.
        poe(pedido, "SEQUENCIAL_REGIAO_VENDA", regiao);
    }

    // 7. reserved invoice number
    if (janela() != nullptr && !janela()->pnlNumeroReservado->isHidden()) {
        // isHidden() looks at the panel's own hidden flag, so a panel that is merely on a tab page
        // not in front still counts as in use. A number above zero needs a series, because the
        // reservation is kept under both.
        if (campo(pedido, "NUMERO_RESERVADO_NOTA").toDouble() > 0
            && vazio(campo(pedido, "SERIE_RESERVADO_NOTA")))
            recusa(QStringLiteral("O Campo Número Nota  Fiscal Reservado foi preenchido e o campo "
                                  "série está vazio! Por Favor Verifique!"),
                   Icon::Warning);
        // Called even when the number is zero or was cleared, since the method first releases the
        // reservation the order held before.
        geraRegistroNumeroReservado();
    }

    // 8. a region the user may sell in
    if (vFiltro_digitacao_pedido == QStringLiteral("R")) {
        // Without a permission row the user is treated as limited to his own regions.
        const bool todas = !Q_VerificaPermissao->isEmpty()
                           && campo(*Q_VerificaPermissao, "VISUALIZAR_PEDIDOS").toDouble() != 0;
        // With TODAS = 1 the region only has to exist. With 0 it must also be linked to the
        // database session's user in REGIAO_USUARIO.
        if (!existe(QStringLiteral(R"(
SELECT /*PRG# 0263*/ 1 FROM NUVRA_FIN.REGIAO_VENDA RV
 WHERE RV.SEQUENCIAL_REGIAO_VENDA = :SEQUENCIAL_REGIAO_VENDA
   AND (:TODAS = 1
        OR EXISTS (SELECT 1 FROM NUVRA_FIN.REGIAO_USUARIO RU
                    WHERE RU.SEQUENCIAL_REGIAO_VENDA = RV.SEQUENCIAL_REGIAO_VENDA
                      AND RU.USUARIO = CAST(session_user AS varchar))))"),
                    {{QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                      campo(pedido, "SEQUENCIAL_REGIAO_VENDA")},
                     {QStringLiteral("TODAS"), Value(todas ? 1 : 0)}}))
            recusa(QStringLiteral("Região de Venda não permitida para o usuário! "), Icon::Error);
    }

    // 9. sales team of the user, with the agent among its members
    if (vFiltro_digitacao_pedido != QStringLiteral("E")) {
        // Outside mode "E" the team key is cleared, so an order that once had a team loses the key
        // when it is saved in another mode.
        poe(pedido, "ID_EQUIPE_VENDA", Value());
    } else {
        const Value equipe = campo(pedido, "CODIGO_EQUIPE_VENDA");
        if (vazio(equipe))
            recusa(QStringLiteral("Atenção! É Obrigatório informar a Equipe de Venda. Por favor "
                                  "verifique."),
                   Icon::Information);
        // The typed team code is resolved to its key and description only through the user's own
        // links. A code that does not exist and a team he is not linked to both give an empty
        // result, which is why the message below covers both cases.
        const auto daEquipe = abre(QStringLiteral(R"(
SELECT /*PRG# 0263*/ DISTINCT EV.ID_EQUIPE_VENDA, EV.DESCRICAO
  FROM NUVRA_VEN.EQUIPE_VENDA EV
  JOIN NUVRA_VEN.EQUIPE_VENDA_USUARIO EVU ON EVU.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA
 WHERE EV.CODIGO_EQUIPE_VENDA = :CODIGO_EQUIPE_VENDA
   AND EVU.USERNAME = CAST(session_user AS varchar))"),
                                   {{QStringLiteral("CODIGO_EQUIPE_VENDA"), equipe}});
        // The message is shown directly instead of through recusa(), because the focus has to move
        // after the dialog closes and before the abort.
        if (daEquipe->isEmpty()) {
            erp::ui::messageDlg(QStringLiteral("O usuário \"") + UsuarioBanco()
                                    + QStringLiteral(
                                        "\" não possui permissão de cadastro de pedidos\rna Equipe "
                                        "de Venda informada ou a equipe de venda não existe.\r\r"
                                        "Informe uma Equipe de Venda válida!"),
                                Icon::Information,
                                {Result::Ok});
            foca(&TF_DigitacaoPedidoDetalhe::dbEquipeVenda);
            erp::abort();
        }
        // Key and description are taken from the same row, so the team name on the order matches
        // the key stored with it.
        poe(pedido, "ID_EQUIPE_VENDA", daEquipe->field(0).value());
        poe(pedido, "DESCRICAO_EQUIPE_VENDA", daEquipe->field(1).value());
        // The agent is looked up by his entity code, and one and the same team must have him as a
        // member and the session's user among its users. Being in some other team of the user is
        // not enough.
        if (!existe(QStringLiteral(R"(
SELECT /*PRG# 0263*/ 1
  FROM NUVRA_VEN.ENTIDADE E
  JOIN NUVRA_FIN.REPRESENTANTE R ON R.ID_ENTIDADE = E.ID_ENTIDADE
  JOIN NUVRA_VEN.EQUIPE_VENDA_MEMBRO M ON M.CODIGO_REPRESENTANTE = R.CODIGO_REPRESENTANTE
  JOIN NUVRA_VEN.EQUIPE_VENDA EV ON EV.ID_EQUIPE_VENDA = M.ID_EQUIPE_VENDA
  JOIN NUVRA_VEN.EQUIPE_VENDA_USUARIO EVU ON EVU.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA
 WHERE EVU.USERNAME = CAST(session_user AS varchar)
   AND E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE_REPRESENTANTE
   AND EV.CODIGO_EQUIPE_VENDA = :CODIGO_EQUIPE_VENDA)"),
                    {{QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"),
                      campo(pedido, "CODIGO_ENTIDADE_REPRESENTANTE")},
                     {QStringLiteral("CODIGO_EQUIPE_VENDA"), equipe}})) {
            erp::ui::messageDlg(QStringLiteral("Este representante não existe ou não está "
                                               "relacionado\rcom a Equipe de Venda informada !"),
                                Icon::Warning,
                                {Result::Ok});
            // When the agent's field cannot take the focus, the page control gets it instead.
            if (!foca(&TF_DigitacaoPedidoDetalhe::DBEdit1))
                foca(&TF_DigitacaoPedidoDetalhe::PageControl1);
            erp::abort();
        }
    }

    // 10. the list's agent
    codigo_agente = campo(pedido, "CODIGO_REPRESENTANTE").toDouble();

    // 11. another open order of the customer for the same delivery day
    if (campo(*Q_Parametros, "VALIDAR_DUPLICIDADE_PEDIDO").toInt() == 1 && (inserindo || editando)) {
        // Only orders in situation E or A that are not yet on a romaneio count. The order's own
        // key is excluded so that an edit does not find itself. An order without a delivery date
        // raises no question, as a null date equals nothing.
        const auto outro
            = abre(QStringLiteral(R"(
SELECT /*PRG# 0263*/ COALESCE(P.DATA_EMISSAO, P.DATA_CRIACAO) AS DATA_EMISSAO, P.DATA_ENTREGA
  FROM NUVRA_VEN.PEDIDO P
 WHERE P.SITUACAO IN ('E', 'A')
   AND P.SEQUENCIAL_ROMANEIO IS NULL
   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND P.CODIGO_CLIENTE = :CODIGO_CLIENTE
   AND P.SEQUENCIAL_PEDIDO <> :SEQUENCIAL_PEDIDO
   AND P.DATA_ENTREGA = :DATA_ENTREGA
 ORDER BY P.SEQUENCIAL_PEDIDO)"),
                   {{QStringLiteral("CODIGO_EMPRESA"), campo(*Q_Empresa, "CODIGO_EMPRESA")},
                    {QStringLiteral("CODIGO_CLIENTE"), cliente},
                    {QStringLiteral("SEQUENCIAL_PEDIDO"), campo(pedido, "SEQUENCIAL_PEDIDO")},
                    {QStringLiteral("DATA_ENTREGA"), campo(pedido, "DATA_ENTREGA")}});
        // This is a question, not a refusal: the user may keep both orders. Any answer other than
        // Yes, such as closing the dialog, aborts the post. When several orders match, the dates
        // shown are those of the one with the lowest key.
        if (!outro->isEmpty()
            && erp::ui::messageDlg(QStringLiteral(
                                       "Esse cliente já possui pedido para a entrega no dia ")
                                       + texto(outro->field(1).value())
                                       + QStringLiteral(". Este pedido foi digitado em ")
                                       + texto(outro->field(0).value())
                                       + QStringLiteral("! Deseja continuar?"),
                                   Icon::Confirmation,
                                   {Result::Yes, Result::No})
                   != Result::Yes)
            erp::abort();
    }

    // 12, 13. blocked customer, and the on-behalf shipment's customer blocked by the registry
    if (campo(pedido, "TIPO_ESPECIE_COBRANCA").toString() != QStringLiteral("CT")) {
        // Only the latest history row decides: a "B" followed by a later row of another type no
        // longer blocks, and a customer with no history passes. Orders with collection type "CT"
        // skip this test and the next.
        const auto doCliente = abre(BloqueioAtual, {{QStringLiteral("CODIGO_CLIENTE"), cliente}});
        if (!doCliente->isEmpty() && doCliente->field(0).asString() == QStringLiteral("B"))
            recusa(QStringLiteral("Não é possível realizar esta operação com um Cliente "
                                  "Bloqueado!"),
                   Icon::Error);
        // An order without a shipment customer binds null here, finds no row and passes.
        const auto daRemessa = abre(BloqueioAtual,
                                    {{QStringLiteral("CODIGO_CLIENTE"),
                                      campo(pedido, "CODIGO_CLIENTE_REMESSA")}});
        // The shipment customer is stopped only for motive 7, the one ConsultaSituacaoSefazCliente
        // writes for an inactive registry answer. A block for another motive does not stop the
        // order here, unlike a block of the order's own customer.
        if (!daRemessa->isEmpty() && daRemessa->field(0).asString() == QStringLiteral("B")
            && daRemessa->field(1).asInteger() == 7)
            recusa(QStringLiteral("Não é possível gravar o Pedido porque o Cliente da Nota de "
                                  "Remessa está \"NEGATIVADO - INATIVO NA SEFAZ\"!"),
                   Icon::Error);
    }

    // 14. a customer of the agent
    if (!existe(QStringLiteral(R"(
SELECT /*PRG# 0263*/ 1 FROM NUVRA_FIN.CLIENTE_REPRESENTANTE
 WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE AND CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE)"),
                {{QStringLiteral("CODIGO_CLIENTE"), cliente},
                 {QStringLiteral("CODIGO_REPRESENTANTE"), campo(pedido, "CODIGO_REPRESENTANTE")}}))
        recusa(QStringLiteral("Esse Cliente não é deste Representante!"), Icon::Error);

    // 15. the price table's key by its number (the company's own tables when they are kept per
    // company)
    {
        // The company counts only when the parameter is 1. If companies 1 and 2 both have a table
        // 10, company 2 then gets its own; otherwise the one with the lowest key is taken.
        const auto tabela
            = abre(QStringLiteral(R"(
SELECT /*PRG# 0263*/ SEQUENCIAL_TABELA_PRECO FROM NUVRA_VEN.TABELA_PRECO
 WHERE NUMERO_TABELA = :NUMERO_TABELA
   AND (:DESCENTRALIZADA <> 1 OR CODIGO_EMPRESA = :CODIGO_EMPRESA)
 ORDER BY SEQUENCIAL_TABELA_PRECO)"),
                   {{QStringLiteral("NUMERO_TABELA"), campo(pedido, "NUMERO_TABELA")},
                    {QStringLiteral("DESCENTRALIZADA"),
                     Value(campo(*Q_Parametros, "TABELA_PRECO_DESCENTRALIZADA").toInt())},
                    {QStringLiteral("CODIGO_EMPRESA"), campo(*Q_Empresa, "CODIGO_EMPRESA")}});
        // A number that matches no table stores key 0, not null, and replaces whatever key the row
        // held before.
        poe(pedido,
            "SEQUENCIAL_TABELA_PRECO",
            tabela->isEmpty() ? Value(0) : tabela->field(0).value());
    }
    // Read back from the row after the write above. The braces around step 15 keep its query, also
    // called tabela, apart from this key. Step 20 does not use the key but goes by the table
    // number.
    const Value tabela = campo(pedido, "SEQUENCIAL_TABELA_PRECO");

    // 16. blocked price table: its latest occurrence decides
    {
        // Rows of the same date are told apart by the greater key, so the one entered last wins. A
        // table without occurrences is not blocked.
        const auto ocorrencia = abre(QStringLiteral(R"(
SELECT /*PRG# 0263*/ SITUACAO FROM NUVRA_VEN.OCORRENCIA_TABELA_PRECO
 WHERE SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO
 ORDER BY DATA DESC, ID_OCORRENCIA_TABELA_PRECO DESC
 LIMIT 1)"),
                                     {{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), tabela}});
        if (!ocorrencia->isEmpty() && ocorrencia->field(0).asString() == QStringLiteral("B"))
            recusa(QStringLiteral("Não é possível realizar esta operação com uma Tabela "
                                  "Bloqueada!"),
                   Icon::Error);
    }

    // 17. a table of the agent or of the customer, while the window lets the table be chosen
    if (janela() != nullptr && !janela()->B_TabelaPreco->testAttribute(Qt::WA_ForceDisabled)
        && (inserindo || editando)
        && !existe(QStringLiteral(R"(
SELECT /*PRG# 0263*/ 1 FROM NUVRA_VEN.TABELA_PRECO_REPRESENTANTE
 WHERE SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO
   AND CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE
UNION ALL
SELECT 1 FROM NUVRA_FIN.CLIENTE_TABELA_PRECO
 WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE
   AND SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO)"),
                   {{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), tabela},
                    {QStringLiteral("CODIGO_REPRESENTANTE"), campo(pedido, "CODIGO_REPRESENTANTE")},
                    {QStringLiteral("CODIGO_CLIENTE"), cliente}}))
        recusa(QStringLiteral("Essa Tabela de Preço não pertence a este Representante!"),
               Icon::Warning);

    // 18. a condition of the customer's credit situation, with installments, in this company
    poe(pedido,
        "SEQUENCIAL_CONDICAO_PAGAMENTO",
        BuscaValorChave(QStringLiteral("NUVRA_VEN.CONDICAO_PAGAMENTO"),
                        QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
                        QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"),
                        QString(),
                        campo(pedido, "CODIGO_CONDICAO_PAGAMENTO")));
    // An unknown condition code leaves null here, which matches no row in the next query, so the
    // order is refused there.
    const Value condicao = campo(pedido, "SEQUENCIAL_CONDICAO_PAGAMENTO");
    // The condition must be linked to the customer's current situation. A link without a company
    // holds for all companies; one with a company must match the order's own CODIGO_EMPRESA, not
    // the list's company that steps 11 and 15 use.
    if (!existe(QStringLiteral(R"(
SELECT /*PRG# 0263*/ 1
  FROM NUVRA_FIN.CONDICAO_SITUACAO S
  JOIN NUVRA_FIN.CLIENTE C ON C.SEQUENCIAL_SITUACAO_CLIENTE = S.SEQUENCIAL_SITUACAO_CLIENTE
 WHERE S.SEQUENCIAL_CONDICAO_PAGAMENTO = :SEQUENCIAL_CONDICAO_PAGAMENTO
   AND C.CODIGO_CLIENTE = :CODIGO_CLIENTE
   AND EXISTS (SELECT 1 FROM NUVRA_VEN.PARCELA_CONDICAO PC
                WHERE PC.SEQUENCIAL_CONDICAO_PAGAMENTO = S.SEQUENCIAL_CONDICAO_PAGAMENTO)
   AND (S.CODIGO_EMPRESA IS NULL OR S.CODIGO_EMPRESA = :CODIGO_EMPRESA))"),
                {{QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), condicao},
                 {QStringLiteral("CODIGO_CLIENTE"), cliente},
                 {QStringLiteral("CODIGO_EMPRESA"), campo(pedido, "CODIGO_EMPRESA")}}))
        recusa(QStringLiteral("Esta Condição de Pagamento não é autorizada para este Cliente!"),
               Icon::Error);

    // 19. installments of the condition
    if (!existe(QStringLiteral(
                    "SELECT /*PRG# 0263*/ 1 FROM NUVRA_VEN.PARCELA_CONDICAO\n"
                    " WHERE SEQUENCIAL_CONDICAO_PAGAMENTO = :SEQUENCIAL_CONDICAO_PAGAMENTO"),
                {{QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), condicao}}))
        recusa(QStringLiteral("Esta Condição de Pagamento não possui parcelas cadastradas !"),
               Icon::Error);

    // 20. the condition fits the price table
    if (!existe(QStringLiteral(R"(
SELECT /*PRG#270*/ 1
  FROM NUVRA_VEN.TABELA_PRECO T
  JOIN NUVRA_VEN.TABELA_PRECO_CONDICAO TC ON TC.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO
 WHERE T.NUMERO_TABELA = :NUMERO_TABELA
   AND T.TIPO_PRECO = 'CA'
   AND TC.SEQUENCIAL_CONDICAO_PAGAMENTO = :SEQUENCIAL_CONDICAO_PAGAMENTO
UNION
SELECT 1
  FROM NUVRA_VEN.TABELA_PRECO T
  JOIN NUVRA_VEN.ITEM_PRECO IP ON IP.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO
 WHERE T.NUMERO_TABELA = :NUMERO_TABELA
   AND T.TIPO_PRECO = 'CO'
   AND IP.SEQUENCIAL_CONDICAO_PAGAMENTO = :SEQUENCIAL_CONDICAO_PAGAMENTO
UNION
SELECT 1
  FROM NUVRA_VEN.TABELA_PRECO T
 WHERE T.NUMERO_TABELA = :NUMERO_TABELA
   AND T.TIPO_PRECO = 'UN')"),
                {{QStringLiteral("NUMERO_TABELA"), campo(pedido, "NUMERO_TABELA")},
                 {QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), condicao}}))
        recusa(QStringLiteral("Esta Condição de Pagamento não está cadastrada para a tabela de "
                              "preço informada !"),
               Icon::Warning);
}

// Replaces the reservation of the order in MainTable: releases the old one, stops if no number is
// wanted, looks for another order holding the number, then inserts. It returns normally only when
// the number is reserved or none was asked for; otherwise it aborts the post.
void TF_DigitacaoPedido::geraRegistroNumeroReservado()
{
    Query &pedido = *MainTable;
    const Value sequencial = campo(pedido, "SEQUENCIAL_PEDIDO");
    const Value numero = campo(pedido, "NUMERO_RESERVADO_NOTA");
    const Value serie = campo(pedido, "SERIE_RESERVADO_NOTA");
    // The release comes first and without conditions. Changing or clearing the number thus frees
    // the old one, and saving again with the same number does not collide with the order's own
    // row.
    DataBase().exec(QStringLiteral("DELETE FROM NUVRA_MAT.INUTILIZACAO_NFE /*PRG# 0263*/ "
                                   "WHERE SEQUENCIAL_PEDIDO = $1"),
                    {sequencial});
    // No number: the release above was all there was to do.
    if (numero.toDouble() == 0)
        return;
    // Used twice, before the insert and after a lost one. It does not return when another order
    // holds the number; when none is found it simply returns and the caller goes on.
    const auto recusaReservado = [&] {
        // Rows without an order are not found, because a comparison with null is not true. The
        // unique key used by the insert likewise covers only rows that have an order.
        const auto reservado = abre(QStringLiteral(R"(
SELECT /*PRG# 0263*/ MOTIVO FROM NUVRA_MAT.INUTILIZACAO_NFE
 WHERE SERIE = :SERIE
   AND NUMERO_INICIAL = :NUMERO
   AND SEQUENCIAL_PEDIDO <> :SEQUENCIAL_PEDIDO
 ORDER BY ID_INUTILIZACAO_NFE)"),
                                    {{QStringLiteral("SERIE"), serie},
                                     {QStringLiteral("NUMERO"), numero},
                                     {QStringLiteral("SEQUENCIAL_PEDIDO"), sequencial}});
        // The stored reason becomes part of the message. For a number held by order 123 the user
        // reads "... não permitida! Numeração Reservada para o Pedido 123! Verifique!", since that
        // is the text the insert below stores.
        if (!reservado->isEmpty())
            recusa(QStringLiteral("Numeração de Nota Fiscal Reservada não permitida! ")
                       + reservado->field(0).asString() + QStringLiteral("! Verifique!"),
                   Icon::Warning);
    };
    // Catches the ordinary case of a number already taken, with the reason in the message, before
    // an insert is tried.
    recusaReservado();
    // The reservation itself is the unique key of company, series and number: an order saved
    // with the same number at the same moment by another user wins or loses here.
    const qint64 reservados = DataBase()
                                  .exec(QStringLiteral(
                                            "INSERT INTO NUVRA_MAT.INUTILIZACAO_NFE /*PRG# 0263*/ "
                                            "(ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, "
                                            "NUMERO_FINAL, MOTIVO, USUARIO_CRIACAO, DATA_CRIACAO, "
                                            "CODIGO_EMPRESA, SEQUENCIAL_PEDIDO) VALUES "
                                            "(nextval('nuvra_mat.sq_inutilizacao_nfe'), $1, $2, "
                                            "$2, $3, CAST(session_user AS varchar), "
                                            "localtimestamp(0), $4, $5)\n"
                                            "    ON CONFLICT (CODIGO_EMPRESA, SERIE, "
                                            "NUMERO_INICIAL) WHERE SEQUENCIAL_PEDIDO IS NOT NULL "
                                            "DO NOTHING"),
                                        {serie,
                                         numero,
                                         QStringLiteral("Numeração Reservada para o Pedido ")
                                             + texto(sequencial),
                                         campo(pedido, "CODIGO_EMPRESA"),
                                         sequencial})
                                  .affectedRows();
    // No row inserted means that the conflict clause skipped it, as another order took the number
    // after the check above. DO NOTHING reports this as a count of 0 and not as a database error.
    if (reservados == 0) {
        // Looks again to name the order that won. If that row cannot be found, the general refusal
        // below still ends the post, so a lost reservation is not saved as if it had been made.
        recusaReservado();
        recusa(QStringLiteral("Numeração de Nota Fiscal Reservada não permitida! Verifique!"),
               Icon::Warning);
    }
}
